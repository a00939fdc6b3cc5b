/*
 * Finds the DPI of a window, scales system measures to it, and picks, builds and measures fonts.
 * Newer user32 functions are looked up once and kept; where one is missing, the screen's
 * LOGPIXELSY stands in, or 96 if that cannot be read. The font face is also settled once, at the
 * first call.
 */
#include "app/win32/dpi_fonts.h"

namespace {

// Functions that newer Windows versions have, bound by name so that the
// program still starts where they are missing.
template <class Fn>
Fn bound(const wchar_t* module, const char* name) {
  HMODULE m = GetModuleHandleW(module);
  if (m == nullptr) m = LoadLibraryW(module);
  if (m == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

int system_dpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

int CALLBACK note_font_found(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Zero ends the enumeration, since one match is enough.
  return 0;
}

bool font_installed(const std::wstring& face) {
  LOGFONTW lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  // copy() writes no terminator: the zeroed structure supplies it, as long as the last element
  // stays untouched.
  face.copy(lf.lfFaceName, LF_FACESIZE - 1);
  bool found = false;
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  EnumFontFamiliesExW(screen, &lf, note_font_found, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found;
}

}  // namespace

UINT dpi_of(HWND hwnd) {
  static const auto get_dpi_for_window = bound<UINT(WINAPI*)(HWND)>(L"user32.dll", "GetDpiForWindow");
  if (get_dpi_for_window != nullptr && hwnd != nullptr) {
    // A DPI of 0 means the handle was not valid; the system's is used then.
    if (const UINT dpi = get_dpi_for_window(hwnd); dpi != 0) return dpi;
  }
  return static_cast<UINT>(system_dpi());
}

// Older Windows has only the system DPI's measures; they are scaled.
int system_metric_for_dpi(int index, UINT dpi) {
  static const auto for_dpi = bound<int(WINAPI*)(int, UINT)>(L"user32.dll", "GetSystemMetricsForDpi");
  if (for_dpi != nullptr) return for_dpi(index, dpi);
  // MulDiv rounds to the nearest: 17 pixels at a system DPI of 96 become 26 at 144 (25.5 rounded
  // up).
  return MulDiv(GetSystemMetrics(index), static_cast<int>(dpi), system_dpi());
}

std::wstring ui_font_face() {
  static const std::wstring face = [] {
    const std::wstring preferred = L"Microsoft YaHei UI";
    if (font_installed(preferred)) return preferred;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
      return std::wstring(metrics.lfMessageFont.lfFaceName);
    return std::wstring(L"MS Shell Dlg 2");
  }();
  return face;
}

// The caller owns the font and frees it with DeleteObject.
HFONT make_font(const std::wstring& face, int pixel_height) {
  LOGFONTW lf{};
  // A negative height sets the height of the characters themselves; a positive one would include
  // the internal leading.
  lf.lfHeight = -pixel_height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  face.copy(lf.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&lf);
}

SIZE text_extent(HWND hwnd, HFONT font, const std::wstring& text) {
  SIZE size{0, 0};
  HDC dc = GetDC(hwnd);
  if (dc == nullptr) return size;
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The caller's font must leave the device context before release, or it could not be deleted
  // properly later.
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return size;
}
