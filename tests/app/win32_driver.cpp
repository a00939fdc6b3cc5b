// Drives the running lanqilu.exe from another process, as Windows UI tests
// do: finds windows by title and controls by their identifier, reads texts
// with WM_GETTEXT and clicks with BM_CLICK, or tells where a control lies on
// the screen for a real mouse to click it. One command per run, or many in
// one run (serve); texts in and out are UTF-8.
//
//   win32_driver serve -               run the commands read from standard input
//                                      (the format is at serve() below)
//   win32_driver wait TITLE MS         a visible window with that title exists
//   win32_driver visible TITLE         exit 0 when visible, 3 when not
//   win32_driver windows -             list the top-level windows
//   win32_driver hold -                keep a hidden window until ended
//   win32_driver hotkey DIGIT          hold Ctrl+Alt+DIGIT as a global key until ended;
//                                      prints "held" or "refused" first
//   win32_driver answer TITLE          Return on that message box
//   win32_driver answer-no TITLE       click the No button of that question box
//   win32_driver front -               print the title of the foreground window
//   win32_driver clipboard -           print each registered format on the clipboard
//                                      and its bytes in hex, "NAME HEX" a line, then
//                                      the text as "text TEXT"
//   win32_driver terminate TITLE       end the process of that window with
//                                      TerminateProcess, as a crash or the task
//                                      manager would: nothing of it runs any more
//   win32_driver drop "X Y" FILE       drop FILE on the main window at that screen point,
//                                      as WM_DROPFILES with its list in the program's memory
//   win32_driver text CONTROL          print the control's text
//   win32_driver set CONTROL TEXT      replace the control's text
//   win32_driver type CONTROL TEXT     select all, then type TEXT key by key
//   win32_driver tip CONTROL           print the tooltip of a control (a marked edit box,
//                                      the status bar)
//   win32_driver watch CONTROL MS      read the control's text every millisecond or so for
//                                      MS ms; for each change a line "BEGAN ENDED TEXT": the
//                                      reading before it began at BEGAN, the one that saw it
//                                      ended at ENDED (the wall clock, seconds since 1970);
//                                      last a line "readings N MEDIAN_MS P95_MS" of how long
//                                      each reading took
//   win32_driver shown_tip -           print the text of the tooltip shown now, "" for none
//   win32_driver click CONTROL         click a button
//   win32_driver enabled CONTROL       print 1 or 0
//   win32_driver escape CONTROL        press Esc in that control
//   win32_driver where CONTROL         print the control's centre on the screen, "x y"
//   win32_driver rect CONTROL          print the control's rectangle on the screen,
//                                      "left top right bottom" (right and bottom outside)
//   win32_driver tab N                 print the rectangle of the tab strip's tab N
//                                      (0 = 第一页) on the screen, as rect does
//   win32_driver hit "X Y"             print the name of the layout's control a click at
//                                      that screen point goes to, "-" for none of them
//   win32_driver topmost -             print 1 when the main window is kept on top, else 0
//   win32_driver above TITLE           exit 0 when that visible window is owned by the
//                                      main window and lies above it, else 3; prints what it found
//
// Exit codes: 0 done (or "yes"), 2 the driver could not do it, 3 "no" (wait
// ran out, not visible, not above). Never 1: Wine's loader ends a process it
// could not start with 1, which must not read as an answer.
//   win32_driver shown CONTROL         print 1 when it is visible (its page in front), else 0
//   win32_driver field TITLE ID        print the text of another window's control by its id
//   win32_driver page -                print the page in front (0 = 第一页)
//   win32_driver focus -               print the name of the control with the keyboard focus,
//                                      "-" when none of the layout's has it
//   win32_driver preview-rows -        the 填入名单 dialog's rows, one a line: the tick (1 or 0),
//                                      then 组, 姓名, 身份证, 手机号, 备注, each after a tab
//   win32_driver preview-greyed -      the numbers of the rows in view whose names are painted
//                                      grey on the screen, space-separated (the selected row,
//                                      painted in the highlight's colours, is left out)
//   win32_driver preview-show N        scroll the list so that row N is in view
//   win32_driver preview-passed -      the dialog's passed-over lines, one a line
//   win32_driver preview-clear -       its clear tick: "hidden", or 1 or 0 and its caption
//   win32_driver preview-duplicates -  the tick that empties duplicates, the same way
//   win32_driver preview-focus -       which of its controls has the focus: list, passed, clear,
//                                      ok, cancel, or "-"
#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>
#include <shlobj.h>
#include <commctrl.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "app/layout.h"
#include "app/win32/control_id.h"
#include "app/win32/people_preview_dialog.h"
#include "win32_marks.h"
#include "win32_remote.h"

