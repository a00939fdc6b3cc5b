// People coming in: a table pasted into an edit box or a file dropped on the
// window, handed to the event table, and the 填入名单 dialog it asks with.
#include "app/win32/main_window.h"

#include <shellapi.h>

#include <filesystem>
#include <string>

#include "app/win32/people_preview_dialog.h"
#include "text/codepage_win32.h"

// A paste into one of the edit boxes, offered to the event table first: a
// table of people is taken there, and the box pastes nothing itself.
bool Win32MainWindow::take_paste(HWND edit, const std::wstring& text) {
  const Control* c = find(edit);
  return c != nullptr && events_.paste(*this, c->def->name, wide_to_text(text));
}

// The first file of a drop, read as people from the group under the drop
// point. The path only names the file to read.
void Win32MainWindow::drop_files(HDROP drop) {
  std::wstring file;
  if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    file.resize(length + 1);
    file.resize(DragQueryFileW(drop, 0, file.data(), length + 1));
  }
  POINT at{};
  const bool in_client = DragQueryPoint(drop, &at) != FALSE;
  DragFinish(drop);
  if (!file.empty()) events_.drop(*this, std::filesystem::path(file), in_client ? group_at(at) : 0);
}

// The record group whose box shows at a point of the client area, 0 for none.
int Win32MainWindow::group_at(POINT client_point) const {
  POINT at = client_point;
  ClientToScreen(hwnd_, &at);
  for (int n = 1; n <= kGroupCount; ++n) {
    HWND box = control(group_box_name(n));
    RECT r{};
    if (box != nullptr && IsWindowVisible(box) && GetWindowRect(box, &r) && PtInRect(&r, at)) return n;
  }
  return 0;
}

// The dialog is the question: after 填入 no message box follows.
std::optional<PreviewChoice> Win32MainWindow::preview_people(const PeoplePreview& preview) {
  return show_people_preview(hwnd_, dpi_, preview);
}
