/*
 * Renders text lines into a dot picture with one bit per dot. Each UTF-8 line is converted to
 * UTF-16 and drawn by GDI into a top-down 32-bit memory bitmap, using a fixed-pitch font without
 * smoothing. Every pixel darker than mid-grey becomes a set dot. The picture is sized width by
 * lineHeight times the line count before anything can fail.
 */
#include "platform/TextPicture.h"

#include "base/Encoding.h"
#include "platform/win32/windows_include.h"

namespace tessan::platform {

std::string MonospaceFont() {
  return "Courier New";
}

bool DrawTextLines(const std::vector<std::string>& utf8Lines, int width, int lineHeight,
                   DotPicture& picture, std::string& error) {
  picture = DotPicture(width, lineHeight * static_cast<int>(utf8Lines.size()));
  // Empty input or a non-positive size returns success with the blank picture already assigned; 3
  // lines with lineHeight 0 give a picture of height 0.
  if (utf8Lines.empty() || width <= 0 || lineHeight <= 0) return true;

  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) {
    error = "CreateCompatibleDC failed";
    return false;
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -picture.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) {
    DeleteDC(dc);
    error = "CreateDIBSection failed";
    return false;
  }
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  // Plain black dots on white: no smoothing, the printer has no grey.
  HFONT font = CreateFontW(-(lineHeight * 5 / 6), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           NONANTIALIASED_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
  // The character height is five sixths of the line, so 24-pixel lines get 20. If the font cannot
  // be created, the DC's default font draws instead.
  HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  RECT all = {0, 0, width, picture.height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < utf8Lines.size(); ++i) {
    const std::u16string text = Utf8ToUtf16(utf8Lines[i]);
    RECT clip = {0, static_cast<LONG>(i) * lineHeight, width,
                 static_cast<LONG>(i + 1) * lineHeight};
    ExtTextOutW(dc, 0, clip.top, ETO_CLIPPED, &clip, reinterpret_cast<LPCWSTR>(text.c_str()),
                static_cast<UINT>(text.size()), nullptr);
  }
  // Flushes queued GDI drawing so the DIB bits hold the text before they are read directly.
  GdiFlush();
  const auto* pixels = static_cast<const uint32_t*>(bits);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p =
          pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      // The three colour bytes are averaged, so a pixel of 0x404040 averages 64 and becomes a dot.
      const unsigned grey = ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3;
      picture.At(x, y) = grey < 128 ? 1 : 0;
    }
  }
  // The old objects are selected back before deleting, so the font and bitmap are no longer in use
  // by the DC when freed.
  if (oldFont != nullptr) SelectObject(dc, oldFont);
  if (font != nullptr) DeleteObject(font);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return true;
}

}  // namespace tessan::platform
