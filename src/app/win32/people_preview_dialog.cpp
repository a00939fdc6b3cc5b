#include "app/win32/people_preview_dialog.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/win32/dpi_fonts.h"
#include "text/codepage.h"
#include "text/codepage_win32.h"
#include "window/record_groups.h"

namespace {

constexpr int kColumns = 5;
constexpr std::array<const char*, kColumns> kColumnTitles{"组", "姓名", "身份证", "手机号", "备注"};
constexpr int kGroupColumn = 0, kNoteColumn = 4;
// Rows in view without scrolling: every person read, fewer only where the
// work area is smaller; a short list keeps a few empty rows so the dialog
// does not look cut off.
constexpr int kFewestRowsShown = 6;
constexpr int kFewestRowsKept = 3;  // when the work area is very small
constexpr int kMostPassedLinesShown = 4;

std::wstring w(std::string_view utf8) { return utf8_to_wide(utf8); }

// The dialog places and scales its controls itself at a DPI change; the
// dialog manager of newer Windows would scale them once more. Bound by name:
// older Windows has neither the call nor the scaling.
void keep_dpi_changes_to_ourselves_for(HWND dialog) {
  using SetBehaviour = BOOL(WINAPI*)(HWND, int, int);
  constexpr int kDisableAll = 1;  // DDC_DISABLE_ALL
  HMODULE user = GetModuleHandleW(L"user32.dll");
  const auto set = user == nullptr ? nullptr
                                   : reinterpret_cast<SetBehaviour>(reinterpret_cast<void*>(
                                         GetProcAddress(user, "SetDialogDpiChangeBehavior")));
  if (set != nullptr) set(dialog, kDisableAll, kDisableAll);
}

// The widest caption the clear tick can have.
const char kWidestClearCaption[] = "同时清空第二十四组到第二十五组";

class PreviewDialog {
public:
  PreviewDialog(HWND owner, UINT dpi, const PeoplePreview& preview) : owner_(owner), dpi_(dpi), preview_(preview) {}
  ~PreviewDialog() {
    if (font_ != nullptr) DeleteObject(font_);
  }
  PreviewDialog(const PreviewDialog&) = delete;
  PreviewDialog& operator=(const PreviewDialog&) = delete;

  std::optional<PreviewChoice> run();

private:
  static INT_PTR CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  INT_PTR handle(UINT msg, WPARAM wp, LPARAM lp);
  void create_controls();
  void fill_list();
  void make_dialog_font();
  bool measure_columns();
  void place(const RECT* suggested);
  void refresh();
  std::vector<bool> ticks() const;
  LRESULT custom_draw(NMLVCUSTOMDRAW& draw) const;
  int scale(int pixels) const { return MulDiv(pixels, static_cast<int>(dpi_), 96); }
  int text_width(const std::wstring& text) const { return static_cast<int>(text_extent(hwnd_, font_, text).cx); }
  HWND child(const wchar_t* window_class, const std::wstring& text, DWORD style, DWORD ex_style, int id);

  HWND owner_;
  UINT dpi_;
  const PeoplePreview& preview_;
  HWND hwnd_ = nullptr;
  HWND summary_ = nullptr, list_ = nullptr, passed_label_ = nullptr, passed_ = nullptr, clear_ = nullptr;
  HWND duplicates_ = nullptr;
  HWND ok_ = nullptr, cancel_ = nullptr;
  HFONT font_ = nullptr;
  std::array<int, kColumns> column_widths_{};
  std::vector<PreviewRow> shown_;  // the rows as the list shows them now
  bool filling_ = false;           // the list's own notices while it is filled are no ticks of the user
  // Height the list turned out to need beyond the measures, to show the rows it was sized for.
  int list_extra_ = 0;
  // The list's width as last placed: a tick change widens the dialog for a
  // longer note but never narrows it under the user's pointer.
  int placed_list_width_ = 0;
  PreviewChoice choice_;
};

std::optional<PreviewChoice> PreviewDialog::run() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  // A template with no controls: they are made at the window's DPI in
  // WM_INITDIALOG, in pixels rather than dialog units, with the main
  // window's face. The template gives the frame, the caption and the
  // dialog manager's keys (Tab, Enter for the default button, Esc).
  std::vector<WORD> memory(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3 + 16, 0);
  auto* dialog = reinterpret_cast<DLGTEMPLATE*>(memory.data());
  dialog->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;
  dialog->dwExtendedStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  std::size_t at = sizeof(DLGTEMPLATE) / sizeof(WORD);
  memory[at++] = 0;  // no menu
  memory[at++] = 0;  // the dialog class
  for (wchar_t c : w("填入名单")) memory[at++] = static_cast<WORD>(c);
  memory[at++] = 0;
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog, owner_, &PreviewDialog::proc,
                                                 reinterpret_cast<LPARAM>(this));
  if (result != IDOK) return std::nullopt;
  return choice_;
}

