// The Win32 main window, driven as Windows drives it: button clicks, typed
// characters and pastes as messages, the real clipboard, the real timer.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "app/events.h"
#include "app/first_use.h"
#include "app/layout.h"
#include "app/win32/control_id.h"
#include "app/win32/clipboard.h"
#include "app/win32/dpi_fonts.h"
#include "app/win32/main_window.h"
#include "app/win32/message_loop.h"
#include "app/win32/people_preview_dialog.h"
#include "records/records.h"
#include "support/loopback_server.h"
#include "win32_marks.h"
#include "text/codepage.h"
#include "text/codepage_win32.h"
#include "window_cases.h"

namespace {

std::wstring w(std::string_view utf8) { return utf8_to_wide(utf8); }

// Handles what is queued, as the message loop would.
void pump(HWND main) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) continue;  // the window of an earlier test ended
    if (main != nullptr && handle_window_keys(main, msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

template <class Condition>
bool pump_until(HWND main, Condition done, int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    pump(main);
    if (done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  pump(main);
  return done();
}

std::wstring window_text(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring clipboard() { return clipboard_text(nullptr).value_or(L"<busy or no text>"); }

void put_on_clipboard(const std::wstring& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  CopyMemory(GlobalLock(block), text.c_str(), bytes);
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

// What a caption needs in the control's own font.
SIZE caption_extent(HWND hwnd, const std::wstring& caption) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
  SIZE need{0, 0};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &need);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return need;
}

// A control's place in its parent's client coordinates.
RECT place_in_parent(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

class Win32WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    window_ = std::make_unique<Win32MainWindow>(main_window_events());
    ASSERT_TRUE(window_->create());
    window_->set_timer_period("时钟", 0);  // no clock ticks in these tests
  }
  void TearDown() override {
    set_message_box_answerer([](const std::wstring&, const std::wstring&) {});
    window_.reset();
    pump(nullptr);
  }

  HWND main() const { return window_->handle(); }
  HWND control(std::string_view name) const { return window_->control(name); }
  std::wstring text(std::string_view name) const { return window_text(control(name)); }
  void write(std::string_view name, std::string_view utf8) { window_->set_edit_text(name, utf8_to_text(utf8)); }
  void click(std::string_view name) {
    SendMessageW(control(name), BM_CLICK, 0, 0);
    pump(main());
  }
  void type(std::string_view name, std::string_view utf8) {
    for (wchar_t c : w(utf8)) SendMessageW(control(name), WM_CHAR, c, 0);
  }
  std::vector<bool> copy_buttons() const {
    std::vector<bool> v;
    for (int n = 1; n <= kGroupCount; ++n)
      for (std::string_view key : kFieldKeys) v.push_back(IsWindowEnabled(control(copy_button_name(n, key))) != 0);
    return v;
  }
  void show() {
    ShowWindow(main(), SW_SHOWNORMAL);
    SetForegroundWindow(main());
    pump(main());
  }

  std::unique_ptr<Win32MainWindow> window_;
};

TEST_F(Win32WindowTest, EveryControlOfTheLayoutStandsAtItsPlaceWithItsCaption) {
  ASSERT_EQ(window_->dpi(), 96u) << "the places below are those of 96 DPI";
  for (const ControlDef& c : main_window_layout().controls) {
    if (c.kind == ControlKind::timer) continue;
    SCOPED_TRACE(c.name);
    HWND hwnd = control(c.name);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(GetDlgCtrlID(hwnd), control_id(main_window_layout(), c.name));
    const RECT r = place_in_parent(hwnd);
    const int y = c.place.y - (c.page >= 0 ? kTabPageTop : 0);
    const bool grows = (c.kind == ControlKind::label || c.kind == ControlKind::transparent_label ||
                        c.kind == ControlKind::check_box) && c.caption.find('\n') == std::string::npos;
    if (grows) {
      // A caption that needs more room grows to the right and evenly up and down.
      EXPECT_EQ(r.left, c.place.x);
      EXPECT_GE(r.right - r.left, c.place.width);
      EXPECT_LE(r.top, y);
      EXPECT_GE(r.bottom, y + c.place.height);
    } else {
      EXPECT_EQ(r.left, c.place.x);
      EXPECT_EQ(r.top, y);
      EXPECT_EQ(r.right - r.left, c.place.width);
      EXPECT_EQ(r.bottom - r.top, c.place.height);
    }
    if (c.kind == ControlKind::button || c.kind == ControlKind::check_box || c.kind == ControlKind::group_box ||
        c.kind == ControlKind::label) {
      // A static control breaks lines at CR LF.
      std::wstring caption = w(c.caption);
      for (std::size_t at = caption.find(L'\n'); at != std::wstring::npos; at = caption.find(L'\n', at + 2))
        caption.insert(at, 1, L'\r');
      EXPECT_EQ(window_text(hwnd), caption);
    }
    EXPECT_TRUE(IsWindowEnabled(hwnd));
  }
  // Client area as the layout fills it; the frame comes on top of it.
  RECT client;
  GetClientRect(main(), &client);
  EXPECT_EQ(client.right, main_window_layout().client_width);
  EXPECT_EQ(client.bottom, main_window_layout().client_height);
  EXPECT_EQ(window_text(main()), L"岚栖录");
  const LONG style = GetWindowLongW(main(), GWL_STYLE);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
}

TEST_F(Win32WindowTest, CopyPutsTheExactFieldOnTheClipboardAndGreysOnlyItsOwnButton) {
  write("编辑框7_姓名", "张𠮷 Zhang");
  write("编辑框7_身份证", "110101199003070011");
  click("按钮7_姓名");
  EXPECT_EQ(clipboard(), L"张𠮷 Zhang");
  std::vector<bool> expected(75, true);
  expected[(7 - 1) * 3 + 0] = false;
  EXPECT_EQ(copy_buttons(), expected);
  EXPECT_EQ(text("编辑框7_姓名"), L"张𠮷 Zhang");

  // A greyed button ignores clicks: the clipboard stays.
  write("编辑框7_姓名", "李四");
  click("按钮7_姓名");
  EXPECT_EQ(clipboard(), L"张𠮷 Zhang");

  // An empty field empties the clipboard; a long number goes whole.
  click("按钮25_手机号");
  EXPECT_EQ(clipboard(), L"");
  EXPECT_FALSE(IsWindowEnabled(control("按钮25_手机号")));
  write("编辑框7_身份证", "11010119900307001122");
  click("按钮7_身份证");
  EXPECT_EQ(clipboard(), L"11010119900307001122");
}

TEST_F(Win32WindowTest, ACopyThatCannotReachTheClipboardLeavesItsButtonUsable) {
  write("编辑框3_手机号", "13800138000");
  put_on_clipboard(L"stale");
  // Another thread holds the clipboard open longer than the copy retries.
  std::atomic<int> holding{0};  // 1 held, -1 the holder could not take it
  std::atomic<bool> release{false};
  std::thread holder([&] {
    if (!OpenClipboard(nullptr)) {
      holding = -1;
      return;
    }
    holding = 1;
    while (!release) Sleep(5);
    CloseClipboard();
  });
  while (holding == 0) Sleep(1);
  if (holding != 1) {
    holder.join();
    FAIL() << "the holder thread could not take the clipboard, so nothing here was held";
  }
  click("按钮3_手机号");
  EXPECT_TRUE(IsWindowEnabled(control("按钮3_手机号")));
  release = true;
  holder.join();
  EXPECT_EQ(clipboard(), L"stale");

  // Once the clipboard is free again, the same click copies and greys.
  click("按钮3_手机号");
  EXPECT_EQ(clipboard(), L"13800138000");
  EXPECT_FALSE(IsWindowEnabled(control("按钮3_手机号")));
}

TEST_F(Win32WindowTest, RestoreEnablesItsGroupsThreeButtonsAndTouchesNoOtherGroup) {
  for (int n : {2, 3, 4}) {
    click(copy_button_name(n, "姓名"));
    click(copy_button_name(n, "手机号"));
  }
  std::vector<bool> expected = copy_buttons();
  click("按钮3_恢复");
  for (int i = 0; i < 3; ++i) expected[(3 - 1) * 3 + i] = true;
  EXPECT_EQ(copy_buttons(), expected);
  click("按钮3_恢复");
  EXPECT_EQ(copy_buttons(), expected);
}

TEST_F(Win32WindowTest, EachSetterWritesOnlyItsTargetsAndNeverAButton) {
  const std::wstring number = w(window_cases::kLongPhone);
  for (const auto& f : window_cases::kFills) {
    SCOPED_TRACE(f.button);
    for (int n = 1; n <= kGroupCount; ++n)
      for (std::string_view key : kFieldKeys) write(edit_box_name(n, key), std::string(key) + std::to_string(n));
    write(f.source, window_cases::kLongPhone);
    click(copy_button_name(f.first, "手机号"));  // a greyed target still receives
    const std::vector<bool> buttons = copy_buttons();
    click(f.button);
    for (int n = 1; n <= kGroupCount; ++n) {
      const bool target = n >= f.first && n <= f.last;
      EXPECT_EQ(text(edit_box_name(n, "手机号")), target ? number : w("手机号" + std::to_string(n))) << n;
      EXPECT_EQ(text(edit_box_name(n, "姓名")), w("姓名" + std::to_string(n)));
    }
    EXPECT_EQ(copy_buttons(), buttons);
    for (int n = 1; n <= kGroupCount; ++n) click(restore_button_name(n));
  }
}

TEST_F(Win32WindowTest, LimitsHoldForTypingAndPastingOnly) {
  for (const auto& t : window_cases::kTyping) {
    SCOPED_TRACE(t.box);
    write(t.box, "");
    type(t.box, t.typed);
    EXPECT_EQ(text(t.box), w(t.result));
  }
  for (const auto& p : window_cases::kPastes) {
    SCOPED_TRACE(std::string(p.box) + " <- " + p.clipboard);
    write(p.box, p.before);
    SendMessageW(control(p.box), EM_SETSEL, static_cast<WPARAM>(p.cursor), p.cursor);
    put_on_clipboard(w(p.clipboard));
    SendMessageW(control(p.box), WM_PASTE, 0, 0);
    EXPECT_EQ(text(p.box), w(p.after));
  }
  // Text the program writes stands whole; typing then adds nothing, deleting works.
  write("编辑框1_手机号", window_cases::kLongPhone);
  EXPECT_EQ(text("编辑框1_手机号"), w(window_cases::kLongPhone));
  SendMessageW(control("编辑框1_手机号"), EM_SETSEL, 15, 15);
  type("编辑框1_手机号", "5");
  EXPECT_EQ(text("编辑框1_手机号"), w(window_cases::kLongPhone));
  SendMessageW(control("编辑框1_手机号"), WM_CHAR, VK_BACK, 0);
  EXPECT_EQ(window_->edit_text("编辑框1_手机号"), "13800138000123");
}

// The program writing a box's own text again (a load, a fill of the same
// phone) is no change: the user's caret and undo stay.
TEST_F(Win32WindowTest, TheSameTextWrittenAgainLeavesCaretAndUndo) {
  const char* const box = "编辑框1_姓名";
  write(box, "");
  type(box, "张三丰");
  SendMessageW(control(box), EM_SETSEL, 1, 1);
  write(box, "张三丰");
  DWORD start = 0, end = 0;
  SendMessageW(control(box), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 1u);
  EXPECT_EQ(end, 1u);
  EXPECT_TRUE(SendMessageW(control(box), EM_CANUNDO, 0, 0));
  write(box, "张三");
  EXPECT_EQ(text(box), w("张三"));
}

// As the standard edit box does: a paste without text on the clipboard (an
// image, or the clipboard held by another program) changes nothing.
TEST_F(Win32WindowTest, APasteWithoutTextLeavesTheBoxAsItWas) {
  const char* const box = "编辑框1_姓名";
  const auto expect_unchanged = [&](const char* what) {
    SCOPED_TRACE(what);
    write(box, "张三丰");
    SendMessageW(control(box), EM_SETSEL, 1, 2);
    SendMessageW(control(box), WM_PASTE, 0, 0);
    EXPECT_EQ(text(box), w("张三丰"));
    DWORD start = 0, end = 0;
    SendMessageW(control(box), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 2u);
  };
  // Something that is not text: a format of another program's own.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  SetClipboardData(RegisterClipboardFormatW(L"Lanqilu.Test.Picture"), block);
  CloseClipboard();
  expect_unchanged("no text on the clipboard");

  // Text on it, but another thread holds it open.
  put_on_clipboard(L"李四");
  std::atomic<int> state{0};
  std::thread holder([&] {
    if (!OpenClipboard(nullptr)) {
      state = -1;
      return;
    }
    state = 1;
    while (state == 1) Sleep(5);
    CloseClipboard();
  });
  while (state == 0) Sleep(5);
  if (state == 1) {
    expect_unchanged("the clipboard held elsewhere");
    state = 2;
  }
  holder.join();
  EXPECT_NE(state, -1) << "the other thread could not open the clipboard";

  // Held only for a moment, as a clipboard manager does: the paste waits for it.
  std::atomic<int> holding{0};  // 1 held, -1 the holder could not take it
  std::thread brief([&] {
    const bool opened = OpenClipboard(nullptr) != FALSE;
    holding = opened ? 1 : -1;
    if (!opened) return;
    Sleep(40);
    CloseClipboard();
  });
  while (holding == 0) Sleep(1);
  write(box, "张三丰");
  SendMessageW(control(box), EM_SETSEL, 1, 2);
  SendMessageW(control(box), WM_PASTE, 0, 0);
  brief.join();
  EXPECT_EQ(holding, 1) << "the holder thread could not take the clipboard, so the paste waited for nothing";
  EXPECT_EQ(text(box), w("张李四丰"));
}

// --- The 填入名单 dialog ----------------------------------------------------

// Three people with valid numbers, as a spreadsheet copies them.
constexpr const char kThreePeople[] =
    "张三\t110101198003072514\t13800138000\r\n"
    "阿依古丽·买买提\t440304199001011233\t13900139000\r\n"
    "𠮷田\t11010519491231002X\t13700137000\r\n";
constexpr std::array<std::array<const char*, 3>, 3> kThreeRows{{
    {"张三", "110101198003072514", "13800138000"},
    {"阿依古丽·买买提", "440304199001011233", "13900139000"},
    {"𠮷田", "11010519491231002X", "13700137000"},
}};

// An ID card number whose last character checks, from its first 17 digits.
std::string with_check(const std::string& first17) {
  static constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  for (std::size_t i = 0; i < 17; ++i) sum += (first17[i] - '0') * kWeights[i];
  return first17 + "10X98765432"[sum % 11];
}

// Person n of a long list: a name (人员五: names hold no digits), a valid ID, a phone.
std::array<std::string, 3> person(int n) {
  char id[18], phone[12];
  std::snprintf(id, sizeof id, "1101011990%04d%03d", 101 + n, 100 + n);
  std::snprintf(phone, sizeof phone, "139%08d", n);
  return {"人员" + chinese_numeral(n), with_check(id), phone};
}

HWND thread_preview_dialog() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM out) {
        if (!IsWindowVisible(hwnd) || window_text(hwnd) != w("填入名单")) return TRUE;
        *reinterpret_cast<HWND*>(out) = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Drives the 填入名单 dialog from inside its own modal loop, as a user
// would: a thread timer finds it and runs one step a tick, so that the keys
// a step posts go through the dialog's loop before the next step looks. A
// dialog still open well after the last step is cancelled and the test fails.
class PreviewDriver {
public:
  using Step = std::function<void(HWND dialog)>;
  explicit PreviewDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
    active_ = this;
    timer_ = SetTimer(nullptr, 0, 15, &PreviewDriver::tick);
  }
  ~PreviewDriver() {
    KillTimer(nullptr, timer_);
    active_ = nullptr;
  }
  PreviewDriver(const PreviewDriver&) = delete;
  PreviewDriver& operator=(const PreviewDriver&) = delete;
  bool seen() const { return seen_; }

private:
  static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD) {
    PreviewDriver* self = active_;
    if (self == nullptr || self->busy_) return;
    HWND dialog = thread_preview_dialog();
    if (dialog == nullptr) return;
    self->busy_ = true;
    self->seen_ = true;
    if (self->next_ < self->steps_.size()) {
      const Step step = self->steps_[self->next_++];
      step(dialog);
    } else if (++self->idle_ > 100) {
      ADD_FAILURE() << "the dialog was still open after the last step";
      PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      self->idle_ = 0;
    }
    self->busy_ = false;
  }

  static inline PreviewDriver* active_ = nullptr;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  int idle_ = 0;
  bool busy_ = false, seen_ = false;
  UINT_PTR timer_ = 0;
};