namespace {

std::string utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                    nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// What a command says and what it says went wrong. Run once, the driver
// writes them out at once (a holder's "held" must not wait for its end);
// serving, it sends them with the command's answer.
bool serving = false;
std::string said, said_wrong;

void say_bytes(std::string& sink, FILE* stream, const std::string& text) {
  if (serving) {
    sink += text;
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

std::string formatted(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, again);
  va_end(again);
  std::string text(static_cast<std::size_t>(std::max(0, n)) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(std::max(0, n)));
  return text;
}

__attribute__((format(gnu_printf, 1, 2))) void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  say_bytes(said, stdout, formatted(format, args));
  va_end(args);
}

__attribute__((format(gnu_printf, 1, 2))) void say_wrong(const char* format, ...) {
  va_list args;
  va_start(args, format);
  say_bytes(said_wrong, stderr, formatted(format, args));
  va_end(args);
}

void print_utf8(const std::wstring& text) { say_bytes(said, stdout, utf8(text)); }

// A top-level window's title without sending it a message, so a hung window
// cannot hold the driver.
std::wstring title_of(HWND hwnd) {
  wchar_t title[256] = L"";
  const int n = GetWindowTextW(hwnd, title, 256);
  return std::wstring(title, static_cast<std::size_t>(n > 0 ? n : 0));
}

struct TitleSearch {
  const std::wstring* title;
  HWND found;
};

BOOL CALLBACK match_visible_title(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<TitleSearch*>(data);
  if (!IsWindowVisible(hwnd) || title_of(hwnd) != *search->title) return TRUE;
  search->found = hwnd;
  return FALSE;
}

// Any visible top-level window with that title: FindWindowW gives only the
// first of that title, which may be a hidden one.
HWND visible_window(const std::wstring& title) {
  TitleSearch search{&title, nullptr};
  EnumWindows(&match_visible_title, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// One line per top-level window: process, visibility, class and title; for a
// failure's account of what was on the screen.
BOOL CALLBACK list_window(HWND hwnd, LPARAM) {
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  wchar_t class_name[128] = L"";
  GetClassNameW(hwnd, class_name, 128);
  say("pid %lu %s [%s] ", static_cast<unsigned long>(process), IsWindowVisible(hwnd) ? "visible" : "hidden",
              utf8(class_name).c_str());
  say("\"%s\"\n", utf8(title_of(hwnd)).c_str());
  return TRUE;
}

struct Search {
  int id;
  HWND found;
};

BOOL CALLBACK match_id(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (GetDlgCtrlID(hwnd) != search->id) return TRUE;
  search->found = hwnd;
  return FALSE;
}

HWND find_control(const std::wstring& name) {
  HWND main = FindWindowW(kMainWindowClass, nullptr);
  const int id = control_id(main_window_layout(), utf8(name));
  if (main == nullptr || id < 0) return nullptr;
  Search search{id, nullptr};
  EnumChildWindows(main, &match_id, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring text_of(HWND hwnd) {
  // WM_GETTEXT crosses processes; a status bar answers with its first pane.
  const auto length = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const auto got = SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(got));
  return text;
}

void print_rect(const RECT& r) {
  say("%ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
}

// The layout's name of a window of the main window, "-" for any other.
std::string layout_name(HWND hwnd) {
  HWND main = FindWindowW(kMainWindowClass, nullptr);
  if (hwnd == nullptr || main == nullptr || hwnd == main || !IsChild(main, hwnd)) return "-";
  const int id = GetDlgCtrlID(hwnd);
  for (const ControlDef& c : main_window_layout().controls)
    if (c.kind != ControlKind::timer && control_id(main_window_layout(), c.name) == id) return c.name;
  return "-";
}

constexpr int kNo = 3;

int fail(const char* what, const std::wstring& name) {
  say_wrong("%s: %s\n", what, utf8(name).c_str());
  return 2;
}

// The 填入名单 dialog and its controls, read from outside as a screen reader
// does: list view queries with their buffers in the program's memory.
HWND preview_dialog() { return visible_window(L"\u586B\u5165\u540D\u5355"); }  // 填入名单

struct RemoteItem {
  LVITEMW item;
  wchar_t text[1024];
};

std::wstring list_text(HWND list, int row, int column) {
  RemoteBlock<RemoteItem> memory(list);
  if (memory.remote() == nullptr) return L"";
  RemoteItem block{};
  block.item.iSubItem = column;
  block.item.cchTextMax = 1024;
  block.item.pszText =
      reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(memory.remote()) + offsetof(RemoteItem, text));
  if (!memory.write(block)) return L"";
  const auto n = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                              reinterpret_cast<LPARAM>(&memory.remote()->item));
  if (!memory.read(block)) return L"";
  return std::wstring(block.text, static_cast<std::size_t>(std::max<LRESULT>(0, std::min<LRESULT>(n, 1023))));
}

// Whether a row's name is painted grey, read from the screen as a person
// sees it: the darkest pixel of the name's cell is the grey of unusable text,
// not the black of the others. Only rows in view and not selected can tell
// (a selected row is painted in the highlight's colours). Asking the dialog
// with NM_CUSTOMDRAW, as the window tests do, would need WM_NOTIFY from
// another process, which Windows documents as not possible (Wine drops it).
enum class Ink { none, black, grey };

Ink name_ink(HWND list, int row) {
  RemoteBlock<RECT> memory(list);
  RECT cell{LVIR_BOUNDS, 1, 0, 0};  // the name's column
  if (!memory.write(cell) ||
      !SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory.remote())) ||
      !memory.read(cell))
    return Ink::none;
  MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&cell), 2);
  const int width = cell.right - cell.left, height = cell.bottom - cell.top;
  if (width <= 0 || height <= 0) return Ink::none;
  HDC screen = GetDC(nullptr);
  HDC memory_dc = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  int darkest = 255 * 3;
  if (bitmap != nullptr) {
    HGDIOBJ old = SelectObject(memory_dc, bitmap);
    BitBlt(memory_dc, 0, 0, width, height, screen, cell.left, cell.top, SRCCOPY);
    GdiFlush();
    const auto* pixels = static_cast<const unsigned char*>(bits);
    for (int i = 0; i < width * height; ++i)
      darkest = std::min(darkest, pixels[4 * i] + pixels[4 * i + 1] + pixels[4 * i + 2]);
    SelectObject(memory_dc, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory_dc);
  ReleaseDC(nullptr, screen);
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  const int grey_sum = GetRValue(grey) + GetGValue(grey) + GetBValue(grey);
  if (darkest >= 255 * 3 - 30) return Ink::none;
  // Smoothed edges are lighter than the ink, never darker.
  return darkest >= grey_sum - 60 ? Ink::grey : Ink::black;
}