INT_PTR CALLBACK PreviewDialog::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lp);
    reinterpret_cast<PreviewDialog*>(lp)->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<PreviewDialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  return self == nullptr ? FALSE : self->handle(msg, wp, lp);
}

INT_PTR PreviewDialog::handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      keep_dpi_changes_to_ourselves_for(hwnd_);
      make_dialog_font();
      create_controls();
      fill_list();
      measure_columns();
      place(nullptr);
      refresh();
      SendMessageW(hwnd_, DM_SETDEFID, IDOK, 0);
      SetFocus(list_);
      return FALSE;  // the focus is set
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        choice_.ticked = ticks();
        // A hidden clear tick offers nothing, whatever it held when last shown.
        choice_.clear_later = (GetWindowLongPtrW(clear_, GWL_STYLE) & WS_VISIBLE) != 0 &&
                              SendMessageW(clear_, BM_GETCHECK, 0, 0) == BST_CHECKED;
        choice_.clear_duplicates = (GetWindowLongPtrW(duplicates_, GWL_STYLE) & WS_VISIBLE) != 0 &&
                                   SendMessageW(duplicates_, BM_GETCHECK, 0, 0) == BST_CHECKED;
        EndDialog(hwnd_, IDOK);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {  // 取消, Esc and the close box
        EndDialog(hwnd_, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      if (header == nullptr || header->hwndFrom != list_) return FALSE;
      if (header->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lp);
        if (!filling_ && (change->uChanged & LVIF_STATE) != 0 &&
            ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK) != 0)
          refresh();
        return TRUE;
      }
      if (header->code == NM_CUSTOMDRAW) {
        SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, custom_draw(*reinterpret_cast<NMLVCUSTOMDRAW*>(lp)));
        return TRUE;
      }
      if (header->code == LVN_GETINFOTIPW) {
        // A note cut by the column's width is read whole in the row's tip.
        auto* tip = reinterpret_cast<NMLVGETINFOTIPW*>(lp);
        const auto row = static_cast<std::size_t>(tip->iItem);
        if (row < shown_.size() && tip->pszText != nullptr && tip->cchTextMax > 0 && !shown_[row].note.empty()) {
          const std::wstring note = text_to_wide(shown_[row].note);
          lstrcpynW(tip->pszText, note.c_str(), tip->cchTextMax);
        }
        return TRUE;
      }
      return FALSE;
    }
    case WM_DPICHANGED:
      dpi_ = HIWORD(wp);
      list_extra_ = 0;
      placed_list_width_ = 0;
      make_dialog_font();
      measure_columns();
      place(reinterpret_cast<const RECT*>(lp));
      return TRUE;
    case WM_DESTROY:
      SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
      return FALSE;
    default:
      return FALSE;
  }
}