// A key as the keyboard gives it to the control with the focus, through
// the dialog's loop (Tab, Enter and Esc are the dialog manager's).
void press(UINT key) {
  HWND focus = GetFocus();
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
}

bool starts_with(const std::wstring& text, const std::wstring& start) { return text.rfind(start, 0) == 0; }

HWND preview_list(HWND dialog) { return GetDlgItem(dialog, kPreviewListId); }

// Each row as a line: the tick, then the five columns.
std::vector<std::wstring> shown_rows(HWND dialog) {
  HWND list = preview_list(dialog);
  std::vector<std::wstring> rows;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const auto state = SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK);
    std::wstring line = (state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2) ? L"[x]" : L"[ ]";
    for (int c = 0; c < 5; ++c) {
      wchar_t buffer[512] = L"";
      LVITEMW item{};
      item.iSubItem = c;
      item.pszText = buffer;
      item.cchTextMax = 512;
      const auto n = SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      line += L" | " + std::wstring(buffer, static_cast<std::size_t>(n));
    }
    rows.push_back(line);
  }
  return rows;
}

std::vector<std::wstring> wide_lines(std::initializer_list<const char*> lines) {
  std::vector<std::wstring> out;
  for (const char* line : lines) out.push_back(w(line));
  return out;
}

// The text colour the dialog gives a row when the list asks before painting it.
bool greyed(HWND dialog, int row) {
  NMLVCUSTOMDRAW draw{};
  draw.nmcd.hdr.hwndFrom = preview_list(dialog);
  draw.nmcd.hdr.idFrom = kPreviewListId;
  draw.nmcd.hdr.code = NM_CUSTOMDRAW;
  draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
  draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
  draw.clrText = CLR_DEFAULT;
  SendMessageW(dialog, WM_NOTIFY, kPreviewListId, reinterpret_cast<LPARAM>(&draw));
  return draw.clrText == GetSysColor(COLOR_GRAYTEXT);
}

