// The main window at its DPI: fonts, the controls' places, and the window
// fitted to the work area of its monitor.
#include "app/win32/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "app/first_use.h"
#include "app/win32/dpi_fonts.h"
#include "text/codepage_win32.h"

void Win32MainWindow::make_fonts() {
  HFONT old_font = font_;
  font_ = make_font(ui_font_face(), scale(12));
  std::unordered_map<std::string, HFONT> old_named;
  old_named.swap(named_fonts_);
  for (const ControlDef& c : layout_.controls) {
    if (c.font_family.empty() && c.font_pixels == 0) continue;
    const std::wstring face = c.font_family.empty() ? ui_font_face() : utf8_to_wide(c.font_family);
    named_fonts_[c.name] = make_font(face, scale(c.font_pixels > 0 ? c.font_pixels : 12));
  }
  for (const Control& control : controls_) {
    if (control.hwnd == nullptr) continue;
    const auto named = named_fonts_.find(control.def->name);
    SendMessageW(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(named != named_fonts_.end() ? named->second : font_),
                 TRUE);
  }
  if (tooltip_ != nullptr) SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  if (status_tip_ != nullptr) SendMessageW(status_tip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  if (old_font != nullptr) DeleteObject(old_font);
  for (auto& [name, font] : old_named) DeleteObject(font);
}

int Win32MainWindow::scale(int pixels) const { return MulDiv(pixels, static_cast<int>(layout_dpi_), 96); }

// Every control at its layout place, scaled to the window's DPI. A caption
// that needs more room than the layout gives grows to the right (and evenly
// up and down) instead of being clipped.
void Win32MainWindow::place_controls() {
  for (const Control& control : controls_) {
    if (control.hwnd == nullptr) continue;
    const ControlDef& c = *control.def;
    const auto named = named_fonts_.find(c.name);
    HFONT font = named != named_fonts_.end() ? named->second : font_;
    SendMessageW(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    int x = scale(c.place.x), y = scale(c.place.y - control.y_offset);
    int width = scale(c.place.width), height = scale(c.place.height);
    const bool single_line_caption =
        (c.kind == ControlKind::label || c.kind == ControlKind::transparent_label || c.kind == ControlKind::check_box) &&
        c.caption.find('\n') == std::string::npos;
    if (single_line_caption) {
      const SIZE need = text_extent(control.hwnd, font, utf8_to_wide(c.caption));
      // A check box's caption comes after its box and a gap.
      const int extra =
          c.kind == ControlKind::check_box ? system_metric_for_dpi(SM_CXMENUCHECK, dpi_) + scale(6) : scale(2);
      const int fitted_height = std::max(height, static_cast<int>(need.cy) + scale(2));
      width = std::max(width, static_cast<int>(need.cx) + extra);
      y -= (fitted_height - height) / 2;
      height = fitted_height;
    }
    MoveWindow(control.hwnd, x, y, width, height, FALSE);
    if (c.kind == ControlKind::tab_control) {
      const int tabs = std::max<int>(1, static_cast<int>(c.tabs.size()));
      // Six tabs share the strip evenly, with room for the selected tab's
      // overhang, so that every caption shows without scroll arrows.
      const int visible = std::min(width, scale(layout_.client_width));
      SendMessageW(control.hwnd, TCM_SETITEMSIZE, 0,
                   MAKELPARAM((visible - scale(6)) / tabs, scale(kTabPageTop) - scale(2)));
      for (HWND page : pages_)
        MoveWindow(page, x, y + scale(kTabPageTop), width, height - scale(kTabPageTop), FALSE);
    }
  }
  if (hwnd_ != nullptr) {
    fit_to_work_area(false);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
}

// The outer size follows from the client area the layout fills, so that no
// frame, whatever its metrics, cuts into the controls. When asked, the window
// is centred on the work area (the screen without task bars and panels), and
// never so that its title bar leaves it.
void Win32MainWindow::fit_to_work_area(bool centre) {
  // The frame is whatever Windows draws now, at the window's DPI.
  RECT now, client;
  GetWindowRect(hwnd_, &now);
  GetClientRect(hwnd_, &client);
  const int width = scale(layout_.client_width) + (now.right - now.left) - client.right;
  const int height = scale(layout_.client_height) + (now.bottom - now.top) - client.bottom;
  int x = now.left, y = now.top;
  if (centre) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    const POINT origin{0, 0};
    if (GetMonitorInfoW(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
      const RECT& work = monitor.rcWork;
      x = work.left + (work.right - work.left - width) / 2;
      y = work.top + (work.bottom - work.top - height) / 2;
      x = std::max(x, static_cast<int>(work.left));
      y = std::max(y, static_cast<int>(work.top));
    }
  }
  // Wherever it is placed, the whole window stays on the work area it is on.
  MONITORINFO here{};
  here.cbSize = sizeof here;
  RECT target{x, y, x + width, y + height};
  if (GetMonitorInfoW(MonitorFromRect(&target, MONITOR_DEFAULTTONEAREST), &here)) {
    const RECT& work = here.rcWork;
    x = std::max(std::min(x, static_cast<int>(work.right) - width), static_cast<int>(work.left));
    y = std::max(std::min(y, static_cast<int>(work.bottom) - height), static_cast<int>(work.top));
  }
  SetWindowPos(hwnd_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

UINT Win32MainWindow::fitting_layout_dpi(const RECT* suggested) const {
  RECT now, client;
  GetWindowRect(hwnd_, &now);
  GetClientRect(hwnd_, &client);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  const HMONITOR on = suggested != nullptr ? MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST)
                                           : MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY);
  if (!GetMonitorInfoW(on, &monitor)) return dpi_;
  const RECT& work = monitor.rcWork;
  return static_cast<UINT>(fitting_dpi(static_cast<int>(dpi_), layout_, (now.right - now.left) - client.right,
                                       (now.bottom - now.top) - client.bottom, work.right - work.left,
                                       work.bottom - work.top));
}

// The ID card and phone boxes of the groups show every character of the
// longest number: small margins, and the UI face at the largest size, not
// above the normal one, at which the widest number fits the box's room.
void Win32MainWindow::fit_number_boxes() {
  const int margin = std::max(1, scale(1));
  for (const Control& control : controls_) {
    if (control.hwnd == nullptr || control.def->kind != ControlKind::edit_box ||
        !shows_whole_number(control.def->name))
      continue;
    // A new font brings the margins its face asks for: they are set after it.
    SendMessageW(control.hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin, margin));
    RECT room{};
    SendMessageW(control.hwnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
    SendMessageW(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(number_font(room.right - room.left)), TRUE);
    SendMessageW(control.hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin, margin));
  }
}

HFONT Win32MainWindow::number_font(int room) {
  static const std::wstring widest = utf8_to_wide(kWidestIdCardNumber);
  HFONT font = nullptr;
  for (int pixels = scale(12); pixels >= number_font_floor(scale(12)); --pixels) {
    auto& cached = number_fonts_[pixels];
    if (cached == nullptr) cached = make_font(ui_font_face(), pixels);
    font = cached;
    // One pixel more for the caret, which the box keeps in view too.
    if (text_extent(hwnd_, font, widest).cx + 1 <= room) break;
  }
  return font;
}

// Moved to a monitor of another DPI: everything drawn again at the new
// scale, in the place Windows suggests.
void Win32MainWindow::change_dpi(UINT dpi, const RECT& suggested) {
  dpi_ = dpi;
  layout_dpi_ = fitting_layout_dpi(&suggested);
  make_icons();
  make_fonts();
  SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  place_controls();
  fit_number_boxes();
  place_button_tips();
}