HWND PreviewDialog::child(const wchar_t* window_class, const std::wstring& text, DWORD style, DWORD ex_style,
                          int id) {
  return CreateWindowExW(ex_style, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, scale(600),
                         scale(300), hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

// Made in the Tab order: the list, the passed-over lines, the duplicates'
// tick, the clear tick, 填入, 取消. Each label comes right before the control it names, which is
// how a screen reader finds a control's name.
void PreviewDialog::create_controls() {
  summary_ = child(L"STATIC", text_to_wide(preview_summary(preview_)),
                   SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, kPreviewSummaryId);
  list_ = child(WC_LISTVIEWW, L"",
                WS_TABSTOP | WS_GROUP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
                WS_EX_CLIENTEDGE, kPreviewListId);
  const std::size_t passed = preview_.passed_lines.size();
  passed_label_ = child(L"STATIC", text_to_wide(passed_lines_caption(preview_)),
                        SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, kPreviewPassedLabelId);
  std::wstring lines;
  for (const Text& line : preview_.passed_lines) {
    if (!lines.empty()) lines += L"\r\n";
    lines += text_to_wide(line);
  }
  // A scroll bar only where the lines are more than the box shows.
  const DWORD scrolls = passed > static_cast<std::size_t>(kMostPassedLinesShown) ? WS_VSCROLL : 0;
  passed_ = child(L"EDIT", lines, WS_TABSTOP | WS_GROUP | scrolls | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                  WS_EX_CLIENTEDGE, kPreviewPassedId);
  if (passed == 0) ShowWindow(passed_, SW_HIDE);
  // Each person once: the tick that empties the other groups holding
  // someone of this paste starts on.
  duplicates_ = child(L"BUTTON", L"", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, kPreviewDuplicatesId);
  SendMessageW(duplicates_, BM_SETCHECK, BST_CHECKED, 0);
  clear_ = child(L"BUTTON", L"", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, kPreviewClearId);
  ok_ = child(L"BUTTON", w("填入"), WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, IDOK);
  cancel_ = child(L"BUTTON", w("取消"), WS_TABSTOP | BS_PUSHBUTTON, 0, IDCANCEL);
  for (HWND c : {summary_, list_, passed_label_, passed_, duplicates_, clear_, ok_, cancel_})
    SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
               LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP | LVS_EX_LABELTIP);
}

void PreviewDialog::fill_list() {
  filling_ = true;
  for (int c = 0; c < kColumns; ++c) {
    std::wstring title = w(kColumnTitles[static_cast<std::size_t>(c)]);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = title.data();
    column.cx = scale(80);
    column.iSubItem = c;
    SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
  }
  const std::vector<PreviewRow> rows = preview_rows(preview_, {});
  for (std::size_t i = 0; i < preview_.people.size(); ++i) {
    const PreviewPerson& p = preview_.people[i];
    std::wstring group = text_to_wide(rows[i].group);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    item.pszText = group.data();
    const int row = static_cast<int>(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    const std::array<const Text*, 4> texts{&p.name, &p.id, &p.phone, &rows[i].note};
    for (int c = 1; c < kColumns; ++c) {
      std::wstring text = text_to_wide(*texts[static_cast<std::size_t>(c - 1)]);
      LVITEMW sub{};
      sub.iSubItem = c;
      sub.pszText = text.data();
      SendMessageW(list_, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&sub));
    }
    LVITEMW tick{};
    tick.stateMask = LVIS_STATEIMAGEMASK;
    // A person the reader is unsure of starts unticked: filling it is the user's choice.
    tick.state = INDEXTOSTATEIMAGEMASK(p.start_ticked ? 2 : 1);
    SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&tick));
  }
  shown_ = rows;
  // Space ticks the first row from the start, with no arrow key first.
  LVITEMW first{};
  first.stateMask = first.state = LVIS_FOCUSED | LVIS_SELECTED;
  if (!rows.empty()) SendMessageW(list_, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&first));
  filling_ = false;
}

void PreviewDialog::make_dialog_font() {
  HFONT old = font_;
  font_ = make_font(ui_font_face(), scale(12));
  if (list_ != nullptr)
    for (HWND c : {summary_, list_, passed_label_, passed_, duplicates_, clear_, ok_, cancel_})
      SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  if (old != nullptr) DeleteObject(old);
}

