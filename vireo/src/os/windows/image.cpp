// Image decoding on Windows: the Windows Imaging Component (PNG, and ICO,
// whose largest frame is taken), converted to straight-alpha RGBA.
//   https://learn.microsoft.com/windows/win32/wic/-wic-about-windows-imaging-codec
#include <windows.h>
#include <wincodec.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "core/models/image_header.hpp"
#include "core/host/os.hpp"

namespace vireo::os {
namespace {

// Releases a COM pointer.
template <class T>
struct Com {
    T* p = nullptr;
    ~Com() {
        if (p) p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

// COM on this thread for the length of a call (S_FALSE: already there).
struct ComScope {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~ComScope() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
};

Error failed(const char* what, HRESULT hr) {
    char code[16];
    std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(hr));
    return fail(std::string("cannot decode the image: ") + what + " (HRESULT 0x" + code + ")");
}

Error too_large(uint64_t width, uint64_t height) {
    return fail("cannot decode the image: it is " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels; at most " + std::to_string(kMaxImagePixels) + " pixels are decoded");
}

// The container format named by the data's signature: only PNG and ICO are
// ever handed to a decoder, never whatever other codec is installed.
const GUID* container_format(std::span<const uint8_t> data) {
    constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    constexpr uint8_t kIco[] = {0, 0, 1, 0};  // reserved 0, type 1 (icon)
    if (data.size() >= sizeof kPng && std::memcmp(data.data(), kPng, sizeof kPng) == 0) return &GUID_ContainerFormatPng;
    if (data.size() >= sizeof kIco && std::memcmp(data.data(), kIco, sizeof kIco) == 0) return &GUID_ContainerFormatIco;
    return nullptr;
}

}  // namespace

Result<DecodedImage> decode_image(std::span<const uint8_t> data) {
    if (data.size() > MAXDWORD) return fail("cannot decode the image: too large");
    const GUID* format = container_format(data);
    if (format == nullptr) return fail("cannot decode the image: not PNG or ICO data");
    ComScope com;
    Com<IWICImagingFactory> factory;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(factory.out()));
    if (FAILED(hr)) return failed("no imaging component", hr);
    Com<IWICStream> stream;
    if (FAILED(hr = factory->CreateStream(stream.out()))) return failed("no stream", hr);
    if (FAILED(hr = stream->InitializeFromMemory(const_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size()))))
        return failed("no stream", hr);
    Com<IWICBitmapDecoder> decoder;
    if (FAILED(hr = factory->CreateDecoder(*format, nullptr, decoder.out()))) return failed("no decoder", hr);
    if (FAILED(hr = decoder->Initialize(stream.p, WICDecodeMetadataCacheOnDemand)))
        return failed("unrecognised image data", hr);
    UINT frames = 0;
    if (FAILED(hr = decoder->GetFrameCount(&frames)) || frames == 0) return failed("no picture in the data", hr);
    // The largest frame (icons hold several sizes). Areas in 64 bits: two
    // 32-bit sides multiply past 32.
    Com<IWICBitmapFrameDecode> best;
    uint64_t best_width = 0, best_height = 0;
    for (UINT i = 0; i < frames; ++i) {
        Com<IWICBitmapFrameDecode> frame;
        UINT w = 0, h = 0;
        if (FAILED(decoder->GetFrame(i, frame.out())) || FAILED(frame->GetSize(&w, &h))) continue;
        if (uint64_t{w} * h > best_width * best_height || best.p == nullptr) {
            best_width = w, best_height = h;
            std::swap(best.p, frame.p);
        }
    }
    if (best.p == nullptr) return failed("no readable frame", E_FAIL);
    // The core checks the headers before decoding; the decoder's own account
    // of the frame is checked again here.
    if (best_width * best_height > kMaxImagePixels) return too_large(best_width, best_height);
    Com<IWICFormatConverter> converter;
    if (FAILED(hr = factory->CreateFormatConverter(converter.out()))) return failed("no converter", hr);
    if (FAILED(hr = converter->Initialize(best.p, GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0,
                                          WICBitmapPaletteTypeCustom)))
        return failed("cannot convert to RGBA", hr);
    DecodedImage out;
    if (FAILED(hr = converter->GetSize(&out.width, &out.height))) return failed("no size", hr);
    const uint64_t pixels = uint64_t{out.width} * out.height;
    if (pixels > kMaxImagePixels) return too_large(out.width, out.height);
    const uint64_t stride = uint64_t{out.width} * 4;
    const uint64_t size = stride * out.height;  // at most 4 * kMaxImagePixels, within UINT
    if (size > UINT_MAX) return too_large(out.width, out.height);
    try {
        out.rgba.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return fail("cannot decode the image: out of memory for " + std::to_string(size) + " bytes of pixels");
    }
    if (FAILED(
            hr = converter->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(size), out.rgba.data())))
        return failed("cannot copy the pixels", hr);
    return out;
}

}  // namespace vireo::os