int preview_command(const std::wstring& command, const wchar_t* argv2) {
  HWND dialog = preview_dialog();
  HWND list = dialog != nullptr ? GetDlgItem(dialog, kPreviewListId) : nullptr;
  if (list == nullptr) return fail("no dialog", command);
  const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  if (command == L"preview-rows") {
    std::wstring out;
    for (int row = 0; row < rows; ++row) {
      const auto state = SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_STATEIMAGEMASK);
      out += (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2) ? L"1" : L"0";
      for (int column = 0; column < 5; ++column) out += L"\t" + list_text(list, row, column);
      out += L"\n";
    }
    print_utf8(out);
    return 0;
  }
  if (command == L"preview-greyed") {
    const int top = static_cast<int>(SendMessageW(list, LVM_GETTOPINDEX, 0, 0));
    const int in_view = static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    std::string out;
    for (int row = top; row < rows && row < top + in_view; ++row) {
      if (SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED) continue;
      const Ink ink = name_ink(list, row);
      if (ink == Ink::none) return fail("nothing painted in the name of row", std::to_wstring(row));
      if (ink == Ink::grey) out += (out.empty() ? "" : " ") + std::to_string(row);
    }
    say("%s", out.c_str());
    return 0;
  }
  if (command == L"preview-show") {
    // Scrolls the list so that row N is in view.
    SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(_wtoi(argv2)), FALSE);
    return 0;
  }
  if (command == L"preview-passed") {
    std::wstring text = text_of(GetDlgItem(dialog, kPreviewPassedId));
    for (std::size_t at = text.find(L"\r\n"); at != std::wstring::npos; at = text.find(L"\r\n", at))
      text.erase(at, 1);
    print_utf8(text);
    return 0;
  }
  if (command == L"preview-clear") {
    HWND tick = GetDlgItem(dialog, kPreviewClearId);
    if (!IsWindowVisible(tick)) {
      say("hidden");
      return 0;
    }
    print_utf8((SendMessageW(tick, BM_GETCHECK, 0, 0) == BST_CHECKED ? L"1 " : L"0 ") + text_of(tick));
    return 0;
  }
  if (command == L"preview-duplicates") {
    HWND tick = GetDlgItem(dialog, kPreviewDuplicatesId);
    if (!IsWindowVisible(tick)) {
      say("hidden");
      return 0;
    }
    print_utf8((SendMessageW(tick, BM_GETCHECK, 0, 0) == BST_CHECKED ? L"1 " : L"0 ") + text_of(tick));
    return 0;
  }
  if (command == L"preview-focus") {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info)) return fail("no focus", command);
    const std::pair<int, const char*> names[] = {{kPreviewListId, "list"}, {kPreviewPassedId, "passed"},
                                                 {kPreviewClearId, "clear"}, {IDOK, "ok"}, {IDCANCEL, "cancel"}};
    const char* name = "-";
    for (const auto& [id, control_name] : names)
      if (info.hwndFocus != nullptr && info.hwndFocus == GetDlgItem(dialog, id)) name = control_name;
    say("%s", name);
    return 0;
  }
  return fail("unknown command", command);
}