// Each column as wide as its widest text in the list's font, with the
// room the list keeps beside a text: every digit of an ID in view. The
// group column fits any group's name; the note column the notes the
// present ticks give (a report list cannot wrap, and room kept for every
// note a tick might bring would push the list past the screen). Says
// whether a width changed.
bool PreviewDialog::measure_columns() {
  const auto string_width = [this](const std::wstring& text) {
    return static_cast<int>(SendMessageW(list_, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str())));
  };
  const int padding = scale(16);
  for (int c = 0; c < kColumns; ++c)
    column_widths_[static_cast<std::size_t>(c)] = string_width(w(kColumnTitles[static_cast<std::size_t>(c)]));
  const std::array<int, kColumns> before = column_widths_;
  int& group = column_widths_[kGroupColumn];
  group = std::max(group, string_width(w(group_title(kGroupCount))));
  const std::vector<PreviewRow> rows = preview_rows(preview_, ticks());
  for (std::size_t i = 0; i < preview_.people.size(); ++i) {
    const PreviewPerson& p = preview_.people[i];
    column_widths_[1] = std::max(column_widths_[1], string_width(text_to_wide(p.name)));
    column_widths_[2] = std::max(column_widths_[2], string_width(text_to_wide(p.id)));
    column_widths_[3] = std::max(column_widths_[3], string_width(text_to_wide(p.phone)));
    column_widths_[kNoteColumn] = std::max(column_widths_[kNoteColumn], string_width(text_to_wide(rows[i].note)));
  }
  for (int& width : column_widths_) width += padding;
  // The tick comes before the group's name in the first column.
  if (HIMAGELIST ticks = reinterpret_cast<HIMAGELIST>(SendMessageW(list_, LVM_GETIMAGELIST, LVSIL_STATE, 0))) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(ticks, &cx, &cy);
    group += cx + scale(4);
  } else {
    group += system_metric_for_dpi(SM_CXSMICON, dpi_) + scale(4);
  }
  for (int c = 0; c < kColumns; ++c)
    SendMessageW(list_, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), column_widths_[static_cast<std::size_t>(c)]);
  return column_widths_ != before;
}