std::wstring clear_tick(HWND dialog) {
  HWND tick = GetDlgItem(dialog, kPreviewClearId);
  if (!IsWindowVisible(tick)) return L"(hidden)";
  return window_text(tick) + (SendMessageW(tick, BM_GETCHECK, 0, 0) == BST_CHECKED ? L" [x]" : L" [ ]");
}

Text u(const char* utf8) { return utf8_to_text(utf8); }

// Group 3 holds someone, and so does group 10, after the block.
PeoplePreview sample_preview() {
  PeoplePreview p;
  p.first_group = 2;
  p.people = {
      {u("张三"), u("110101198003072514"), u("13800138000"), {u("号码已规范：138-0013-8000 → 13800138000")}},
      {u("阿依古丽·买买提"), u("440304199001011233"), u("13900139000"), {}},
      {u("𠮷田"), u("11010519491231002X"), u("13700137000"), {u("与下一行合并")}},
  };
  p.groups_now.assign(kGroupCount, Text());
  p.groups_now[2] = u("旧名字");
  p.groups_now[9] = u("李四");
  p.passed_lines = {u("第1行「姓名 身份证号 手机号」：表头"), u("第5行：空行")};
  return p;
}

TEST_F(Win32WindowTest, ThePreviewShowsEveryPersonWholeAndTheGroupsFollowTheTicks) {
  show();
  std::optional<PreviewChoice> choice;
  std::vector<HWND> tab_walk;
  PreviewDriver driver({
      [&](HWND dialog) {
        EXPECT_EQ(shown_rows(dialog), wide_lines({
            "[x] | 第二组 | 张三 | 110101198003072514 | 13800138000 | 号码已规范：138-0013-8000 → 13800138000",
            "[x] | 第三组 | 阿依古丽·买买提 | 440304199001011233 | 13900139000 | 将替换：旧名字",
            "[x] | 第四组 | 𠮷田 | 11010519491231002X | 13700137000 | 与下一行合并",
        }));
        EXPECT_EQ(window_text(GetDlgItem(dialog, kPreviewPassedId)), w("第1行「姓名 身份证号 手机号」：表头\r\n第5行：空行"));
        EXPECT_EQ(window_text(GetDlgItem(dialog, kPreviewPassedLabelId)), w("没有读入的行（2 行）："));
        EXPECT_EQ(clear_tick(dialog), w("同时清空第五组到第二十五组 [ ]"));
        // Modal to the main window, in front: a paste key now finds one of
        // our own windows in front and beeps.
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), main());
        EXPECT_FALSE(IsWindowEnabled(main()));
        EXPECT_EQ(GetForegroundWindow(), dialog);
        EXPECT_TRUE(window_->own_window_in_front());
        EXPECT_EQ(GetFocus(), preview_list(dialog));
        tab_walk.assign(4, nullptr);
        press(VK_TAB);
      },
      [&](HWND) {
        tab_walk[0] = GetFocus();
        press(VK_TAB);
      },
      [&](HWND) {
        tab_walk[1] = GetFocus();
        press(VK_TAB);
      },
      [&](HWND) {
        tab_walk[2] = GetFocus();
        press(VK_TAB);
      },
      [&](HWND) {
        tab_walk[3] = GetFocus();
        press(VK_TAB);
      },
      [&](HWND dialog) {
        EXPECT_EQ(tab_walk, (std::vector<HWND>{GetDlgItem(dialog, kPreviewPassedId), GetDlgItem(dialog, kPreviewClearId),
                                               GetDlgItem(dialog, IDOK), GetDlgItem(dialog, IDCANCEL)}));
        EXPECT_EQ(GetFocus(), preview_list(dialog)) << "Tab from 取消 goes round to the list";
        press(VK_SPACE);  // the first row, in focus from the start
      },
      [&](HWND dialog) {
        EXPECT_EQ(shown_rows(dialog), wide_lines({
            "[ ] |  | 张三 | 110101198003072514 | 13800138000 | 号码已规范：138-0013-8000 → 13800138000",
            "[x] | 第二组 | 阿依古丽·买买提 | 440304199001011233 | 13900139000 | ",
            "[x] | 第三组 | 𠮷田 | 11010519491231002X | 13700137000 | 与下一行合并；将替换：旧名字",
        }));
        EXPECT_EQ(clear_tick(dialog), w("同时清空第四组到第二十五组 [ ]"));
        SendMessageW(GetDlgItem(dialog, kPreviewClearId), BM_CLICK, 0, 0);
        SetFocus(preview_list(dialog));
        press(VK_RETURN);
      },
  });
  choice = window_->preview_people(sample_preview());
  EXPECT_TRUE(driver.seen());
  ASSERT_TRUE(choice.has_value()) << "Enter did not fill";
  EXPECT_EQ(choice->ticked, (std::vector<bool>{false, true, true}));
  EXPECT_TRUE(choice->clear_later);
  EXPECT_TRUE(IsWindowEnabled(main()));
}

// Every way out but 填入 leaves every box as it was; Enter fills from the
// group the paste went into, and nothing else.
TEST_F(Win32WindowTest, APasteOfPeopleFillsOnlyThroughThePreviewsEnter) {
  show();
  struct Ending {
    const char* what;
    std::function<void(HWND)> act;
    bool fills;
  };
  const Ending endings[] = {
      {"Esc", [](HWND) { press(VK_ESCAPE); }, false},
      {"取消", [](HWND dialog) { SendMessageW(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0); }, false},
      {"the close box", [](HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }, false},
      {"Enter", [](HWND) { press(VK_RETURN); }, true},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.what);
    for (int n = 1; n <= kGroupCount; ++n)
      for (std::string_view key : kFieldKeys) write(edit_box_name(n, key), "");
    write("编辑框3_姓名", "旧名字");
    write("编辑框10_手机号", "13000000000");
    std::vector<std::wstring> before;
    for (int n = 1; n <= kGroupCount; ++n)
      for (std::string_view key : kFieldKeys) before.push_back(text(edit_box_name(n, key)));
    std::vector<std::wstring> messages;
    set_message_box_answerer([&](const std::wstring& message, const std::wstring&) { messages.push_back(message); });
    put_on_clipboard(w(kThreePeople));
    PreviewDriver driver({ending.act});
    SendMessageW(control("编辑框2_姓名"), WM_PASTE, 0, 0);
    EXPECT_TRUE(driver.seen());
    EXPECT_TRUE(messages.empty()) << "a message box came after the dialog";
    std::vector<std::wstring> after, want = before;
    for (int n = 1; n <= kGroupCount; ++n)
      for (std::string_view key : kFieldKeys) after.push_back(text(edit_box_name(n, key)));
    if (ending.fills)
      for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t f = 0; f < 3; ++f) want[(row + 1) * 3 + f] = w(kThreeRows[row][f]);
    EXPECT_EQ(after, want);
  }
  // A single cell with its line break pastes into the box as text: no dialog.
  put_on_clipboard(w("王五\r\n"));
  write("编辑框2_姓名", "张三");
  SendMessageW(control("编辑框2_姓名"), EM_SETSEL, 2, 2);
  PreviewDriver none({});
  SendMessageW(control("编辑框2_姓名"), WM_PASTE, 0, 0);
  EXPECT_FALSE(none.seen());
  EXPECT_EQ(text("编辑框2_姓名"), w("张三王五"));
}

// Space in the list unticks a row with the real keys; the later people move
// up, and the clear tick empties what follows them.
TEST_F(Win32WindowTest, AnUntickedRowIsLeftOutAndTheClearTickEmptiesTheLaterGroups) {
  show();
  write("编辑框3_姓名", "旧名字");
  write("编辑框10_身份证", "110101199003070022");
  put_on_clipboard(w(kThreePeople));
  PreviewDriver driver({
      [](HWND) { press(VK_DOWN); },
      [](HWND) { press(VK_SPACE); },
      [](HWND dialog) {
        EXPECT_TRUE(starts_with(shown_rows(dialog)[1], w("[ ] |  | 阿依古丽")));
        EXPECT_EQ(clear_tick(dialog), w("同时清空第四组到第二十五组 [ ]"));
        press(VK_TAB);
      },
      [](HWND dialog) {
        // No line was passed over: the Tab goes from the list to the clear tick.
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kPreviewClearId));
        press(VK_SPACE);
      },
      [](HWND dialog) {
        EXPECT_EQ(clear_tick(dialog), w("同时清空第四组到第二十五组 [x]"));
        press(VK_RETURN);  // on the clear tick: the default button still takes it
      },
  });
  SendMessageW(control("编辑框2_姓名"), WM_PASTE, 0, 0);
  EXPECT_EQ(text("编辑框2_姓名"), w(kThreeRows[0][0]));
  EXPECT_EQ(text("编辑框3_姓名"), w(kThreeRows[2][0]));
  EXPECT_EQ(text("编辑框3_身份证"), w(kThreeRows[2][1]));
  for (int n = 4; n <= kGroupCount; ++n)
    for (std::string_view key : kFieldKeys) EXPECT_EQ(text(edit_box_name(n, key)), L"") << edit_box_name(n, key);
}

