// Image decoding on Windows: the Windows Imaging Component (PNG, and ICO,
// whose largest frame is taken), converted to straight-alpha RGBA.
//   https://learn.microsoft.com/windows/win32/wic/-wic-about-windows-imaging-codec
#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <string>
#include <utility>

#include "../../core/os.hpp"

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

}  // namespace

Result<DecodedImage> decode_image(std::span<const uint8_t> data) {
    if (data.size() > MAXDWORD) return fail("cannot decode the image: too large");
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
    if (FAILED(hr = factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, decoder.out())))
        return failed("unrecognised image data", hr);
    UINT frames = 0;
    if (FAILED(hr = decoder->GetFrameCount(&frames)) || frames == 0) return failed("no picture in the data", hr);
    // The largest frame (icons hold several sizes).
    Com<IWICBitmapFrameDecode> best;
    UINT best_area = 0;
    for (UINT i = 0; i < frames; ++i) {
        Com<IWICBitmapFrameDecode> frame;
        UINT w = 0, h = 0;
        if (FAILED(decoder->GetFrame(i, frame.out())) || FAILED(frame->GetSize(&w, &h))) continue;
        if (w * h > best_area || best.p == nullptr) {
            best_area = w * h;
            std::swap(best.p, frame.p);
        }
    }
    if (best.p == nullptr) return failed("no readable frame", E_FAIL);
    Com<IWICFormatConverter> converter;
    if (FAILED(hr = factory->CreateFormatConverter(converter.out()))) return failed("no converter", hr);
    if (FAILED(hr = converter->Initialize(best.p, GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone, nullptr, 0,
                                          WICBitmapPaletteTypeCustom)))
        return failed("cannot convert to RGBA", hr);
    DecodedImage out;
    if (FAILED(hr = converter->GetSize(&out.width, &out.height))) return failed("no size", hr);
    const UINT stride = out.width * 4;
    out.rgba.resize(size_t{stride} * out.height);
    if (FAILED(hr = converter->CopyPixels(nullptr, stride, static_cast<UINT>(out.rgba.size()), out.rgba.data())))
        return failed("cannot copy the pixels", hr);
    return out;
}

}  // namespace vireo::os