// Sizes every control from the measures, then the dialog, which is centred
// on its owner and kept whole on the work area; where the area is too
// small the list shows fewer rows (and, too narrow, scrolls sideways).
void PreviewDialog::place(const RECT* suggested) {
  const int margin = scale(10), gap = scale(8), small_gap = scale(4);
  const int line = std::max(static_cast<int>(text_extent(hwnd_, font_, w("组")).cy), scale(12)) + scale(2);
  const int edge_x = 2 * system_metric_for_dpi(SM_CXEDGE, dpi_), edge_y = 2 * system_metric_for_dpi(SM_CYEDGE, dpi_);
  const int vertical_bar = system_metric_for_dpi(SM_CXVSCROLL, dpi_);
  const int horizontal_bar = system_metric_for_dpi(SM_CYHSCROLL, dpi_);

  // The header's and the rows' heights as the list lays them out.
  int header_height = line + scale(6);
  if (HWND header = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0))) {
    RECT room{0, 0, scale(600), scale(600)};
    WINDOWPOS pos{};
    HDLAYOUT layout{&room, &pos};
    if (SendMessageW(header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)) && pos.cy > 0) header_height = pos.cy;
  }
  int row_height = line + scale(4);
  if (!preview_.people.empty()) {
    RECT item{};
    item.left = LVIR_BOUNDS;
    if (SendMessageW(list_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item)) && item.bottom > item.top)
      row_height = item.bottom - item.top;
  }

  const int count = static_cast<int>(preview_.people.size());
  int columns = 0;
  for (int width : column_widths_) columns += width;
  int rows_shown = std::max(count, kFewestRowsShown);

  const int button_width = std::max({scale(80), text_width(w("填入")) + scale(24), text_width(w("取消")) + scale(24)});
  const int button_height = std::max(scale(26), line + scale(10));
  const int tick_width = system_metric_for_dpi(SM_CXMENUCHECK, dpi_) + scale(6);
  const int clear_width = text_width(w(kWidestClearCaption)) + tick_width;
  const int passed_count = static_cast<int>(preview_.passed_lines.size());
  const int passed_height =
      passed_count == 0 ? 0 : std::min(passed_count, kMostPassedLinesShown) * (line - scale(2)) + edge_y + scale(6);
  const int bottom_row = std::max(button_height, line + scale(4));
  // The duplicates' tick's row: the list keeps its rows when a tick change
  // brings it.
  const int duplicates_row = line + scale(4) + small_gap;
  const bool duplicates_shown = (GetWindowLongPtrW(duplicates_, GWL_STYLE) & WS_VISIBLE) != 0;

  // The frame is whatever Windows draws around this dialog now.
  RECT outer{}, client{};
  GetWindowRect(hwnd_, &outer);
  GetClientRect(hwnd_, &client);
  const int frame_x = (outer.right - outer.left) - client.right, frame_y = (outer.bottom - outer.top) - client.bottom;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  HMONITOR on = suggested != nullptr ? MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST)
                : owner_ != nullptr ? MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST)
                                    : MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY);
  RECT work{0, 0, 1 << 15, 1 << 15};
  if (GetMonitorInfoW(on, &monitor)) work = monitor.rcWork;

  const auto list_width = [&] { return columns + edge_x + (count > rows_shown ? vertical_bar : 0); };
  const int fixed_width =
      std::max({text_width(text_to_wide(preview_summary(PeoplePreview{kGroupCount, std::vector<PreviewPerson>(100), {}, {}, {}}))),
                clear_width + gap + 2 * button_width + small_gap + gap,
                text_width(text_to_wide(clear_duplicates_caption(preview_, {}))) + tick_width});
  int list_w = std::max({list_width(), fixed_width, placed_list_width_});
  bool sideways = false;
  const int widest_list = (work.right - work.left) - frame_x - 2 * margin;
  if (list_w > widest_list) {
    list_w = widest_list;
    sideways = list_width() > widest_list;
  }
  const auto client_height = [&] {
    const int list_h = header_height + rows_shown * row_height + edge_y + (sideways ? horizontal_bar : 0) + list_extra_;
    return margin + line + small_gap + list_h + gap + line + small_gap + passed_height + (passed_height > 0 ? gap : 0) +
           duplicates_row + bottom_row + margin;
  };
  const int tallest = (work.bottom - work.top) - frame_y;
  while (client_height() > tallest && rows_shown > kFewestRowsKept) {
    --rows_shown;
    if (count > rows_shown && !sideways && list_width() > widest_list) sideways = true;
  }
  const int width = list_w + 2 * margin;
  const int height = client_height();
  placed_list_width_ = list_w;
  // With room for every row, the list takes the tick's row while the tick
  // is hidden (no blank band) and gives it back when it comes; where the
  // screen is short of rows, the row is kept empty so no row goes.
  const int lent_to_list = !duplicates_shown && rows_shown >= count ? duplicates_row : 0;

  int y = margin;
  MoveWindow(summary_, margin, y, list_w, line, FALSE);
  y += line + small_gap;
  const int list_h =
      header_height + rows_shown * row_height + edge_y + (sideways ? horizontal_bar : 0) + list_extra_ + lent_to_list;
  MoveWindow(list_, margin, y, list_w, list_h, FALSE);
  y += list_h + gap;
  MoveWindow(passed_label_, margin, y, list_w, line, FALSE);
  y += line + small_gap;
  if (passed_height > 0) {
    MoveWindow(passed_, margin, y, list_w, passed_height, FALSE);
    y += passed_height + gap;
  }
  MoveWindow(duplicates_, margin, y, list_w, line + scale(4), FALSE);
  y += duplicates_row - lent_to_list;
  const int bottom_middle = y + bottom_row / 2;
  const int clear_height = line + scale(4);
  MoveWindow(clear_, margin, bottom_middle - clear_height / 2, list_w - 2 * button_width - small_gap - gap,
             clear_height, FALSE);
  MoveWindow(cancel_, margin + list_w - button_width, bottom_middle - button_height / 2, button_width, button_height,
             FALSE);
  MoveWindow(ok_, margin + list_w - 2 * button_width - small_gap, bottom_middle - button_height / 2, button_width,
             button_height, FALSE);

  // Centred on the owner (or where Windows suggests), whole on the work area.
  const int outer_width = width + frame_x, outer_height = height + frame_y;
  RECT around = work;
  if (suggested != nullptr)
    around = *suggested;
  else if (owner_ != nullptr && IsWindowVisible(owner_))
    GetWindowRect(owner_, &around);
  int x = around.left + ((around.right - around.left) - outer_width) / 2;
  int top = around.top + ((around.bottom - around.top) - outer_height) / 2;
  x = std::max(std::min(x, static_cast<int>(work.right) - outer_width), static_cast<int>(work.left));
  top = std::max(std::min(top, static_cast<int>(work.bottom) - outer_height), static_cast<int>(work.top));
  SetWindowPos(hwnd_, nullptr, x, top, outer_width, outer_height, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(hwnd_, nullptr, TRUE);
  // The list lays out its header and rows itself: where it shows fewer
  // whole rows than it was sized for, it gets their height and the
  // dialog is placed again (once; the work area still bounds it).
  const int in_view = static_cast<int>(SendMessageW(list_, LVM_GETCOUNTPERPAGE, 0, 0));
  if (list_extra_ == 0 && in_view > 0 && in_view < std::min(count, rows_shown)) {
    list_extra_ = (std::min(count, rows_shown) - in_view) * row_height;
    place(suggested);
  }
}

