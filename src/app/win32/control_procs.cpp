#include "app/win32/control_procs.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/win32/clipboard.h"

namespace {

// Pages, panels and group boxes hold controls, but Windows sends a control's
// notifications to its direct parent: the holders hand them on to the main
// window, which knows every control.
bool is_forwarded(UINT msg) {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return true;
    default:
      return false;
  }
}

void fill_background(HWND hwnd, HDC dc, HBRUSH brush) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, brush);
}

// A group box of the holder's that is drawing into dc. A themed group box
// asks its parent to paint what lies behind it into the box's own device
// context (DrawThemeParentBackground sends WM_ERASEBKGND and WM_PRINTCLIENT),
// and then draws its frame inset over that.
bool group_box_drawing(HWND holder, HDC dc) {
  HWND drawing = WindowFromDC(dc);
  if (drawing == nullptr || drawing == holder || GetParent(drawing) != holder) return false;
  wchar_t class_name[16] = L"";
  GetClassNameW(drawing, class_name, 16);
  return lstrcmpiW(class_name, L"Button") == 0 && (GetWindowLongW(drawing, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// The background brush is kept in the window's user data. A group box is
// filled with the dialog face whatever lies behind it, its margins outside
// the frame too: asked for the background behind one, the holder gives the
// face, not its own colour.
LRESULT CALLBACK container_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (is_forwarded(msg)) return SendMessageW(GetAncestor(hwnd, GA_ROOT), msg, wp, lp);
  if (msg == WM_ERASEBKGND || msg == WM_PRINTCLIENT) {
    const auto dc = reinterpret_cast<HDC>(wp);
    auto brush = reinterpret_cast<HBRUSH>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (brush == nullptr || group_box_drawing(hwnd, dc)) brush = GetSysColorBrush(COLOR_BTNFACE);
    fill_background(hwnd, dc, brush);
    return 1;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

bool register_container_class() {
  WNDCLASSEXW container{};
  container.cbSize = sizeof container;
  container.lpfnWndProc = &container_proc;
  container.hInstance = GetModuleHandleW(nullptr);
  container.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  container.lpszClassName = kContainerClass;
  return RegisterClassExW(&container) != 0;
}

void set_container_brush(HWND container, HBRUSH brush) {
  SetWindowLongPtrW(container, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(brush));
}

LRESULT CALLBACK group_box_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  if (is_forwarded(msg)) return SendMessageW(GetAncestor(hwnd, GA_ROOT), msg, wp, lp);
  if (msg == WM_ERASEBKGND) return 1;
  // A group box is otherwise transparent to the mouse: over a greyed button,
  // which gets no mouse messages, the box takes them, and shows the tip.
  if (msg == WM_NCHITTEST) return HTCLIENT;
  if (msg == WM_PAINT) {
    // The box draws only its frame and title; the face goes under them first.
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    fill_background(hwnd, dc, GetSysColorBrush(COLOR_BTNFACE));
    DefSubclassProc(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    EndPaint(hwnd, &paint);
    return 0;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

// Only the first line, since the box is single-line and a spreadsheet cell
// brings its own CR LF; and no more than the typing limit leaves room for.
LRESULT CALLBACK edit_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR taker) {
  if (msg == WM_PASTE) {
    const std::optional<std::wstring> clipboard = clipboard_text(hwnd);
    if (!clipboard) return 0;  // no text: the box stays as it was, selection and all
    const auto* paste_taker = reinterpret_cast<const PasteTaker*>(taker);
    if (paste_taker != nullptr && *paste_taker && !clipboard->empty() && (*paste_taker)(hwnd, *clipboard)) return 0;
    std::wstring text = clipboard->substr(0, clipboard->find_first_of(L"\r\n"));
    const auto limit = static_cast<std::size_t>(SendMessageW(hwnd, EM_GETLIMITTEXT, 0, 0));
    DWORD start = 0, end = 0;
    SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const auto length = static_cast<std::size_t>(GetWindowTextLengthW(hwnd));
    const std::size_t others = length - std::min<std::size_t>(length, end > start ? end - start : 0);
    const std::size_t room = limit > others ? limit - others : 0;
    if (text.size() > room) {
      text.resize(room);
      // Never half of a surrogate pair.
      if (!text.empty() && IS_HIGH_SURROGATE(text.back())) text.pop_back();
    }
    SendMessageW(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    return 0;
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}
