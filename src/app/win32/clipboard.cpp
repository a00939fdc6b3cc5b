#include "app/win32/clipboard.h"

namespace {

bool open_clipboard(HWND owner) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) Sleep(25);
    if (OpenClipboard(owner)) return true;
  }
  return false;
}

// A block of the clipboard's own: movable global memory holding these bytes.
HGLOBAL global_block(const void* bytes, std::size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (block == nullptr) return block;
  void* data = GlobalLock(block);
  if (data == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  CopyMemory(data, bytes, size);
  GlobalUnlock(block);
  return block;
}

// Hands a block to the open clipboard; frees it when the clipboard did not take it.
bool place(UINT format, HGLOBAL block) {
  if (block == nullptr) return false;
  if (SetClipboardData(format, block) != nullptr) return true;
  GlobalFree(block);
  return false;
}

// Names, ID card numbers and phones stay out of clipboard history and the
// cloud clipboard: the registered formats Windows' clipboard history and
// clipboard monitors look for beside the text. The first one counts by its
// presence, whatever it holds; a block of no bytes is not a clipboard block
// everywhere (Wine drops it), so it holds a zero too.
void mark_private() {
  const DWORD no = 0;
  place(RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing"), global_block(&no, sizeof no));
  place(RegisterClipboardFormatW(L"CanIncludeInClipboardHistory"), global_block(&no, sizeof no));
  place(RegisterClipboardFormatW(L"CanUploadToCloudClipboard"), global_block(&no, sizeof no));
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
    const std::wstring terminated(text);
    placed = place(CF_UNICODETEXT, global_block(terminated.c_str(), (terminated.size() + 1) * sizeof(wchar_t)));
    if (placed) mark_private();
  }
  CloseClipboard();
  return placed;
}
