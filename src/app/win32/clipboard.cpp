#include "app/win32/clipboard.h"

namespace {

bool open_clipboard(HWND owner) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) Sleep(25);
    if (OpenClipboard(owner)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::wstring> clipboard_text(HWND owner) {
  std::optional<std::wstring> text;
  if (!open_clipboard(owner)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

bool put_clipboard_text(HWND owner, std::wstring_view text) {
  if (!open_clipboard(owner)) return false;
  bool placed = false;
  if (EmptyClipboard()) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes)) {
      if (void* data = GlobalLock(block)) {
        CopyMemory(data, text.data(), text.size() * sizeof(wchar_t));  // the zero is already there
        GlobalUnlock(block);
        placed = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
      }
      if (!placed) GlobalFree(block);  // the clipboard owns it only once placed
    }
  }
  CloseClipboard();
  return placed;
}