std::vector<bool> PreviewDialog::ticks() const {
  std::vector<bool> ticked(preview_.people.size());
  for (std::size_t i = 0; i < ticked.size(); ++i) {
    const auto state = static_cast<UINT>(SendMessageW(list_, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK));
    ticked[i] = (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
  }
  return ticked;
}

// The group column, the notes, the greyed rows and the clear tick for the
// ticks as they are now.
void PreviewDialog::refresh() {
  const std::vector<bool> ticked = ticks();
  const std::vector<PreviewRow> rows = preview_rows(preview_, ticked);
  for (std::size_t i = 0; i < rows.size() && i < shown_.size(); ++i) {
    const auto set = [&](int column, const Text& text) {
      std::wstring wide = text_to_wide(text);
      LVITEMW sub{};
      sub.iSubItem = column;
      sub.pszText = wide.data();
      SendMessageW(list_, LVM_SETITEMTEXTW, i, reinterpret_cast<LPARAM>(&sub));
    };
    if (rows[i].group != shown_[i].group) set(kGroupColumn, rows[i].group);
    if (rows[i].note != shown_[i].note) set(kNoteColumn, rows[i].note);
    if (rows[i].beyond_last != shown_[i].beyond_last)
      SendMessageW(list_, LVM_REDRAWITEMS, i, static_cast<LPARAM>(i));
  }
  shown_ = rows;
  const Text caption = clear_later_caption(preview_, ticked);
  if (caption.empty()) {
    if (GetFocus() == clear_) SetFocus(list_);
    ShowWindow(clear_, SW_HIDE);
  } else {
    SetWindowTextW(clear_, text_to_wide(caption).c_str());
    ShowWindow(clear_, SW_SHOW);
  }
  const Text duplicates = clear_duplicates_caption(preview_, ticked);
  const bool duplicates_were_shown = (GetWindowLongPtrW(duplicates_, GWL_STYLE) & WS_VISIBLE) != 0;
  if (duplicates.empty()) {
    if (GetFocus() == duplicates_) SetFocus(list_);
    ShowWindow(duplicates_, SW_HIDE);
  } else {
    SetWindowTextW(duplicates_, text_to_wide(duplicates).c_str());
    ShowWindow(duplicates_, SW_SHOW);
  }
  // A note a tick brought ("将替换：…") is read whole: its column widens,
  // and the dialog with it, where it stands, as far as the work area lets.
  // The duplicates' tick coming or going moves the list's bottom.
  const bool widths_changed = measure_columns();
  if (widths_changed || duplicates.empty() == duplicates_were_shown) {
    RECT now;
    GetWindowRect(hwnd_, &now);
    place(&now);
  }
}

// Rows past 第二十五组 in the grey of text that cannot be used.
LRESULT PreviewDialog::custom_draw(NMLVCUSTOMDRAW& draw) const {
  if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
    const auto row = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
    if (row < shown_.size() && shown_[row].beyond_last) {
      draw.clrText = GetSysColor(COLOR_GRAYTEXT);
      return CDRF_NEWFONT;
    }
  }
  return CDRF_DODEFAULT;
}

}  // namespace

std::optional<PreviewChoice> show_people_preview(HWND owner, UINT dpi, const PeoplePreview& preview) {
  PreviewDialog dialog(owner, dpi, preview);
  return dialog.run();
}
