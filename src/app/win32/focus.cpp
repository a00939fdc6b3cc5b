// Where the keyboard focus goes: kept while the window is inactive and given
// back on its return, moved by Tab and by a page turn, never left in a page
// that is not in front.
#include "app/win32/main_window.h"

#include <commctrl.h>

#include <algorithm>

// Leaving the window: the control with the focus is kept for the return.
void Win32MainWindow::save_focus() {
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(hwnd_, focus)) saved_focus_ = focus;
}

// Back in the window: the focus goes where focus_to_restore says; false when
// it names no control.
bool Win32MainWindow::restore_focus() {
  HWND focus = focus_to_restore();
  if (focus == nullptr) return false;
  SetFocus(focus);
  return true;
}

// The saved focus, when it is still to be seen; else the first control of
// the page in front, so that typing never lands in a hidden box.
HWND Win32MainWindow::focus_to_restore() {
  // The first activation gives the focus chosen at start, wherever it lies.
  if (!started_) return saved_focus_ != nullptr && IsWindow(saved_focus_) ? saved_focus_ : nullptr;
  if (saved_focus_ != nullptr && IsWindow(saved_focus_) && IsWindowVisible(saved_focus_)) return saved_focus_;
  if (tab_control_ == nullptr || pages_.empty()) return nullptr;
  const int page = static_cast<int>(SendMessageW(tab_control_, TCM_GETCURSEL, 0, 0));
  if (page < 0 || page >= static_cast<int>(pages_.size())) return nullptr;
  saved_focus_ = first_tab_stop(pages_[static_cast<std::size_t>(page)]);
  return saved_focus_;
}

// Ctrl+Tab and its kin, as in a property sheet: the next or previous page in
// a ring; the focus stays on the strip when it was there, else it goes to the
// new page's first control, so that no typing lands in a hidden box.
void Win32MainWindow::turn_page(int step) {
  if (tab_control_ == nullptr || pages_.empty()) return;
  const int count = static_cast<int>(pages_.size());
  const int now = static_cast<int>(SendMessageW(tab_control_, TCM_GETCURSEL, 0, 0));
  const int page = ((now < 0 ? 0 : now) + step % count + count) % count;
  SendMessageW(tab_control_, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
  show_page(page);
  if (GetFocus() == tab_control_) return;
  if (HWND first = first_tab_stop(pages_[static_cast<std::size_t>(page)])) {
    SetFocus(first);
    if (SendMessageW(first, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(first, EM_SETSEL, 0, -1);
  }
}

// The control Tab reaches first inside a holder: the dialog navigation's
// order, stacking order through the nested holders.
HWND Win32MainWindow::first_tab_stop(HWND holder) {
  for (HWND child = GetWindow(holder, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child) || !IsWindowEnabled(child)) continue;
    if (GetWindowLongPtrW(child, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) {
      if (HWND inner = first_tab_stop(child)) return inner;
    } else if (GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) {
      return child;
    }
  }
  return nullptr;
}

// Tab and Shift+Tab: the next or previous control of the window's order that
// can take the focus now (shown, on the page in front, not greyed).
void Win32MainWindow::move_focus(int step) {
  const int count = static_cast<int>(tab_order_.size());
  if (count == 0) return;
  const auto at = std::find(tab_order_.begin(), tab_order_.end(), GetFocus());
  int index = at == tab_order_.end() ? (step > 0 ? -1 : count) : static_cast<int>(at - tab_order_.begin());
  for (int tries = 0; tries < count; ++tries) {
    index = ((index + step) % count + count) % count;
    HWND next = tab_order_[static_cast<std::size_t>(index)];
    if (!IsWindowVisible(next) || !IsWindowEnabled(next)) continue;
    // The focus cue shows from the first key on, as in a dialog.
    SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    SetFocus(next);
    if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(next, EM_SETSEL, 0, -1);
    return;
  }
}
