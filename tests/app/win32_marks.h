// Reads the reason a marked edit box of the Win32 main window shows as its
// tooltip, from this process or another one, as Windows UI test tools read
// common controls: the tooltip's query goes through a block of memory in the
// window's own process.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "win32_remote.h"

namespace win32_marks {

struct OwnedTooltips {
  HWND owner;
  std::vector<HWND> found;
};

inline BOOL CALLBACK match_tooltip(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<OwnedTooltips*>(data);
  wchar_t class_name[64] = L"";
  GetClassNameW(hwnd, class_name, 64);
  if (lstrcmpiW(class_name, TOOLTIPS_CLASSW) == 0 && GetWindow(hwnd, GW_OWNER) == search->owner)
    search->found.push_back(hwnd);
  return TRUE;
}

// The tooltip text of a control (a marked edit box, the status bar); empty
// when it has none. The window owns more than one tooltip: each is asked.
inline std::wstring tip_of(HWND control) {
  OwnedTooltips search{GetAncestor(control, GA_ROOT), {}};
  EnumWindows(&match_tooltip, reinterpret_cast<LPARAM>(&search));
  for (HWND tooltip : search.found) {
    struct Block {
      TTTOOLINFOW tool;
      wchar_t text[256];
    };
    RemoteBlock<Block> memory(tooltip);
    if (memory.remote() == nullptr) continue;
    Block block{};
    block.tool.cbSize = TTTOOLINFOW_V2_SIZE;
    block.tool.hwnd = GetParent(control);
    block.tool.uId = reinterpret_cast<UINT_PTR>(control);
    block.tool.lpszText = memory.remote()->text;
    if (!memory.write(block)) continue;
    SendMessageW(tooltip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&memory.remote()->tool));
    if (!memory.read(block)) continue;
    block.text[255] = L'\0';
    if (block.text[0] != L'\0') return block.text;
  }
  return {};
}

inline BOOL CALLBACK match_shown_tooltip(HWND hwnd, LPARAM data) {
  wchar_t class_name[64] = L"";
  GetClassNameW(hwnd, class_name, 64);
  if (lstrcmpiW(class_name, TOOLTIPS_CLASSW) != 0 || !IsWindowVisible(hwnd)) return TRUE;
  *reinterpret_cast<HWND*>(data) = hwnd;
  return FALSE;
}

// The text of the tooltip on the screen now, of whichever window; empty when
// none shows. (A tooltip's own window text is no reliable witness of it.)
inline std::wstring shown_tip() {
  HWND shown = nullptr;
  EnumWindows(&match_shown_tooltip, reinterpret_cast<LPARAM>(&shown));
  if (shown == nullptr) return {};
  struct Block {
    TTTOOLINFOW tool;
    wchar_t text[256];
  };
  RemoteBlock<Block> memory(shown);
  if (memory.remote() == nullptr) return {};
  Block block{};
  block.tool.cbSize = TTTOOLINFOW_V2_SIZE;
  block.tool.lpszText = memory.remote()->text;
  if (!memory.write(block)) return {};
  if (!SendMessageW(shown, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&memory.remote()->tool))) return {};
  if (!memory.read(block)) return {};
  block.text[255] = L'\0';
  return block.text;
}

}  // namespace win32_marks
