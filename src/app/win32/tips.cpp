// The main window's tooltips: the copy buttons' keys, the status bar's
// sureness, and an edit box's whole text and the reason of its mark.
#include "app/win32/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "app/win32/dpi_fonts.h"
#include "text/codepage_win32.h"

namespace {

HINSTANCE instance() { return GetModuleHandleW(nullptr); }

// A tip window owned by the main window, in the controls' font. Topmost: it
// shows also while another program is in front, as the user looks the
// numbers over beside the browser.
HWND make_owned_tips(HWND owner, HFONT font) {
  HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, instance(),
                              nullptr);
  if (tips != nullptr) SendMessageW(tips, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return tips;
}

// A tool over the whole of a control, with text (kept alive by the caller).
// The size without lpReserved, which common controls before version 6 refuse.
TTTOOLINFOW whole_control_tool(HWND control, std::wstring& text) {
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(control);
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  tool.lpszText = text.data();
  return tool;
}

}  // namespace

// One tip window for every control with a tip. Not owned by the main
// window: under Wine an owned popup keeps the owner from staying on top.
void Win32MainWindow::make_control_tips() {
  tips_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0, nullptr, nullptr, instance(), nullptr);
  HWND tips = tips_;
  for (const Control& control : controls_) {
    if (tips == nullptr || control.hwnd == nullptr || control.def->tooltip.empty()) continue;
    std::wstring tip = utf8_to_wide(control.def->tooltip);
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = hwnd_;
    info.uId = reinterpret_cast<UINT_PTR>(control.hwnd);
    info.lpszText = tip.data();
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
}

// A greyed button gets no mouse messages: its holder does. So each button's
// tip is also a tool of the holder, over the button's rectangle.
void Win32MainWindow::place_button_tips() {
  if (tips_ == nullptr) return;
  for (const Control& control : controls_) {
    if (control.hwnd == nullptr || control.def->kind != ControlKind::button || control.def->tooltip.empty()) continue;
    std::wstring tip = utf8_to_wide(control.def->tooltip);
    TTTOOLINFOW info{};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.uFlags = TTF_SUBCLASS;
    info.hwnd = control.parent;
    info.uId = static_cast<UINT_PTR>(GetDlgCtrlID(control.hwnd));
    GetWindowRect(control.hwnd, &info.rect);
    MapWindowPoints(HWND_DESKTOP, control.parent, reinterpret_cast<POINT*>(&info.rect), 2);
    info.lpszText = tip.data();
    SendMessageW(tips_, button_tips_placed_ ? TTM_NEWTOOLRECTW : TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
  }
  button_tips_placed_ = true;
}

// A tooltip of its own over the whole bar: the status bar's own tips show only
// for a pane whose text is cut.
void Win32MainWindow::set_status_tip(const Text& tip) {
  if (status_bar_ == nullptr) return;
  std::wstring text = text_to_wide(tip);
  if (status_tip_ == nullptr) {
    if (text.empty()) return;
    status_tip_ = make_owned_tips(hwnd_, font_);
    if (status_tip_ == nullptr) return;
  }
  TTTOOLINFOW tool = whole_control_tool(status_bar_, text);
  if (text.empty() || !status_tip_added_)
    SendMessageW(status_tip_, text.empty() ? TTM_DELTOOLW : TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  else
    SendMessageW(status_tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  status_tip_added_ = !text.empty();
}

void Win32MainWindow::mark_edit_box(std::string_view name, const Text& reason) {
  HWND edit = control(name);
  if (edit == nullptr || hwnd_ == nullptr) return;
  const bool was_marked = marked_.count(edit) != 0;
  if (reason.empty() && !was_marked) return;
  if (reason.empty()) {
    marked_.erase(edit);
    mark_reasons_.erase(edit);
  } else {
    marked_.insert(edit);
    mark_reasons_[edit] = text_to_wide(reason);
  }
  update_box_tip(edit);
  // Repainted with the other background only when it changes: not at every key.
  if (was_marked == reason.empty()) InvalidateRect(edit, nullptr, TRUE);
}

// An edit box's tooltip: its whole text when the box cannot show it (a long
// name), and the reason of its mark on the next line.
void Win32MainWindow::update_box_tip(HWND edit) {
  std::wstring tip;
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(std::max(0, GetWindowTextW(edit, text.data(), static_cast<int>(text.size())))));
  if (!text.empty()) {
    RECT room{};
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
    const auto font = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
    if (text_extent(edit, font, text).cx + 1 > room.right - room.left) tip = text;
  }
  if (const auto reason = mark_reasons_.find(edit); reason != mark_reasons_.end()) {
    if (!tip.empty()) tip += L"\r\n";
    tip += reason->second;
  }
  const bool had_tip = box_tips_.count(edit) != 0;
  if (tip.empty() && !had_tip) return;
  if (tooltip_ == nullptr) {
    tooltip_ = make_owned_tips(hwnd_, font_);
    if (tooltip_ == nullptr) return;
    // With a width the tip breaks its lines at CR LF.
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, scale(600));
  }
  TTTOOLINFOW tool = whole_control_tool(edit, tip);
  if (tip.empty()) {
    box_tips_.erase(edit);
    SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  } else {
    box_tips_.insert(edit);
    SendMessageW(tooltip_, had_tip ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}