TEST_F(Win32WindowTest, RowsBeyondTheTwentyFifthGroupAreGreyedAndNeverFilled) {
  show();
  std::string pasted;
  for (int n = 1; n <= 6; ++n) {
    const auto p = person(n);
    pasted += p[0] + "\t" + p[1] + "\t" + p[2] + "\r\n";
  }
  write("编辑框21_姓名", "留着");
  put_on_clipboard(w(pasted));
  PreviewDriver driver({
      [](HWND dialog) {
        const auto rows = shown_rows(dialog);
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_TRUE(starts_with(rows[3], w("[x] | 第二十五组 | 人员四"))) << wide_to_utf8(rows[3]);
        EXPECT_EQ(rows[4], w("[x] |  | 人员五 | " + person(5)[1] + " | " + person(5)[2] + " | 超出第二十五组"));
        for (int row = 0; row < 6; ++row) EXPECT_EQ(greyed(dialog, row), row >= 4) << "row " << row;
        press(VK_SPACE);  // the first row out: the fifth moves into 第二十五组
      },
      [](HWND dialog) {
        const auto rows = shown_rows(dialog);
        EXPECT_EQ(rows[4], w("[x] | 第二十五组 | 人员五 | " + person(5)[1] + " | " + person(5)[2] + " | "));
        EXPECT_TRUE(starts_with(rows[5], w("[x] |  | 人员六"))) << wide_to_utf8(rows[5]);
        EXPECT_EQ(rows[5].substr(rows[5].size() - 7), w("超出第二十五组"));
        for (int row = 0; row < 6; ++row) EXPECT_EQ(greyed(dialog, row), row == 5) << "row " << row;
        press(VK_RETURN);
      },
  });
  SendMessageW(control("编辑框22_姓名"), WM_PASTE, 0, 0);
  EXPECT_EQ(text("编辑框21_姓名"), w("留着"));
  for (int n = 22; n <= 25; ++n) {
    const auto p = person(n - 20);
    EXPECT_EQ(text(edit_box_name(n, "姓名")), w(p[0]));
    EXPECT_EQ(text(edit_box_name(n, "身份证")), w(p[1]));
    EXPECT_EQ(text(edit_box_name(n, "手机号")), w(p[2]));
  }
  for (int n = 1; n <= 20; ++n) EXPECT_EQ(text(edit_box_name(n, "姓名")), L"") << n;
}

// Sized for 25 rows and whole numbers, captions whole, on the work area, at
// the main window's DPI (Wine gives one monitor one scale: the DPI change is
// sent to the main window, as Windows does when it moves to another monitor).
TEST_F(Win32WindowTest, ThePreviewShowsTwentyFiveRowsOfWholeNumbersAtEveryDpi) {
  show();
  PeoplePreview preview;
  preview.first_group = 1;
  for (int n = 1; n <= 28; ++n) {
    const auto p = person(n);
    preview.people.push_back({u(p[0].c_str()), u(p[1].c_str()), u(p[2].c_str()), {}});
  }
  preview.people[3].notes = {u("身份证号已被表格程序改成数字，请把身份证列设为文本后重新复制"), u("没有手机号")};
  preview.people[5].notes = {u("号码已规范：138-0013-8000 → 13800138000")};
  // Moves into 第二十五组 once the first row is unticked: "将替换：…" joins its note.
  preview.people[25].notes = {u("号码已规范：139-0000-0026 → 13900000026")};
  preview.groups_now.assign(kGroupCount, Text());
  // A long name: room kept for it beside every note would push the list past
  // the screen at 144 DPI, though no row the ticks give carries both.
  preview.groups_now[24] = u("热合曼·阿不都克力木·买买提艾力");  // past the block once a row is unticked
  for (int n = 1; n <= 6; ++n) preview.passed_lines.push_back(u(("第" + std::to_string(n) + "行：空行").c_str()));
  for (const UINT dpi : {96u, 120u, 144u}) {
    RECT suggested;
    GetWindowRect(main(), &suggested);
    SendMessageW(main(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    pump(main());
    // Every note the rows show now is whole in its column, and the list,
    // with room on the screen for them, has no sideways scroll bar.
    const auto notes_whole = [](HWND dialog) {
      HWND list = preview_list(dialog);
      const int column = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 4, 0));
      for (const std::wstring& row : shown_rows(dialog)) {
        const std::wstring note = row.substr(row.rfind(L" | ") + 3);
        const int need =
            static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(note.c_str())));
        EXPECT_GE(column, need + 12) << "a note is cut: " << wide_to_utf8(note);
      }
      EXPECT_EQ(GetWindowLongW(list, GWL_STYLE) & WS_HSCROLL, 0) << "the list scrolls sideways";
      SCROLLINFO bar{};
      bar.cbSize = sizeof bar;
      bar.fMask = SIF_RANGE | SIF_PAGE;
      if (GetScrollInfo(list, SB_HORZ, &bar)) {
        EXPECT_GE(static_cast<int>(bar.nPage), bar.nMax - bar.nMin + 1) << "the list scrolls sideways";
      }
    };
    const auto check = [&](HWND dialog, UINT at) {
      SCOPED_TRACE(at);
      const auto scaled = [at](int pixels) { return MulDiv(pixels, static_cast<int>(at), 96); };
      HWND list = preview_list(dialog);
      // Every person in view: the work area has room for all 28.
      EXPECT_GE(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0), 28);
      LOGFONTW font{};
      GetObjectW(reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)), sizeof font, &font);
      EXPECT_EQ(font.lfHeight, -scaled(12)) << "not the main window's font at this DPI";
      const auto string_width = [list](const std::wstring& s) {
        return static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(s.c_str())));
      };
      const auto column = [list](int c) { return static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, c, 0)); };
      // The list keeps about 6 px either side of a text (Wine 12 in all).
      for (const PreviewPerson& p : preview.people) {
        EXPECT_GE(column(1), string_width(text_to_wide(p.name)) + 12);
        EXPECT_GE(column(2), string_width(text_to_wide(p.id)) + 12) << "an ID card number is cut";
        EXPECT_GE(column(3), string_width(text_to_wide(p.phone)) + 12);
      }
      EXPECT_GE(column(0), string_width(w("第二十五组")) + 16 + 12) << "the tick and 第二十五组 do not fit";
      notes_whole(dialog);
      // No duplicates' tick to show, and room for every row: no blank band
      // between the lines passed over and the buttons.
      if (!IsWindowVisible(GetDlgItem(dialog, kPreviewDuplicatesId))) {
        RECT passed, ok;
        GetWindowRect(GetDlgItem(dialog, kPreviewPassedId), &passed);
        GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
        EXPECT_LE(ok.top - passed.bottom, scaled(14)) << "a blank band above the buttons";
      }
      RECT list_rect;
      GetClientRect(list, &list_rect);
      int columns = 0;
      for (int c = 0; c < 5; ++c) columns += column(c);
      EXPECT_LE(columns, list_rect.right) << "the list scrolls sideways";
      for (int id : {IDOK, IDCANCEL, kPreviewSummaryId, kPreviewPassedLabelId}) {
        HWND c = GetDlgItem(dialog, id);
        RECT r;
        GetClientRect(c, &r);
        const SIZE need = caption_extent(c, window_text(c));
        EXPECT_LE(need.cx, r.right) << id;
        EXPECT_LE(need.cy, r.bottom) << id;
      }
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor);
      RECT outer;
      GetWindowRect(dialog, &outer);
      EXPECT_GE(outer.left, monitor.rcWork.left);
      EXPECT_GE(outer.top, monitor.rcWork.top);
      EXPECT_LE(outer.right, monitor.rcWork.right);
      EXPECT_LE(outer.bottom, monitor.rcWork.bottom);
      std::printf("at %u DPI: the dialog %ld x %ld px, %d rows in view, ID column %d px\n", at,
                  outer.right - outer.left, outer.bottom - outer.top,
                  static_cast<int>(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0)), column(2));
    };
    PreviewDriver driver({[&](HWND dialog) {
      check(dialog, dpi);
      if (dpi == 96) {
        // Moved to a monitor at 144 DPI, the dialog is drawn anew at that scale.
        RECT now;
        GetWindowRect(dialog, &now);
        SendMessageW(dialog, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&now));
        check(dialog, 144);
      }
      // Four rows unticked leave 第二十五组, which holds someone, after the
      // block: the clear tick appears, and the list keeps its rows in view.
      HWND list = preview_list(dialog);
      const auto before = SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0);
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kPreviewClearId)));
      LVITEMW off{};
      off.stateMask = LVIS_STATEIMAGEMASK;
      off.state = INDEXTOSTATEIMAGEMASK(1);
      for (WPARAM row = 0; row < 4; ++row) {
        SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&off));
        SCOPED_TRACE(row);
        notes_whole(dialog);  // the first brings "将替换：…" to the 26th person's note
      }
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, kPreviewClearId)));
      const auto after = SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0);
      std::printf("rows in view: %d before the clear tick, %d after\n", static_cast<int>(before), static_cast<int>(after));
      EXPECT_EQ(after, before);
      press(VK_ESCAPE);
    }});
    EXPECT_FALSE(window_->preview_people(preview).has_value());
    EXPECT_TRUE(driver.seen());
  }
}