int run_command(int argc, LPWSTR* argv) {
  if (argv == nullptr || argc < 3) return fail("usage", L"win32_driver COMMAND ARGUMENT [VALUE]");
  const std::wstring command = argv[1];
  if (command == L"wait") {
    const DWORD end = GetTickCount() + static_cast<DWORD>(argc > 3 ? _wtoi(argv[3]) : 10000);
    while (visible_window(argv[2]) == nullptr) {
      if (static_cast<LONG>(GetTickCount() - end) > 0) return kNo;
      Sleep(50);
    }
    return 0;
  }
  if (command == L"hold") {
    // A hidden window that lives until the process is ended. Under Wine the
    // desktop process leaves once the last program's windows are gone, and a
    // program started just then may wait for a desktop that no longer
    // answers; the Windows stage keeps one holder running for its whole run.
    if (CreateWindowExW(0, L"STATIC", L"win32_driver hold", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr) ==
        nullptr)
      return fail("no window", L"hold");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
  }
  if (command == L"hotkey") {
    // Another program that took a global key first.
    const bool held = RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, argv[2][0]) != FALSE;
    say("%s\n", held ? "held" : "refused");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
  }
  if (command == L"windows") {
    EnumWindows(&list_window, 0);
    return 0;
  }
  if (command == L"visible") return visible_window(argv[2]) != nullptr ? 0 : kNo;
  if (command == L"above") {
    HWND box = visible_window(argv[2]);
    HWND main = FindWindowW(kMainWindowClass, nullptr);
    if (box == nullptr || main == nullptr) return fail("no window", argv[2]);
    // Z-order from the top: the box must come before the main window.
    int box_at = -1, main_at = -1, i = 0;
    for (HWND w = GetTopWindow(nullptr); w != nullptr; w = GetWindow(w, GW_HWNDNEXT), ++i) {
      if (w == box) box_at = i;
      if (w == main) main_at = i;
    }
    const bool owned = GetWindow(box, GW_OWNER) == main;
    const auto topmost = [](HWND w) { return (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0 ? 1 : 0; };
    say("owned %d, box at %d (topmost %d), main window at %d (topmost %d)\n", owned ? 1 : 0, box_at,
                topmost(box), main_at, topmost(main));
    return owned && box_at >= 0 && box_at < main_at ? 0 : kNo;
  }
  if (command == L"answer") {
    HWND box = visible_window(argv[2]);
    if (box == nullptr) return fail("no window", argv[2]);
    // The key goes to the box's focused button, through its own dialog loop.
    HWND target = GetWindow(box, GW_CHILD);
    while (target != nullptr && SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)
      target = GetWindow(target, GW_HWNDNEXT);
    HWND focus = target != nullptr ? target : box;
    PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(focus, WM_KEYUP, VK_RETURN, 0);
    return 0;
  }
  if (command == L"front") {
    HWND front = GetForegroundWindow();
    print_utf8(front != nullptr ? title_of(front) : std::wstring());
    return 0;
  }
  if (command == L"clipboard") {
    bool opened = false;
    for (int attempt = 0; attempt < 20 && !opened; ++attempt) {
      if (attempt > 0) Sleep(25);
      opened = OpenClipboard(nullptr) != FALSE;
    }
    if (!opened) return fail("clipboard taken", L"");
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
      wchar_t name[256];
      if (GetClipboardFormatNameW(format, name, 256) <= 0) continue;  // a standard format
      std::string hex;
      if (HANDLE data = GetClipboardData(format)) {
        const SIZE_T size = GlobalSize(data);
        if (const auto* bytes = static_cast<const unsigned char*>(size > 0 ? GlobalLock(data) : nullptr)) {
          for (SIZE_T i = 0; i < size; ++i) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", bytes[i]);
            hex += two;
          }
          GlobalUnlock(data);
        }
      }
      say("%s %s\n", utf8(name).c_str(), hex.c_str());
    }
    std::wstring text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
        text = chars;
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    say("text %s\n", utf8(text).c_str());
    return 0;
  }
  if (command == L"answer-no") {
    HWND box = visible_window(argv[2]);
    HWND no = box != nullptr ? GetDlgItem(box, IDNO) : nullptr;
    if (no == nullptr) return fail("no No button", argv[2]);
    PostMessageW(no, BM_CLICK, 0, 0);
    return 0;
  }
  if (command == L"terminate") {
    HWND window = visible_window(argv[2]);
    DWORD pid = 0;
    if (window == nullptr || GetWindowThreadProcessId(window, &pid) == 0) return fail("no window", argv[2]);
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) return fail("cannot open the process of", argv[2]);
    const bool ended = TerminateProcess(process, 9) && WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended ? 0 : fail("could not end the process of", argv[2]);
  }
  if (command == L"drop" && argc > 3) {
    // The shell hands a window the files dropped on it as a DROPFILES block
    // in the window's own process. Here the block is written into that
    // process's memory, whose address GlobalLock takes for a fixed block and
    // gives back as it is; the message is posted, and handled after this
    // driver has ended, so the block is not freed here.
    HWND main = FindWindowW(kMainWindowClass, nullptr);
    POINT at{};
    if (main == nullptr || std::swscanf(argv[2], L"%ld %ld", &at.x, &at.y) != 2) return fail("no drop", argv[2]);
    ScreenToClient(main, &at);
    const std::wstring file = argv[3];
    std::string block(sizeof(DROPFILES) + (file.size() + 2) * sizeof(wchar_t), '\0');
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.pt = at;
    header.fWide = TRUE;
    std::memcpy(block.data(), &header, sizeof header);
    std::memcpy(block.data() + sizeof header, file.c_str(), file.size() * sizeof(wchar_t));
    DWORD pid = 0;
    GetWindowThreadProcessId(main, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid);
    void* remote = process != nullptr ? VirtualAllocEx(process, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE,
                                                       PAGE_READWRITE)
                                      : nullptr;
    const bool written = remote != nullptr && WriteProcessMemory(process, remote, block.data(), block.size(), nullptr);
    if (process != nullptr) CloseHandle(process);
    if (!written) return fail("cannot write the drop into the program", argv[3]);
    PostMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0);
    return 0;
  }
  if (command == L"field" && argc > 3) {
    HWND window = visible_window(argv[2]);
    HWND field = window != nullptr ? GetDlgItem(window, _wtoi(argv[3])) : nullptr;
    if (field == nullptr) return fail("no field", argv[2]);
    print_utf8(text_of(field));
    return 0;
  }
  if (command == L"page") {
    HWND strip = find_control(L"高级选择夹1");
    if (strip == nullptr) return fail("no control", L"tab strip");
    say("%d", static_cast<int>(SendMessageW(strip, TCM_GETCURSEL, 0, 0)));
    return 0;
  }
  if (command == L"tab") {
    HWND strip = find_control(L"高级选择夹1");
    if (strip == nullptr) return fail("no control", L"tab strip");
    RemoteBlock<RECT> memory(strip);
    RECT r{};
    if (!memory.write(r) ||
        !SendMessageW(strip, TCM_GETITEMRECT, static_cast<WPARAM>(_wtoi(argv[2])),
                      reinterpret_cast<LPARAM>(memory.remote())) ||
        !memory.read(r))
      return fail("no tab", argv[2]);
    // The item's rectangle is in the strip's client coordinates.
    MapWindowPoints(strip, nullptr, reinterpret_cast<POINT*>(&r), 2);
    print_rect(r);
    return 0;
  }
  if (command == L"shown_tip") {
    print_utf8(win32_marks::shown_tip());
    return 0;
  }
  if (command == L"hit") {
    // Where the system sends a click there: the deepest window at the point
    // that does not let clicks through (group boxes and labels do).
    POINT at{};
    if (std::swscanf(argv[2], L"%ld %ld", &at.x, &at.y) != 2) return fail("not a point", argv[2]);
    say("%s", layout_name(WindowFromPoint(at)).c_str());
    return 0;
  }
  if (command == L"topmost") {
    HWND main = FindWindowW(kMainWindowClass, nullptr);
    if (main == nullptr) return fail("no window", L"main");
    say("%d", (GetWindowLongPtrW(main, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0 ? 1 : 0);
    return 0;
  }
  if (command == L"focus") {
    // Another thread's focus: through its GUI thread's state.
    HWND main = FindWindowW(kMainWindowClass, nullptr);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (main == nullptr || !GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info))
      return fail("no window", L"main");
    say("%s", layout_name(info.hwndFocus).c_str());
    return 0;
  }
  if (command.rfind(L"preview-", 0) == 0) return preview_command(command, argv[2]);
  HWND control = find_control(argv[2]);
  if (control == nullptr) return fail("no control", argv[2]);
  if (command == L"text") {
    print_utf8(text_of(control));
    return 0;
  }
  if (command == L"set" && argc > 3) {
    const std::wstring text = argv[3];
    SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return 0;
  }
  if (command == L"type" && argc > 3) {
    // As a user selects what stands there and types over it: each character
    // through the box's own handling, so its limit and its change notices hold.
    SendMessageW(control, EM_SETSEL, 0, -1);
    for (const wchar_t* c = argv[3]; *c != L'\0'; ++c) SendMessageW(control, WM_CHAR, *c, 1);
    return 0;
  }
  if (command == L"tip") {
    print_utf8(win32_marks::tip_of(control));
    return 0;
  }
  if (command == L"watch" && argc > 3) {
    // The wall clock here, in the test's own process, against the test's
    // page: the program itself never reads it.
    // Read once, then carried on by the performance counter (the precise
    // wall clock needs a newer Windows than the build aims at).
    FILETIME f;
    GetSystemTimeAsFileTime(&f);
    const unsigned long long ticks = (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    const double anchor = static_cast<double>(ticks - 116444736000000000ULL) / 1e7;
    LARGE_INTEGER frequency, start;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const auto now = [&] {
      LARGE_INTEGER c;
      QueryPerformanceCounter(&c);
      return anchor + static_cast<double>(c.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    };
    timeBeginPeriod(1);  // the driver's own sleeps, to the millisecond
    const double end = now() + _wtoi(argv[3]) / 1000.0;
    std::vector<double> took;
    std::wstring last;
    double last_began = 0;
    for (double began = now(); began < end; began = now()) {
      // One message, into room enough: the length asked first may belong
      // to the text before a change.
      wchar_t buffer[512] = L"";
      const auto got = SendMessageW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer));
      const std::wstring text(buffer, static_cast<std::size_t>(got > 0 ? got : 0));
      const double ended = now();
      took.push_back(ended - began);
      if (text != last && !took.empty() && took.size() > 1)
        say("%.6f %.6f %s\n", last_began, ended, utf8(text).c_str());
      last = text;
      last_began = began;
      Sleep(1);
    }
    std::sort(took.begin(), took.end());
    if (!took.empty())
      say("readings %zu %.3f %.3f\n", took.size(), took[took.size() / 2] * 1000,
                  took[took.size() * 95 / 100] * 1000);
    timeEndPeriod(1);
    return 0;
  }
  if (command == L"click") {
    SendMessageW(control, BM_CLICK, 0, 0);
    return 0;
  }
  if (command == L"enabled") {
    say("%d", IsWindowEnabled(control) ? 1 : 0);
    return 0;
  }
  if (command == L"where" || command == L"rect") {
    RECT r{};
    GetWindowRect(control, &r);
    if (command == L"rect")
      print_rect(r);
    else
      say("%ld %ld", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return 0;
  }
  if (command == L"shown") {
    say("%d", IsWindowVisible(control) ? 1 : 0);
    return 0;
  }
  if (command == L"escape") {
    PostMessageW(control, WM_KEYDOWN, VK_ESCAPE, 0);
    return 0;
  }
  return fail("unknown command", argv[1]);
}

std::wstring wide(const std::string& text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

bool read_exactly(std::string& into, std::size_t size) {
  into.assign(size, '\0');
  return size == 0 || std::fread(into.data(), 1, size, stdin) == size;
}

bool read_line_number(std::size_t& number) {
  char line[32];
  if (std::fgets(line, sizeof line, stdin) == nullptr) return false;
  char* end = nullptr;
  number = std::strtoull(line, &end, 10);
  return end != line;
}

// Commands one after another from standard input, each in the same process:
// a Wine process costs a tenth of a second to start, a served command a few
// milliseconds. A request is the number of arguments on a line, then each
// argument as its length in bytes on a line and its UTF-8 bytes; the answer
// is "CODE SAID WRONG" (the exit code a single run would give, and the byte
// lengths of what it said and of what it said went wrong) on a line, then
// those bytes. Commands that hold until ended (hold, hotkey) are not served.
int serve() {
  serving = true;
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  std::size_t count = 0;
  while (read_line_number(count)) {
    std::vector<std::wstring> args{L"win32_driver"};
    bool whole = count < 16;
    for (std::size_t i = 0; whole && i < count; ++i) {
      std::size_t size = 0;
      std::string bytes;
      whole = read_line_number(size) && size < (1u << 20) && read_exactly(bytes, size + 1);
      args.push_back(wide(bytes.substr(0, size)));
    }
    if (!whole) return fail("bad request", L"serve");
    said.clear();
    said_wrong.clear();
    int code = 2;
    if (args.size() >= 2 && (args[1] == L"hold" || args[1] == L"hotkey" || args[1] == L"serve")) {
      code = fail("not served", args[1]);
    } else {
      std::vector<LPWSTR> argv;
      for (std::wstring& a : args) argv.push_back(a.data());
      code = run_command(static_cast<int>(argv.size()), argv.data());
    }
    std::printf("%d %zu %zu\n", code, said.size(), said_wrong.size());
    std::fwrite(said.data(), 1, said.size(), stdout);
    std::fwrite(said_wrong.data(), 1, said_wrong.size(), stdout);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main() {
  // The wide command line: the narrow argv would pass the arguments through
  // the ANSI code page and lose the Chinese names.
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv != nullptr && argc >= 2 && std::wstring(argv[1]) == L"serve") return serve();
  return run_command(argc, argv);
}
