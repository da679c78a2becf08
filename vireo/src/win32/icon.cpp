/*
 * Splits RGBA pixels into the colour and mask bitmaps that CreateIcon takes, and gives windows the
 * raw handle while the IconHandle keeps ownership.
 */
#include "icon.hpp"

#include <cstdint>
#include <vector>

namespace vireo::win32 {

IconHandle create_icon(const Icon& icon) {
    if (!icon.valid()) return nullptr;
    const size_t w = icon.width;
    const size_t h = icon.height;
    std::vector<uint8_t> bgra(icon.rgba.size());
    // Monochrome bitmap rows are padded to 16 bits.
    const size_t mask_stride = (w + 15) / 16 * 2;
    // A width of 17 gives 4 bytes a row; bits left at zero mean opaque.
    std::vector<uint8_t> mask(mask_stride * h, 0);
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            const size_t i = (y * w + x) * 4;
            bgra[i + 0] = icon.rgba[i + 2];
            bgra[i + 1] = icon.rgba[i + 1];
            bgra[i + 2] = icon.rgba[i + 0];
            bgra[i + 3] = icon.rgba[i + 3];
            // The leftmost pixel is the high bit: x = 10 sets 0x20 in the row's second byte.
            if (icon.rgba[i + 3] == 0) mask[y * mask_stride + x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
        }
    }
    // https://learn.microsoft.com/windows/win32/api/winuser/nf-winuser-createicon
    return IconHandle(CreateIcon(GetModuleHandleW(nullptr), static_cast<int>(w), static_cast<int>(h), 1, 32,
                                 mask.data(), bgra.data()));
}

// The previous icon that WM_SETICON returns is dropped, so its owner still has to destroy it.
void set_window_icon(HWND hwnd, HICON icon) {
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

}  // namespace vireo::win32