// A person the reader is unsure of starts unticked; Space on the first row,
// where the focus sits when the dialog opens, turns its tick once.
TEST_F(Win32WindowTest, AnUnsureRowStartsUntickedAndSpaceTogglesOnce) {
  show();
  PeoplePreview preview;
  preview.people = {{u("张三"), u("110101198003072514"), u("13800138000"), {}},
                    {u("李四"), {}, {}, {u("没有身份证号"), u("没有手机号")}, false}};
  preview.groups_now.assign(kGroupCount, Text());
  PreviewDriver driver({
      [](HWND dialog) {
        const auto rows = shown_rows(dialog);
        EXPECT_TRUE(starts_with(rows[0], w("[x] | 第一组 | 张三"))) << wide_to_utf8(rows[0]);
        EXPECT_EQ(rows[1], w("[ ] |  | 李四 |  |  | 没有身份证号；没有手机号"));
        EXPECT_EQ(GetFocus(), preview_list(dialog));
        press(VK_SPACE);
      },
      [](HWND dialog) {
        EXPECT_TRUE(starts_with(shown_rows(dialog)[0], w("[ ] |  | 张三"))) << wide_to_utf8(shown_rows(dialog)[0]);
        press(VK_DOWN);
      },
      [](HWND) { press(VK_SPACE); },
      [](HWND dialog) {
        EXPECT_TRUE(starts_with(shown_rows(dialog)[1], w("[x] | 第一组 | 李四"))) << wide_to_utf8(shown_rows(dialog)[1]);
        press(VK_RETURN);
      },
  });
  const std::optional<PreviewChoice> choice = window_->preview_people(preview);
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->ticked, (std::vector<bool>{false, true}));
}

// Ten people pasted, then the same ten again with the third unticked: 人员十
// moves up to 第九组, and the tick that empties 第十组 names it and starts
// on; turned off, 第十组 keeps its 人员十.
TEST_F(Win32WindowTest, AGroupOutsideTheBlockHoldingAPersonOfThePasteIsNamedAndEmptied) {
  show();
  std::string ten;
  for (int n = 1; n <= 10; ++n) {
    const auto p = person(n);
    ten += p[0] + "\t" + p[1] + "\t" + p[2] + "\r\n";
  }
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    for (int g = 1; g <= kGroupCount; ++g)
      for (std::string_view key : kFieldKeys) write(edit_box_name(g, key), "");
    put_on_clipboard(w(ten));
    {
      PreviewDriver first({[](HWND dialog) {
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kPreviewDuplicatesId)));
        press(VK_RETURN);
      }});
      SendMessageW(control("编辑框1_姓名"), WM_PASTE, 0, 0);
    }
    PreviewDriver second({
        [](HWND) { press(VK_DOWN); },
        [](HWND) { press(VK_DOWN); },
        [](HWND) { press(VK_SPACE); },
        [keep](HWND dialog) {
          HWND tick = GetDlgItem(dialog, kPreviewDuplicatesId);
          EXPECT_TRUE(IsWindowVisible(tick));
          EXPECT_EQ(window_text(tick), w("同时清空第十组（人员十，本次填入第九组）"));
          EXPECT_EQ(SendMessageW(tick, BM_GETCHECK, 0, 0), BST_CHECKED);
          RECT r;
          GetClientRect(tick, &r);
          EXPECT_LE(caption_extent(tick, window_text(tick)).cx + GetSystemMetrics(SM_CXMENUCHECK), r.right);
          // The list gave the tick its row and still shows every person.
          EXPECT_GE(SendMessageW(preview_list(dialog), LVM_GETCOUNTPERPAGE, 0, 0), 10);
          RECT list, tick_rect;
          GetWindowRect(preview_list(dialog), &list);
          GetWindowRect(tick, &tick_rect);
          EXPECT_LE(list.bottom, tick_rect.top) << "the list runs over the tick";
          RECT ok;
          GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
          EXPECT_LE(tick_rect.bottom, ok.top) << "the tick runs over the buttons";
          if (keep) SendMessageW(tick, BM_CLICK, 0, 0);
          PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        },
    });
    SendMessageW(control("编辑框1_姓名"), WM_PASTE, 0, 0);
    EXPECT_EQ(text("编辑框9_姓名"), w("人员十"));
    EXPECT_EQ(text("编辑框10_姓名"), keep ? w("人员十") : L"");
    EXPECT_EQ(text("编辑框10_身份证"), keep ? w(person(10)[1]) : L"");
  }
}

// The same person in two groups, typed or loaded, is marked in both with
// the other group named; the mark goes with the duplicate.
TEST_F(Win32WindowTest, TheSamePersonInTwoGroupsIsMarkedTypedOrLoaded) {
  const auto tip = [&](std::string_view name) { return win32_marks::tip_of(control(name)); };
  write("编辑框9_身份证", "110101198003072514");
  type("编辑框10_身份证", "110101198003072514");
  EXPECT_EQ(tip("编辑框9_身份证"), w("与第十组重复"));
  EXPECT_EQ(tip("编辑框10_身份证"), w("与第九组重复"));
  SendMessageW(control("编辑框10_身份证"), WM_CHAR, VK_BACK, 0);
  EXPECT_EQ(tip("编辑框9_身份证"), L"");

  test_support::TempDir dir;
  const std::string file = dir.path() + "/records.ini";
  std::ofstream(file, std::ios::binary) << window_cases::kDuplicateRecords;
  load_records(*window_, RecordFilePlace(file));
  EXPECT_EQ(tip("编辑框3_身份证"), w("与第七组重复"));
  EXPECT_EQ(tip("编辑框7_身份证"), w("与第三组重复"));
  EXPECT_EQ(tip("编辑框10_身份证"), L"");
}

// 全部恢复 on 配置: after Yes every copy button is usable again and the
// paste keys' mark is back on the first person; No keeps the record of who
// is done. A tab stop with its name for a screen reader.
TEST_F(Win32WindowTest, RestoreAllAsksThenRestoresEveryGroupAndTheMarkGoesBackToTheFirst) {
  show();
  for (int n = 1; n <= 4; ++n) write(edit_box_name(n, "姓名"), "人员" + chinese_numeral(n));
  for (int n = 1; n <= 3; ++n)
    for (std::string_view key : kFieldKeys) click(copy_button_name(n, key));
  click(copy_button_name(24, "手机号"));
  EXPECT_TRUE(starts_with(text(group_box_name(4)), w("▶"))) << wide_to_utf8(text(group_box_name(4)));
  const std::vector<bool> done = copy_buttons();
  HWND all = control("按钮_全部恢复");
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(window_text(all), w("全部恢复"));
  EXPECT_NE(GetWindowLongPtrW(all, GWL_STYLE) & WS_TABSTOP, 0);

  std::vector<std::wstring> asked;
  bool answer = false;
  set_question_answerer([&](const std::wstring& text, const std::wstring& caption) {
    asked.push_back(caption + L"|" + text);
    return answer;
  });
  click("按钮_全部恢复");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(starts_with(asked[0], w("全部恢复|")));
  EXPECT_EQ(copy_buttons(), done);
  answer = true;
  click("按钮_全部恢复");
  set_question_answerer(nullptr);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(copy_buttons(), std::vector<bool>(kGroupCount * 3, true));
  EXPECT_TRUE(starts_with(text(group_box_name(1)), w("▶")));
  EXPECT_FALSE(starts_with(text(group_box_name(4)), w("▶")));
}

// WM_DROPFILES as the shell sends it: a real file, dropped on group 4.
TEST_F(Win32WindowTest, AFileDroppedOnAGroupFillsFromThatGroup) {
  show();
  test_support::TempDir dir;
  const std::wstring file = w(dir.path()) + L"\\people.csv";
  {
    std::ofstream out(std::filesystem::path(file), std::ios::binary);
    out << "\xEF\xBB\xBF" << kThreePeople;
  }
  RECT box{};
  GetWindowRect(control("分组框4"), &box);
  POINT at{box.left + 5, box.top + 5};
  ScreenToClient(main(), &at);
  const std::size_t bytes = sizeof(DROPFILES) + (file.size() + 2) * sizeof(wchar_t);
  HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  auto* header = static_cast<DROPFILES*>(GlobalLock(drop));
  header->pFiles = sizeof(DROPFILES);
  header->pt = at;
  header->fWide = TRUE;
  CopyMemory(reinterpret_cast<char*>(header) + sizeof(DROPFILES), file.c_str(), file.size() * sizeof(wchar_t));
  GlobalUnlock(drop);
  std::vector<std::wstring> messages;
  set_message_box_answerer([&](const std::wstring& text, const std::wstring&) { messages.push_back(text); });
  PreviewDriver driver({[](HWND dialog) {
    EXPECT_TRUE(starts_with(shown_rows(dialog)[0], w("[x] | 第四组 | 张三")));
    press(VK_RETURN);
  }});
  SendMessageW(main(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);  // the window frees it
  EXPECT_TRUE(driver.seen());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(text("编辑框3_姓名"), L"");
  EXPECT_EQ(text("编辑框4_姓名"), w("张三"));
  EXPECT_EQ(text("编辑框6_手机号"), L"13700137000");
}

TEST_F(Win32WindowTest, AMistypedNumberIsMarkedWhileItStandsAndStillCopies) {
  // The mark as the user meets it: the background the box is painted with,
  // and the tooltip's text.
  auto mark = [&](std::string_view name) {
    HWND edit = control(name);
    HDC dc = GetDC(edit);
    SendMessageW(GetParent(edit), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit));
    const COLORREF background = GetBkColor(dc);
    ReleaseDC(edit, dc);
    const std::wstring tip = win32_marks::tip_of(edit);
    const Rgb m = kMarkedBackground;
    EXPECT_EQ(background, tip.empty() ? RGB(255, 255, 255) : RGB(m.r, m.g, m.b)) << name;
    return tip;
  };

  type("编辑框2_身份证", "11010519491231002");
  EXPECT_EQ(mark("编辑框2_身份证"), w("身份证号应为 18 位"));
  type("编辑框2_身份证", "x");
  EXPECT_EQ(mark("编辑框2_身份证"), w("身份证号末位应为大写 X"));
  // The mark never stands in the way of a copy, nor changes the text.
  click("按钮2_身份证");
  EXPECT_EQ(clipboard(), L"11010519491231002x");
  EXPECT_FALSE(IsWindowEnabled(control("按钮2_身份证")));
  SendMessageW(control("编辑框2_身份证"), WM_CHAR, VK_BACK, 0);
  type("编辑框2_身份证", "X");
  EXPECT_EQ(mark("编辑框2_身份证"), L"");
  EXPECT_EQ(text("编辑框2_身份证"), L"11010519491231002X");

  // Pasted, with a blank from the page it came from; the limit keeps the blank.
  put_on_clipboard(L" 13800138000");
  SendMessageW(control("编辑框2_手机号"), WM_PASTE, 0, 0);
  EXPECT_EQ(text("编辑框2_手机号"), L" 1380013800");
  EXPECT_EQ(mark("编辑框2_手机号"), w("开头或末尾有空格"));

  // The phone fill: the source and every target follow their new text.
  write("编辑框_全部手机号", "1380013800");
  EXPECT_EQ(mark("编辑框_全部手机号"), w("手机号应为 11 位数字"));
  click("按钮_全部页设置");
  for (int n = 1; n <= kGroupCount; ++n)
    EXPECT_EQ(mark(edit_box_name(n, "手机号")), w("手机号应为 11 位数字")) << n;
  write("编辑框_全部手机号", "13800138000");
  click("按钮_全部页设置");
  for (int n = 1; n <= kGroupCount; ++n) EXPECT_EQ(mark(edit_box_name(n, "手机号")), L"") << n;

  // 读取配置: what the file holds is marked as it is loaded, and a box the
  // load empties loses its mark.
  write("编辑框5_姓名", " 王五");
  EXPECT_EQ(mark("编辑框5_姓名"), w("开头或末尾有空格"));
  test_support::TempDir dir;
  const std::string file = dir.path() + "/records.ini";
  std::ofstream(file, std::ios::binary) << window_cases::kOldIdRecords;
  load_records(*window_, RecordFilePlace(file));
  EXPECT_EQ(text("编辑框3_身份证"), L"110105491231002");
  EXPECT_EQ(mark("编辑框3_身份证"), w("这是 15 位的旧身份证号，应换成 18 位"));
  EXPECT_EQ(mark("编辑框5_姓名"), L"");
  EXPECT_EQ(mark("编辑框2_身份证"), L"");
}

TEST_F(Win32WindowTest, EscClosesTheWindowFromAnEditBox) {
  show();
  const HWND m = main();
  SetFocus(control("编辑框1_身份证"));
  type("编辑框1_身份证", "1101");
  PostMessageW(control("编辑框1_身份证"), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_TRUE(pump_until(m, [&] { return window_->handle() == nullptr; }));
  EXPECT_FALSE(IsWindow(m));
}

TEST_F(Win32WindowTest, OnTopFollowsTheCheckBoxAndTheWindowStaysWhereItWas) {
  show();
  RECT before;
  GetWindowRect(main(), &before);
  for (bool on : {true, false, true}) {
    click("选择框_窗口置顶");
    EXPECT_EQ(window_->check_box_ticked("选择框_窗口置顶"), on);
    EXPECT_EQ((GetWindowLongW(main(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, on);
    RECT now;
    GetWindowRect(main(), &now);
    EXPECT_TRUE(EqualRect(&before, &now));
    EXPECT_TRUE(IsWindowVisible(main()));
  }
  // Setting the state is not a click: no handler runs.
  window_->set_check_box_ticked("选择框_窗口置顶", false);
  EXPECT_TRUE(GetWindowLongW(main(), GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(Win32WindowTest, TimerStatusBarAndPostedTasks) {
  Win32MainWindow fresh(main_window_events());
  ASSERT_TRUE(fresh.create());
  EXPECT_EQ(fresh.timer_period("时钟"), 900);
  fresh.set_timer_period("时钟", 0);
  EXPECT_EQ(fresh.timer_period("时钟"), 0);

  // The status bar's first pane answers WM_GETTEXT, also across processes.
  window_->set_status_text(utf8_to_text("     当前北京时间为：2024年1月1日𠮷"));
  EXPECT_EQ(window_text(control("状态条")), L"     当前北京时间为：2024年1月1日𠮷");
  // Its tooltip, set, changed and taken away.
  for (const char* tip : {"正在校准，误差暂不超过 ±0.35 秒", "误差不超过 ±0.02 秒", ""}) {
    window_->set_status_tip(utf8_to_text(tip));
    EXPECT_EQ(win32_marks::tip_of(control("状态条")), w(tip));
  }

  // A task posted from another thread runs later, on this thread.
  const DWORD gui_thread = GetCurrentThreadId();
  DWORD ran_on = 0;
  std::thread([&] {
    window_->post_task([&](Window& target) {
      ran_on = GetCurrentThreadId();
      target.set_status_text("posted");
    });
  }).join();
  EXPECT_EQ(ran_on, 0u);
  EXPECT_TRUE(pump_until(main(), [&] { return ran_on != 0; }));
  EXPECT_EQ(ran_on, gui_thread);
  EXPECT_EQ(window_text(control("状态条")), L"posted");

  // After the window is gone, a posted task is dropped.
  DestroyWindow(main());
  bool ran = false;
  std::thread([&] { window_->post_task([&](Window&) { ran = true; }); }).join();
  pump(nullptr);
  EXPECT_FALSE(ran);
}

TEST_F(Win32WindowTest, AtOneAndAHalfTimesTheDpiEverythingScalesAndNoCaptionIsCut) {
  RECT suggested;
  GetWindowRect(main(), &suggested);
  SendMessageW(main(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  ASSERT_EQ(window_->dpi(), 144u);
  const RECT edit = place_in_parent(control("编辑框1_身份证"));
  EXPECT_EQ(edit.left, 105);
  EXPECT_EQ(edit.top, 75);
  EXPECT_EQ(edit.right - edit.left, 195);
  RECT client;
  GetClientRect(main(), &client);
  EXPECT_EQ(client.right, MulDiv(main_window_layout().client_width, 144, 96));
  EXPECT_EQ(client.bottom, MulDiv(main_window_layout().client_height, 144, 96));
  for (const ControlDef& c : main_window_layout().controls) {
    if ((c.kind != ControlKind::label && c.kind != ControlKind::transparent_label && c.kind != ControlKind::button) ||
        c.caption.find('\n') != std::string::npos)
      continue;
    HWND hwnd = control(c.name);
    const SIZE need = caption_extent(hwnd, w(c.caption));
    RECT r;
    GetClientRect(hwnd, &r);
    EXPECT_LE(need.cx, r.right) << c.name;
    EXPECT_LE(need.cy, r.bottom) << c.name;
  }
  // Wine cannot give one monitor another scale than the primary: the check
  // boxes are measured through the function the layout uses, at 144 DPI.
  const int box = system_metric_for_dpi(SM_CXMENUCHECK, 144);
  EXPECT_GE(box, MulDiv(system_metric_for_dpi(SM_CXMENUCHECK, 96), 144, 96) - 1)
      << "the check mark measured at another scale than the window's";
  for (const ControlDef& c : main_window_layout().controls) {
    if (c.kind != ControlKind::check_box) continue;
    HWND hwnd = control(c.name);
    const SIZE need = caption_extent(hwnd, w(c.caption));
    RECT r;
    GetClientRect(hwnd, &r);
    EXPECT_LE(need.cx + box + MulDiv(6, 144, 96), r.right) << c.name;
  }
}

// Every group's ID card and phone box shows its whole number at 96, 120 and
// 144 DPI: the first character begins and the last one ends inside the box's
// formatting rectangle, in the largest face that lets it, never too small to
// read. The other boxes keep the normal font.
TEST_F(Win32WindowTest, IdCardAndPhoneBoxesShowEveryDigitAtEveryDpi) {
  for (int n = 1; n <= kGroupCount; ++n) {
    write(edit_box_name(n, "身份证"), window_cases::kWholeIdCardNumber);
    write(edit_box_name(n, "手机号"), window_cases::kWholePhoneNumber);
  }
  for (const UINT dpi : {96u, 120u, 144u}) {
    RECT suggested;
    GetWindowRect(main(), &suggested);
    SendMessageW(main(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    pump(main());
    for (int n = 1; n <= kGroupCount; ++n) {
      for (std::string_view key : {std::string_view("身份证"), std::string_view("手机号")}) {
        const std::string name = edit_box_name(n, key);
        HWND e = control(name);
        const std::wstring number = window_text(e);
        // After typing the cursor stands after the last character.
        SendMessageW(e, EM_SETSEL, number.size(), number.size());
        RECT room{};
        SendMessageW(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
        const LRESULT first = SendMessageW(e, EM_POSFROMCHAR, 0, 0);
        const LRESULT last = SendMessageW(e, EM_POSFROMCHAR, number.size() - 1, 0);
        const int last_width = caption_extent(e, number.substr(number.size() - 1)).cx;
        const int first_x = static_cast<short>(LOWORD(first)), last_x = static_cast<short>(LOWORD(last));
        EXPECT_GE(first_x, room.left) << name << " at " << dpi << " DPI: the first character is cut";
        EXPECT_LE(last_x + last_width, room.right) << name << " at " << dpi << " DPI: the last character is cut";
        // The face is the largest that fits the widest number (the caret's
        // pixel after it counts, or the box scrolls), and never below three
        // quarters of the normal size: 9 px at 96 DPI, scaled.
        LOGFONTW face{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(e, WM_GETFONT, 0, 0)), sizeof face, &face);
        const int pixels = -face.lfHeight, normal = MulDiv(12, static_cast<int>(dpi), 96);
        EXPECT_GE(pixels, MulDiv(9, static_cast<int>(dpi), 96)) << name << " at " << dpi << " DPI: too small to read";
        EXPECT_LE(pixels, normal) << name << " at " << dpi << " DPI";
        if (pixels < normal) {
          face.lfHeight = -(pixels + 1);
          HFONT larger = CreateFontIndirectW(&face);
          HDC dc = GetDC(e);
          HGDIOBJ old = SelectObject(dc, larger);
          const std::wstring widest = w(kWidestIdCardNumber);
          SIZE need{0, 0};
          GetTextExtentPoint32W(dc, widest.c_str(), static_cast<int>(widest.size()), &need);
          SelectObject(dc, old);
          ReleaseDC(e, dc);
          DeleteObject(larger);
          EXPECT_GT(need.cx + 1, room.right - room.left)
              << name << " at " << dpi << " DPI: " << pixels + 1 << " px would fit as well";
        }
        if (n == 1)
          std::printf("%s at %u DPI: %ld px of text in %ld px of room, font %d px\n", name.c_str(), dpi,
                      caption_extent(e, number).cx, room.right - room.left, pixels);
      }
      LOGFONTW font{};
      GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control(edit_box_name(n, "姓名")), WM_GETFONT, 0, 0)),
                 sizeof font, &font);
      EXPECT_EQ(font.lfHeight, -MulDiv(12, static_cast<int>(dpi), 96)) << "the name box's font changed";
    }
  }
}

// At a DPI where the window would not fit the stage's 1600 x 1200 screen, it
// is drawn just small enough to fit and stays inside the work area; at 96
// DPI nothing changes. (Wine gives one monitor one scale, so the screen of
// the stage stands in for a smaller one at 144 DPI.)
TEST_F(Win32WindowTest, TheWholeWindowStaysInsideTheWorkArea) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(main(), MONITOR_DEFAULTTOPRIMARY), &monitor));
  const RECT work = monitor.rcWork;
  RECT suggested;
  GetWindowRect(main(), &suggested);
  OffsetRect(&suggested, 0, (work.bottom - suggested.bottom) - 10);  // near the bottom, as a user may have left it
  SendMessageW(main(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  pump(main());
  RECT outer, client;
  GetWindowRect(main(), &outer);
  GetClientRect(main(), &client);
  std::printf("at 192 DPI: the window %ld px high in a work area %ld px high (%d px at full size)\n",
              outer.bottom - outer.top, work.bottom - work.top, MulDiv(main_window_layout().client_height, 192, 96));
  EXPECT_GE(outer.top, work.top);
  EXPECT_LE(outer.bottom, work.bottom);
  EXPECT_GE(outer.left, work.left);
  EXPECT_LE(outer.right, work.right);
  EXPECT_LT(client.bottom, MulDiv(main_window_layout().client_height, 192, 96));
  // Just enough: no more than a few pixels are left over.
  EXPECT_GE(outer.bottom - outer.top, (work.bottom - work.top) - 4);
  // The status bar and the save buttons are inside the client area.
  for (const char* name : {"状态条", "按钮_保存配置", "按钮_读取配置"}) {
    RECT r;
    GetWindowRect(control(name), &r);
    EXPECT_LE(r.bottom, outer.bottom) << name;
  }

  GetWindowRect(main(), &suggested);
  SendMessageW(main(), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
  pump(main());
  GetClientRect(main(), &client);
  EXPECT_EQ(client.right, main_window_layout().client_width);
  EXPECT_EQ(client.bottom, main_window_layout().client_height);
}

TEST_F(Win32WindowTest, ANameTooLongForItsBoxShowsWholeInTheTooltipWithTheMarksReason) {
  const std::string long_name = window_cases::kLongName;
  write("编辑框1_姓名", long_name);
  pump(main());
  EXPECT_EQ(win32_marks::tip_of(control("编辑框1_姓名")), w(long_name));
  write("编辑框1_姓名", " " + long_name);
  pump(main());
  EXPECT_EQ(win32_marks::tip_of(control("编辑框1_姓名")), w(" " + long_name) + L"\r\n开头或末尾有空格");
  // A name that fits has no tip, a mark only its reason.
  write("编辑框1_姓名", "张三");
  pump(main());
  EXPECT_EQ(win32_marks::tip_of(control("编辑框1_姓名")), L"");
  write("编辑框1_姓名", "张三 ");
  pump(main());
  EXPECT_EQ(win32_marks::tip_of(control("编辑框1_姓名")), L"开头或末尾有空格");
}

TEST_F(Win32WindowTest, TabVisitsTheFirstPagesPeopleInOrder) {
  ShowWindow(main(), SW_SHOW);
  SetForegroundWindow(main());
  SetFocus(control("编辑框1_姓名"));
  auto press = [&](bool shift) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
    MSG msg{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    if (!handle_window_keys(main(), msg)) DispatchMessageW(&msg);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
  };
  std::vector<HWND> visited{GetFocus()};
  for (int i = 0; i < 14; ++i) {
    press(false);
    visited.push_back(GetFocus());
  }
  std::vector<HWND> people;
  for (int n = 1; n <= 5; ++n)
    for (std::string_view key : kFieldKeys) people.push_back(control(edit_box_name(n, key)));
  EXPECT_EQ(visited, people);
  press(false);
  EXPECT_EQ(GetFocus(), control("按钮1_恢复"));
  // Backwards from the first box: the strip.
  SetFocus(control("编辑框1_姓名"));
  press(true);
  EXPECT_EQ(GetFocus(), control("高级选择夹1"));
}

// What the screen shows of a window: its pixels, row by row, as 0x00RRGGBB.
std::vector<std::uint32_t> screen_pixels(HWND hwnd, RECT& r) {
  GetWindowRect(hwnd, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  std::copy_n(static_cast<const std::uint32_t*>(bits), pixels.size(), pixels.begin());
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// The program's own manifest in force while it lives, so that windows made
// meanwhile get the themed controls of the common controls 6, as the
// program does (this test program has no manifest of its own).
class ProgramManifest {
public:
  ProgramManifest() {
    const std::wstring manifest = w(LANQILU_MANIFEST);
    ACTCTXW def{};
    def.cbSize = sizeof def;
    def.lpSource = manifest.c_str();
    context_ = CreateActCtxW(&def);
    if (context_ != INVALID_HANDLE_VALUE && !ActivateActCtx(context_, &cookie_)) {
      ReleaseActCtx(context_);
      context_ = INVALID_HANDLE_VALUE;
    }
  }
  ~ProgramManifest() {
    if (context_ == INVALID_HANDLE_VALUE) return;
    DeactivateActCtx(0, cookie_);
    ReleaseActCtx(context_);
  }
  bool active() const { return context_ != INVALID_HANDLE_VALUE; }

private:
  HANDLE context_ = INVALID_HANDLE_VALUE;
  ULONG_PTR cookie_ = 0;
};

// The bounding box of the text's ink within area (in the pixels' own
// coordinates): the pixels darker than any frame or face, of which text is
// drawn. Empty when there are none.
RECT dark_ink(const std::vector<std::uint32_t>& pixels, long width, const RECT& area) {
  RECT ink{LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
  for (long y = area.top; y < area.bottom; ++y)
    for (long x = area.left; x < area.right; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y * width + x)];
      if (((p >> 16) & 0xFF) < 0x70 && ((p >> 8) & 0xFF) < 0x70 && (p & 0xFF) < 0x70) {
        ink.left = std::min(ink.left, x);
        ink.top = std::min(ink.top, y);
        ink.right = std::max(ink.right, x + 1);
        ink.bottom = std::max(ink.bottom, y + 1);
      }
    }
  if (ink.right < ink.left) ink = RECT{0, 0, 0, 0};
  return ink;
}

// The program's window made and shown in front with its clock stopped, as
// the looks tests read it from the screen; null when it could not be made.
HWND shown_in_front(Win32MainWindow& window) {
  if (!window.create()) return nullptr;
  window.set_timer_period("时钟", 0);
  HWND main = window.handle();
  ShowWindow(main, SW_SHOWNORMAL);
  SetForegroundWindow(main);
  pump(main);
  return main;
}

// The page captions are drawn whole and as large as the group titles, at 96,
// 120 and 144 DPI: the strip has the titles' face, and on the screen each
// caption's ink lies inside its tab, clear of its edges, as tall as the ink
// of the first group's title (第一页 and 第一组 share their tallest glyph).
TEST(Win32Looks, PageCaptionsAreWholeAndAsLargeAsTheGroupTitles) {
  ProgramManifest manifest;
  ASSERT_TRUE(manifest.active()) << "the program's manifest could not be put in force";
  Win32MainWindow window(main_window_events());
  HWND main = shown_in_front(window);
  ASSERT_NE(main, nullptr);
  HWND strip = window.control("高级选择夹1");
  HWND group = window.control(group_box_name(1));
  auto face_height = [](HWND hwnd) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)), sizeof font, &font);
    return std::abs(font.lfHeight);
  };
  for (const UINT dpi : {96u, 120u, 144u}) {
    RECT suggested;
    GetWindowRect(main, &suggested);
    SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump(main);
    EXPECT_GE(face_height(strip), face_height(group)) << dpi << " DPI: the captions' face is smaller than the titles'";
    RECT box;
    const std::vector<std::uint32_t> box_pixels = screen_pixels(group, box);
    // The title: above the group's first row and left of its first box.
    const RECT label = place_in_parent(window.control("标签1"));
    const RECT edit = place_in_parent(window.control(edit_box_name(1, "姓名")));
    const RECT title =
        dark_ink(box_pixels, box.right - box.left, RECT{0, 0, edit.left, std::min(label.top, edit.top)});
    ASSERT_GT(title.bottom, title.top) << dpi << " DPI: no group title drawn";
    RECT strip_rect;
    const std::vector<std::uint32_t> pixels = screen_pixels(strip, strip_rect);
    const long width = strip_rect.right - strip_rect.left;
    const int tabs = static_cast<int>(SendMessageW(strip, TCM_GETITEMCOUNT, 0, 0));
    for (int tab = 0; tab < tabs; ++tab) {
      SCOPED_TRACE(std::to_string(dpi) + " DPI, " + page_caption(tab));
      RECT item{};
      SendMessageW(strip, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&item));
      // The strip's client area is the window's, with no border.
      const RECT ink = dark_ink(pixels, width, item);
      ASSERT_GT(ink.bottom, ink.top) << "no caption drawn";
      EXPECT_GT(ink.left, item.left) << "the caption is cut or runs out of its tab";
      EXPECT_LT(ink.right, item.right) << "the caption is cut or runs out of its tab";
      EXPECT_GT(ink.top, item.top) << "the caption's top is cut";
      EXPECT_LT(ink.bottom, item.bottom) << "the caption's foot is cut";
      if (tab == 0) {
        std::printf("at %u DPI: 第一页 %ld x %ld px of ink in a tab %ld high; 第一组 %ld x %ld; faces %ld and %ld px\n",
                    dpi, ink.right - ink.left, ink.bottom - ink.top, item.bottom - item.top, title.right - title.left,
                    title.bottom - title.top, face_height(strip), face_height(group));
        EXPECT_GE(ink.bottom - ink.top, title.bottom - title.top) << "the captions are drawn smaller than the titles";
      }
    }
  }
}

// Every page's group boxes are painted as on 第一页, in the dialog face up to
// their edges, whichever pages were shown before: none of the panel's colour
// behind the groups of 第三页 to 第五页 shows inside a box, its frame and
// margins included. Read from the screen after each page is shown, with the
// program's manifest in force (themed group boxes).
TEST(Win32Looks, EveryPagesGroupFramesArePaintedAsOnPageOne) {
  ProgramManifest manifest;
  ASSERT_TRUE(manifest.active()) << "the program's manifest could not be put in force";
  {
    Win32MainWindow window(main_window_events());
    HWND main = shown_in_front(window);
    ASSERT_NE(main, nullptr);
    const Rgb panel = find_control(main_window_layout(), "画板3")->background.value();
    const std::uint32_t teal = (static_cast<std::uint32_t>(panel.r) << 16) | (panel.g << 8) | panel.b;
    HWND strip = window.control("高级选择夹1");
    auto show_page = [&](int page) {
      SendMessageW(strip, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
      NMHDR header{strip, static_cast<UINT_PTR>(GetDlgCtrlID(strip)), static_cast<UINT>(TCN_SELCHANGE)};
      SendMessageW(main, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
      RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      pump(main);
    };
    // 配置 first, then the pages of the groups, then 第一页 once more.
    for (int page : {5, 2, 3, 4, 0}) {
      show_page(page);
      if (page == 5) continue;
      for (int slot = 0; slot < kGroupsPerPage; ++slot) {
        const int n = page * kGroupsPerPage + slot + 1;
        HWND box = window.control(group_box_name(n));
        ASSERT_TRUE(IsWindowVisible(box)) << n;
        RECT r;
        const std::vector<std::uint32_t> pixels = screen_pixels(box, r);
        const auto found = std::find(pixels.begin(), pixels.end(), teal);
        const long at = static_cast<long>(found - pixels.begin()), width = r.right - r.left;
        EXPECT_EQ(found, pixels.end()) << "group " << n << " on page " << page + 1 << ": the panel's colour at ("
                                       << at % width << ", " << at / width << ") inside the box";
      }
    }
  }
  pump(nullptr);
}

TEST(Win32Start, GreetsFirstThenShowsPageOneCentredWithFocusInTheAllPagesPhoneBox) {
  Win32MainWindow window(main_window_events());
  int greetings = 0;
  bool shown_while_greeting = true;
  set_message_box_answerer([&](const std::wstring& text, const std::wstring& caption) {
    ++greetings;
    shown_while_greeting = window.handle() != nullptr && IsWindowVisible(window.handle());
    EXPECT_EQ(text, L"希望本软件能提高您预约纪念币的成功率，感谢您的使用。");
    EXPECT_EQ(caption, L"信息：");
  });
  window.start();
  set_message_box_answerer([](const std::wstring&, const std::wstring&) {});
  window.set_timer_period("时钟", 0);
  pump(window.handle());
  EXPECT_EQ(greetings, 1);
  EXPECT_FALSE(shown_while_greeting);
  EXPECT_TRUE(IsWindowVisible(window.handle()));
  EXPECT_TRUE(IsWindowVisible(window.control("分组框1")));
  EXPECT_FALSE(IsWindowVisible(window.control("编辑框_全部手机号")));
  EXPECT_EQ(GetFocus(), window.control("编辑框_全部手机号"));

  // Centred on the work area.
  RECT outer;
  GetWindowRect(window.handle(), &outer);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window.handle(), MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  EXPECT_LE(std::abs((outer.left - work.left) - (work.right - outer.right)), 1);
  EXPECT_LE(std::abs((outer.top - work.top) - (work.bottom - outer.bottom)), 1);
  EXPECT_GE(outer.top, work.top);
}

}  // namespace
