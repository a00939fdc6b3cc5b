/*
 * Builds the main window from a layout table and turns Windows messages into named events for the
 * handlers in the event table. create() makes the window, its fonts, controls and places, start()
 * runs the first event and shows it, and from then on window_proc passes each message to
 * handle_message, which fires the event or calls a helper. Handlers get the window back as a
 * Window and read or change controls by name through the methods in the second half. Other threads
 * touch only the mailbox: post_task queues work there and the GUI thread runs it. WM_DESTROY
 * closes the mailbox and stops the timers, and WM_NCDESTROY forgets the handle, after which the
 * destructor frees fonts, brushes and icons.
 */
#include "app/win32/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

#include "app/win32/clipboard.h"
#include "app/win32/control_id.h"
#include "app/win32/control_procs.h"
#include "app/first_use.h"
#include "app/win32/dpi_fonts.h"
#include "app/win32/global_keys.h"
#include "app/unsaved_changes.h"
#include "text/codepage.h"
#include "text/codepage_win32.h"

namespace {

constexpr const wchar_t* kWindowClass = kMainWindowClass;
// Posted by post_task and answered by run_posted_tasks. Its value must differ from those of the
// other private messages in handle_message's switch.
constexpr UINT kTaskMessage = WM_APP + 1;
constexpr int kIconResource = 1;
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// A static inside a function is built at first use, so a caller in another file's start-up code
// can't meet it unbuilt. While it is empty, the real message box is shown.
MessageBoxAnswerer& message_box_answerer() {
  static MessageBoxAnswerer answerer;
  return answerer;
}

QuestionAnswerer& question_answerer() {
  static QuestionAnswerer answerer;
  return answerer;
}

// COLORREF keeps red in the lowest byte: {255, 0, 0} becomes 0x000000FF, not 0xFF0000.
COLORREF colour_ref(const Rgb& c) { return RGB(c.r, c.g, c.b); }

HINSTANCE instance() { return GetModuleHandleW(nullptr); }

bool register_classes() {
  // The lambda runs once per process and its result is kept, so a failed registration stays
  // failed: later calls return false without another try.
  static const bool registered = [] {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW main{};
    main.cbSize = sizeof main;
    main.lpfnWndProc = &DefWindowProcW;  // replaced per window, see create()
    main.hInstance = instance();
    main.hIcon = static_cast<HICON>(LoadImageW(instance(), MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    main.hIconSm = static_cast<HICON>(LoadImageW(instance(), MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    main.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A class background may be a system colour's index plus one in place of a brush; the one
    // added keeps index 0 from looking like no brush.
    main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    main.lpszClassName = kWindowClass;
    return RegisterClassExW(&main) != 0 && register_container_class();
  }();
  return registered;
}

// No sizing frame and no maximize box: the layout fills a fixed client area, and no code here
// rearranges the controls for a size the user chose. WS_CLIPCHILDREN keeps the window's background
// from being painted over its controls.
constexpr DWORD kMainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

}  // namespace

// Results of the clock's query come from another thread; they wait here until
// the GUI thread takes them. Once the window is gone nothing more is taken in.
struct Win32MainWindow::Mailbox {
  // Guards both members below. Hold it only briefly and never while a task runs, since a task may
  // post another.
  std::mutex lock;
  // Null before create() and again from WM_DESTROY on; post_task drops what it is given in both
  // states.
  HWND hwnd = nullptr;
  std::vector<std::function<void(Window&)>> tasks;
};

// Passing an empty answerer brings the real message box back.
void set_message_box_answerer(MessageBoxAnswerer answerer) { message_box_answerer() = std::move(answerer); }
void set_question_answerer(QuestionAnswerer answerer) { question_answerer() = std::move(answerer); }

Win32MainWindow::Win32MainWindow(EventTable events, const WindowLayout& window_layout)
    : events_(std::move(events)), layout_(window_layout), mailbox_(std::make_shared<Mailbox>()) {
  // Each edit box's subclass gets the address of this member, and the lambda holds this. The
  // window object must therefore stay at one address while its edit boxes exist.
  paste_taker_ = [this](HWND edit, const std::wstring& text) { return take_paste(edit, text); };
}

Win32MainWindow::~Win32MainWindow() {
  // The handlers' state goes first: the clock stops its query and its thread
  // before anything it could post to is torn down.
  events_.clear();
  // This runs WM_DESTROY and WM_NCDESTROY through handle_message before it returns, while the
  // members they use are still alive. It must come before the deletions below, because the
  // controls still use those fonts and brushes. After an ordinary close hwnd_ is already null and
  // nothing happens here.
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
  if (font_ != nullptr) DeleteObject(font_);
  for (auto& [name, font] : named_fonts_) DeleteObject(font);
  for (auto& [pixels, font] : number_fonts_) DeleteObject(font);
  for (auto& [colour, brush] : brushes_) DeleteObject(brush);
  if (big_icon_ != nullptr) DestroyIcon(big_icon_);
  if (small_icon_ != nullptr) DestroyIcon(small_icon_);
}

// A second call returns at once, so start() may call it whether or not the caller did. The steps
// depend on each other: the DPI gives the scale, the scale the fonts, and the fonts the room each
// caption needs.
bool Win32MainWindow::create() {
  if (hwnd_ != nullptr) return true;
  if (!register_classes()) return false;
  const std::wstring caption = utf8_to_wide(layout_.caption);
  hwnd_ = CreateWindowExW(0, kWindowClass, caption.c_str(), kMainStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                          layout_.outer_width, layout_.outer_height, nullptr, nullptr, instance(), nullptr);
  if (hwnd_ == nullptr) return false;
  // The object's address goes in before the procedure is switched, because window_proc reads it
  // for every message. The messages sent during CreateWindowExW go to DefWindowProcW and never
  // reach handle_message.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32MainWindow::window_proc));
  DragAcceptFiles(hwnd_, TRUE);  // a list of people dropped from Explorer
  {
    std::lock_guard<std::mutex> guard(mailbox_->lock);
    mailbox_->hwnd = hwnd_;
  }
  dpi_ = dpi_of(hwnd_);
  // Needs dpi_ and the real window, whose frame it measures. scale() works from this value and not
  // from dpi_: at 144, scale(12) gives 18.
  layout_dpi_ = fitting_layout_dpi(nullptr);
  make_icons();
  make_fonts();
  if (!create_controls()) return false;
  place_controls();
  // Must follow place_controls, which gives every control its ordinary font again and sets the box
  // widths that the number font is measured against.
  fit_number_boxes();
  place_button_tips();
  // Overlaps are read from the windows' real rectangles, and every control is created with size
  // zero, so this has to wait until they are placed.
  stack_overlapping_siblings();
  fit_to_work_area(true);
  // Names without a window, such as timers, are left out, so move_focus needs no null check.
  for (const std::string& name : tab_order(layout_))
    if (HWND stop = control(name)) tab_order_.push_back(stop);
  return true;
}

// A parent has to stand before its children in the layout, since it is looked up among the
// controls already made; otherwise the whole creation fails.
bool Win32MainWindow::create_controls() {
  controls_.reserve(layout_.controls.size());
  for (const ControlDef& c : layout_.controls) {
    Control control;
    // Points into layout_.controls, so that list must not change while the window lives.
    control.def = &c;
    if (c.kind == ControlKind::timer) {
      // Ids run from 1 upwards. They must stay clear of Win32GlobalKeys::kPollTimer, because
      // WM_TIMER offers each id to the paste's poll first.
      const UINT_PTR id = timer_ids_.size() + 1;
      timer_ids_[c.name] = id;
      if (c.timer_precise) {
        precise_timers_.insert(c.name);
        if (!fine_resolution_) fine_resolution_ = std::make_unique<FineTimerResolution>();
      }
      // The entry starts at 0 because set_timer_period records a period only when the timer was
      // really set; after a failure the timer still reads as stopped.
      timer_periods_[c.name] = 0;
      set_timer_period(c.name, c.timer_period_ms);
      // A timer is kept with a null hwnd, which the loops over controls_ skip. It isn't entered in
      // by_name_, so control() returns null for its name.
      controls_.push_back(control);
      continue;
    }
    control.parent = hwnd_;
    if (!c.parent.empty()) {
      const Control* parent = find(c.parent);
      if (parent == nullptr || parent->hwnd == nullptr) return false;
      control.parent = parent->hwnd;
      // A control on a tab page is made a child of the page window, not of the strip. The page
      // begins kTabPageTop below the strip's top while the layout counts from the strip, so that
      // offset is taken off later: a control at kTabPageTop + 10 lands at 10 within its page.
      if (c.page >= 0 && parent->hwnd == tab_control_ && static_cast<std::size_t>(c.page) < pages_.size()) {
        control.parent = pages_[static_cast<std::size_t>(c.page)];
        control.y_offset = kTabPageTop;
      }
    }
    control.hwnd = create_control(c, control.parent);
    if (control.hwnd == nullptr) return false;
    // Both maps hold the index the control is about to get, so they are filled before push_back.
    by_name_[c.name] = controls_.size();
    by_handle_[control.hwnd] = controls_.size();
    controls_.push_back(control);
  }
  make_control_tips();
  return true;
}

// The first switch picks the class and styles, the second does what needs a living window. A null
// return makes create_controls, and with it create(), fail.
HWND Win32MainWindow::create_control(const ControlDef& c, HWND parent) {
  std::wstring caption = utf8_to_wide(c.caption);
  // WS_CLIPSIBLINGS keeps overlapping siblings from painting over each other; without it the order
  // set by stack_overlapping_siblings would not hold on the screen.
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
  DWORD ex_style = 0;
  const wchar_t* window_class = L"STATIC";
  switch (c.kind) {
    case ControlKind::tab_control:
      // A Tab stop of its own: the pages are its siblings, as in a
      // property sheet, so the dialog navigation stops on the strip.
      window_class = WC_TABCONTROLW;
      // With TCS_FIXEDWIDTH the tabs take the width that place_controls sends with
      // TCM_SETITEMSIZE; otherwise each would be as wide as its caption.
      style |= WS_TABSTOP | TCS_FIXEDWIDTH;
      break;
    case ControlKind::panel:
      window_class = kContainerClass;
      style |= WS_CLIPCHILDREN;
      // first_tab_stop looks inside a holder only when it has this style.
      ex_style = WS_EX_CONTROLPARENT;
      break;
    case ControlKind::group_box:
      window_class = L"BUTTON";
      style |= BS_GROUPBOX | WS_CLIPCHILDREN;
      ex_style = WS_EX_CONTROLPARENT;
      break;
    case ControlKind::label:
    case ControlKind::transparent_label:
      window_class = L"STATIC";
      if (caption.find(L'\n') != std::wstring::npos) {
        style |= SS_LEFT | SS_NOPREFIX;
        // Puts a CR before each LF. The search goes on at + 2, past the pair just made: in "a\nb"
        // the LF is found at 1, moves to 2 after the insertion, and the search resumes at 3. With
        // at + 1 it would find the same LF for ever.
        for (std::size_t at = caption.find(L'\n'); at != std::wstring::npos; at = caption.find(L'\n', at + 2))
          caption.insert(at, 1, L'\r');
      } else {
        // SS_CENTERIMAGE centres the one line vertically, so the text stays in place when
        // place_controls makes the label higher evenly up and down. It suits single lines only,
        // hence the other branch.
        style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE;
      }
      break;
    case ControlKind::edit_box:
      window_class = L"EDIT";
      style |= WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | (c.centred ? ES_CENTER : ES_LEFT);
      break;
    case ControlKind::button:
      window_class = L"BUTTON";
      style |= WS_TABSTOP | BS_PUSHBUTTON;
      break;
    case ControlKind::check_box:
      window_class = L"BUTTON";
      // The box changes its own tick before it reports the click, so the handler already reads the
      // new state from check_box_ticked.
      style |= WS_TABSTOP | BS_AUTOCHECKBOX;
      break;
    case ControlKind::status_bar:
      window_class = STATUSCLASSNAMEW;
      // Without these styles the bar would dock itself at the bottom of its parent instead of
      // staying where place_controls puts it.
      style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
      break;
    case ControlKind::timer:
      return nullptr;
  }
  const int id = control_id(layout_, c.name);
  HWND hwnd = CreateWindowExW(ex_style, window_class, caption.c_str(), style, 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance(), nullptr);
  if (hwnd == nullptr) return nullptr;

  switch (c.kind) {
    case ControlKind::tab_control:
      // Set before the controls on the pages are made: create_controls compares their parent with
      // it to choose a page.
      tab_control_ = hwnd;
      for (std::size_t i = 0; i < c.tabs.size(); ++i) {
        std::wstring tab = utf8_to_wide(c.tabs[i]);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = tab.data();
        SendMessageW(hwnd, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
        // Page i belongs to tab i, and show_page and turn_page rely on that. Only the first is
        // created visible, to match the selection set after the loop.
        HWND page = CreateWindowExW(WS_EX_CONTROLPARENT, kContainerClass, tab.c_str(),
                                    WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (i == 0 ? WS_VISIBLE : 0), 0, 0,
                                    0, 0, parent, nullptr, instance(), nullptr);
        if (page == nullptr) return nullptr;
        pages_.push_back(page);
      }
      SendMessageW(hwnd, TCM_SETCURSEL, 0, 0);
      break;
    case ControlKind::panel:
      if (c.background) {
        const COLORREF colour = colour_ref(*c.background);
        // One brush per colour, shared by all controls that use it. brushes_ owns it until the
        // destructor, so nobody else may delete it.
        if (brushes_.find(colour) == brushes_.end()) brushes_[colour] = CreateSolidBrush(colour);
        set_container_brush(hwnd, brushes_[colour]);
      }
      break;
    case ControlKind::group_box:
      SetWindowSubclass(hwnd, &group_box_proc, 1, 0);
      break;
    case ControlKind::edit_box:
      // The limit holds for typing and pasting; WM_SETTEXT is never cut by it.
      SendMessageW(hwnd, EM_SETLIMITTEXT, c.max_length > 0 ? static_cast<WPARAM>(c.max_length) : 0x7FFFFFFE, 0);
      SetWindowSubclass(hwnd, &edit_proc, 1, reinterpret_cast<DWORD_PTR>(&paste_taker_));
      break;
    case ControlKind::status_bar: {
      status_bar_ = hwnd;
      int edge = -1;  // one pane, as wide as the bar
      SendMessageW(hwnd, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&edge));
      break;
    }
    default:
      break;
  }
  return hwnd;
}

// The class's icons have the primary monitor's sizes; the window's own are
// made for its monitor.
void Win32MainWindow::make_icons() {
  // The old icons are destroyed only after the window has been given the new ones, so it never
  // holds a dead handle. At the first call both are null.
  HICON old_big = big_icon_, old_small = small_icon_;
  auto load = [this](int width_metric, int height_metric) {
    return static_cast<HICON>(LoadImageW(instance(), MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                         system_metric_for_dpi(width_metric, dpi_),
                                         system_metric_for_dpi(height_metric, dpi_), 0));
  };
  big_icon_ = load(SM_CXICON, SM_CYICON);
  small_icon_ = load(SM_CXSMICON, SM_CYSMICON);
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon_));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));
  if (old_big != nullptr) DestroyIcon(old_big);
  if (old_small != nullptr) DestroyIcon(old_small);
}

// Of two overlapping siblings the later one in the layout lies on top; Windows
// stacks a new child below its older siblings, so each one that a later sibling
// overlaps goes to the bottom, the latest first.
void Win32MainWindow::stack_overlapping_siblings() {
  // Going backwards puts the earliest control lowest. With A, B and C all overlapping, Windows
  // stacks A, C below B below A; B goes to the bottom, then A, which leaves C on top, B under it
  // and A lowest.
  for (std::size_t i = controls_.size(); i-- > 0;) {
    const Control& a = controls_[i];
    if (a.hwnd == nullptr) continue;
    RECT ra;
    GetWindowRect(a.hwnd, &ra);
    for (std::size_t j = i + 1; j < controls_.size(); ++j) {
      const Control& b = controls_[j];
      // Stacking order exists only among children of one parent.
      if (b.hwnd == nullptr || b.parent != a.parent) continue;
      RECT rb, overlap;
      GetWindowRect(b.hwnd, &rb);
      if (IntersectRect(&overlap, &ra, &rb)) {
        SetWindowPos(a.hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
      }
    }
  }
  // The pages lie over the strip's page area and under the buttons that
  // overlap it; the strip lies lowest. The dialog navigation follows this
  // order, so Tab goes from a page's last control to the strip.
  if (tab_control_ != nullptr) {
    // Each page goes below the one before it and the strip below them all, so the strip must come
    // last.
    for (HWND page : pages_) SetWindowPos(page, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(tab_control_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

// Changes only which page is visible. The strip's selection is the caller's task, and since
// TCM_SETCURSEL sends no TCN_SELCHANGE, code that selects a tab has to call this too.
void Win32MainWindow::show_page(int page) {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    ShowWindow(pages_[i], static_cast<int>(i) == page ? SW_SHOW : SW_HIDE);
}

const Win32MainWindow::Control* Win32MainWindow::find(std::string_view name) const {
  const auto it = by_name_.find(std::string(name));
  return it == by_name_.end() ? nullptr : &controls_[it->second];
}

const Win32MainWindow::Control* Win32MainWindow::find(HWND hwnd) const {
  const auto it = by_handle_.find(hwnd);
  return it == by_handle_.end() ? nullptr : &controls_[it->second];
}

HWND Win32MainWindow::control(std::string_view name) const {
  const Control* c = find(name);
  return c == nullptr ? nullptr : c->hwnd;
}

void Win32MainWindow::fire(const std::string& name) {
  if (const auto* handler = find_handler(events_, name)) (*handler)(*this);
}

void Win32MainWindow::start() {
  if (!create()) return;
  // The controls exist but the window is still hidden: set_focus only records its choice now, and
  // a message box gets no owner.
  fire("");
  fit_to_work_area(true);
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
  SetForegroundWindow(hwnd_);
  if (saved_focus_ != nullptr) SetFocus(saved_focus_);
  // Set last: the activation caused by showing the window comes earlier, and until this is true
  // focus_to_restore returns the saved control even if it is not visible.
  started_ = true;
}

LRESULT CALLBACK Win32MainWindow::window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Also true after WM_NCDESTROY has cleared hwnd_, so late messages get the default treatment.
  if (self == nullptr || self->hwnd_ != hwnd) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->handle_message(msg, wp, lp);
}

LRESULT Win32MainWindow::handle_message(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND: {
      // BN_CLICKED is 0, the same high word a menu command has; a non-zero lp shows that a control
      // sent it.
      if (HIWORD(wp) == BN_CLICKED && lp != 0) {
        const Control* c = find(reinterpret_cast<HWND>(lp));
        // A greyed button ignores clicks, also ones sent as messages.
        if (c != nullptr && (c->def->kind == ControlKind::button || c->def->kind == ControlKind::check_box) &&
            IsWindowEnabled(c->hwnd))
          fire(c->def->name);
      }
      // Typed, pasted or set by the program: a single-line edit box tells
      // every change of its text.
      if (HIWORD(wp) == EN_CHANGE && lp != 0) {
        const Control* c = find(reinterpret_cast<HWND>(lp));
        if (c != nullptr && c->def->kind == ControlKind::edit_box) {
          fire(c->def->name);
          update_box_tip(c->hwnd);
        }
      }
      return 0;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lp);
      if (header != nullptr && header->hwndFrom == tab_control_ && header->code == TCN_SELCHANGE)
        show_page(static_cast<int>(SendMessageW(tab_control_, TCM_GETCURSEL, 0, 0)));
      return 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return colour_control(msg, reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    case WM_HOTKEY:
      if (global_keys_ != nullptr)
        if (const std::string* event = global_keys_->event_of(wp, lp)) fire(*event);
      return 0;
    case WM_TIMER:
      // The paste's poll shares WM_TIMER with the layout's timers and is asked first; an id that
      // neither knows goes on to DefWindowProcW.
      if (global_keys_ != nullptr && global_keys_->on_timer(wp)) return 0;
      for (const auto& [name, id] : timer_ids_) {
        if (id == wp) {
          fire(name);
          return 0;
        }
      }
      break;
    case kTaskMessage:
      run_posted_tasks();
      return 0;
    case WM_DROPFILES:
      drop_files(reinterpret_cast<HDROP>(wp));
      return 0;
    case kTurnPageMessage:
      turn_page(static_cast<int>(static_cast<INT_PTR>(wp)));
      return 0;
    case kTabKeyMessage:
      move_focus(static_cast<int>(static_cast<INT_PTR>(wp)));
      return 0;
    case WM_ACTIVATE:
      // When the focus was given back, the message ends here, because DefWindowProcW would move
      // the focus to the main window itself.
      if (LOWORD(wp) == WA_INACTIVE)
        save_focus();
      else if (restore_focus())
        return 0;
      break;
    case WM_SETFOCUS:
      if (restore_focus()) return 0;
      break;
    case WM_DPICHANGED:
      change_dpi(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
      return 0;
    case WM_CLOSE:
      // The closing event runs while the controls still exist, so its handler can read their text.
      fire(std::string(kWindowClosingEvent));
      DestroyWindow(hwnd_);
      return 0;
    case WM_ENDSESSION:
      // Windows is shutting down or restarting: the process may end at any
      // moment after this message, without WM_CLOSE.
      if (wp != FALSE) fire(std::string(kWindowClosingEvent));
      return 0;
    case WM_DESTROY: {
      {
        // Closing and emptying under one lock leaves no gap: a task from another thread is either
        // queued before this and cleared, or finds the null handle and is dropped.
        std::lock_guard<std::mutex> guard(mailbox_->lock);
        mailbox_->hwnd = nullptr;
        mailbox_->tasks.clear();
      }
      for (const auto& [name, id] : timer_ids_) KillTimer(hwnd_, id);
      fine_resolution_.reset();
      global_keys_.reset();  // the keys go back while the window still exists
      if (tips_ != nullptr) DestroyWindow(tips_);  // not owned, so not destroyed with the window
      tips_ = nullptr;
      PostQuitMessage(0);
      return 0;
    }
    case WM_NCDESTROY: {
      // The last message a window gets. The handle is kept aside for the default procedure, and
      // with hwnd_ null later calls such as set_timer_period return without doing anything.
      HWND gone = hwnd_;
      hwnd_ = nullptr;
      tab_control_ = status_bar_ = tooltip_ = nullptr;
      marked_.clear();
      return DefWindowProcW(gone, msg, wp, lp);
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

LRESULT Win32MainWindow::colour_control(UINT msg, HDC dc, HWND child) {
  const Control* c = find(child);
  if (c == nullptr) return DefWindowProcW(hwnd_, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child));
  const ControlDef& d = *c->def;
  // Windows does not delete the brush returned for a colour message, so a new one at each repaint
  // would pile up; each colour's brush is made once and reused.
  auto brush = [this](const Rgb& rgb) {
    const COLORREF colour = colour_ref(rgb);
    auto it = brushes_.find(colour);
    if (it == brushes_.end()) it = brushes_.emplace(colour, CreateSolidBrush(colour)).first;
    return reinterpret_cast<LRESULT>(it->second);
  };
  SetTextColor(dc, colour_ref(d.text_colour.value_or(kBlack)));
  switch (d.kind) {
    case ControlKind::edit_box: {
      // A mark wins over the layout's colour, and white is used when there is neither. Text
      // background and brush must agree, or the text would stand on patches of another colour.
      const Rgb background = marked_.count(child) != 0 ? kMarkedBackground : d.background.value_or(kWhite);
      SetBkColor(dc, colour_ref(background));
      return brush(background);
    }
    case ControlKind::check_box:
      if (d.background) {
        SetBkColor(dc, colour_ref(*d.background));
        return brush(*d.background);
      }
      break;
    case ControlKind::label:
    case ControlKind::transparent_label:
      // Drawn without a background of their own, over the face behind them.
      SetBkMode(dc, TRANSPARENT);
      break;
    default:
      break;
  }
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  // A system brush, which must not be deleted and so is kept out of brushes_.
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void Win32MainWindow::run_posted_tasks() {
  // The list is taken out under the lock and run without it. A task may then call post_task
  // without a deadlock; what it adds waits for the next message.
  std::vector<std::function<void(Window&)>> tasks;
  {
    std::lock_guard<std::mutex> guard(mailbox_->lock);
    tasks.swap(mailbox_->tasks);
  }
  for (auto& task : tasks) task(*this);
}

// --- Window ---------------------------------------------------------------

Text Win32MainWindow::edit_text(std::string_view name) const {
  HWND hwnd = control(name);
  if (hwnd == nullptr) return {};
  // One more for the terminating null, which GetWindowTextW counts in the buffer size. The text is
  // then cut to the number really copied, since the length asked beforehand may be too high.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  const int n = GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(std::max(n, 0)));
  return wide_to_text(text);
}

void Win32MainWindow::set_edit_text(std::string_view name, const Text& text) {
  HWND hwnd = control(name);
  if (hwnd == nullptr) return;
  // An edit box tells a change even when its text stays the same. The same
  // text written again (a load, a fill of the same phone) is no change: the
  // user's caret and undo stay, and a load checks only the boxes it changes.
  const std::wstring wide = text_to_wide(text);
  const int length = GetWindowTextLengthW(hwnd);
  if (length == static_cast<int>(wide.size())) {
    std::wstring now(static_cast<std::size_t>(length) + 1, L'\0');
    now.resize(static_cast<std::size_t>(std::max(0, GetWindowTextW(hwnd, now.data(), length + 1))));
    if (now == wide) return;
  }
  // Sends EN_CHANGE before it returns, so the box's own handler runs inside this call.
  SetWindowTextW(hwnd, wide.c_str());
}

bool Win32MainWindow::button_enabled(std::string_view name) const {
  HWND hwnd = control(name);
  return hwnd != nullptr && IsWindowEnabled(hwnd);
}

void Win32MainWindow::set_button_enabled(std::string_view name, bool enabled) {
  if (HWND hwnd = control(name)) EnableWindow(hwnd, enabled ? TRUE : FALSE);
}

bool Win32MainWindow::check_box_ticked(std::string_view name) const {
  HWND hwnd = control(name);
  return hwnd != nullptr && SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32MainWindow::set_check_box_ticked(std::string_view name, bool ticked) {
  // BM_SETCHECK reports no click, so the box's handler does not run for a tick set here.
  if (HWND hwnd = control(name)) SendMessageW(hwnd, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Win32MainWindow::set_clipboard_text(const Text& text) {
  return put_clipboard_text(hwnd_, text_to_wide(text));
}

void Win32MainWindow::set_focus(std::string_view name) {
  HWND hwnd = control(name);
  if (hwnd == nullptr) return;
  // Kept even when the focus can't be given now, so that start() or the next activation gives it.
  saved_focus_ = hwnd;
  // Before the window is shown, the focus is given when it becomes active.
  if (hwnd_ != nullptr && IsWindowVisible(hwnd_)) SetFocus(hwnd);
}

void Win32MainWindow::show_message_box(const Text& text, const Text& caption) {
  const std::wstring wide_text = text_to_wide(text), wide_caption = text_to_wide(caption);
  if (message_box_answerer()) {
    message_box_answerer()(wide_text, wide_caption);
    return;
  }
  // Owned by the main window once it is shown, so the box stands above it
  // even when the window is kept on top; the greeting comes before it.
  HWND owner = hwnd_ != nullptr && IsWindowVisible(hwnd_) ? hwnd_ : nullptr;
  // Without an owner, MB_TASKMODAL blocks this thread's top-level windows, which an owned box does
  // through its owner.
  MessageBoxW(owner, wide_text.c_str(), wide_caption.c_str(), MB_OK | (owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL));
}

bool Win32MainWindow::ask_yes_no(const Text& text, const Text& caption) {
  const std::wstring wide_text = text_to_wide(text), wide_caption = text_to_wide(caption);
  if (question_answerer()) return question_answerer()(wide_text, wide_caption);
  HWND owner = hwnd_ != nullptr && IsWindowVisible(hwnd_) ? hwnd_ : nullptr;
  // MB_YESNO has no Cancel: Esc and the close box do nothing, so the answer
  // is always one the user chose.
  return MessageBoxW(owner, wide_text.c_str(), wide_caption.c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1 | (owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL)) ==
         IDYES;
}

void Win32MainWindow::set_status_text(const Text& text) {
  if (status_bar_ != nullptr) SendMessageW(status_bar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text_to_wide(text).c_str()));
}

int Win32MainWindow::timer_period(std::string_view name) const {
  const auto it = timer_periods_.find(std::string(name));
  return it == timer_periods_.end() ? 0 : it->second;
}

void Win32MainWindow::set_timer_period(std::string_view name, int milliseconds) {
  const auto id = timer_ids_.find(std::string(name));
  if (id == timer_ids_.end() || hwnd_ == nullptr) return;
  // Zero has to stop the timer explicitly: SetTimer would take it as the shortest period.
  if (milliseconds <= 0) {
    KillTimer(hwnd_, id->second);
    timer_periods_[id->first] = 0;
  } else if ((precise_timers_.contains(id->first)
                  ? set_precise_timer(hwnd_, id->second, static_cast<UINT>(milliseconds))
                  : SetTimer(hwnd_, id->second, static_cast<UINT>(milliseconds), nullptr)) != 0) {
    // Setting an existing timer again restarts its period from now.
    timer_periods_[id->first] = milliseconds;
  }
}

void Win32MainWindow::set_window_topmost(bool on) {
  if (hwnd_ == nullptr) return;
  if (on) {
    SetForegroundWindow(hwnd_);
    SetWindowPos(hwnd_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  } else {
    SetWindowPos(hwnd_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
}

void Win32MainWindow::post_task(std::function<void(Window&)> task) {
  // May be called from any thread, as it touches nothing but the mailbox.
  std::lock_guard<std::mutex> guard(mailbox_->lock);
  if (mailbox_->hwnd == nullptr) return;  // the window is gone: dropped
  const bool wake = mailbox_->tasks.empty();
  // If the wake-up can't be posted, the task is taken out again. Left in, it would keep the list
  // from being empty, and no later call would post a message.
  mailbox_->tasks.push_back(std::move(task));
  // One message wakes the GUI thread for everything queued behind it.
  if (wake && !PostMessageW(mailbox_->hwnd, kTaskMessage, 0, 0)) mailbox_->tasks.pop_back();
}

void Win32MainWindow::mark_current_group(int group, bool bring_page_to_front) {
  auto title = [this](int n, bool marked) {
    if (HWND box = control(group_box_name(n)))
      SetWindowTextW(box, utf8_to_wide(group_box_title(n, marked)).c_str());
  };
  // The old title is restored first, so marking the same group again still ends with it marked.
  if (marked_group_ > 0) title(marked_group_, false);
  marked_group_ = group;
  if (group <= 0) return;
  title(group, true);
  if (bring_page_to_front && tab_control_ != nullptr) {
    // Groups count from 1 and pages from 0: groups 1 to kGroupsPerPage give page 0, the next one
    // page 1.
    const int page = (group - 1) / kGroupsPerPage;
    SendMessageW(tab_control_, TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
    show_page(page);
    // The page turned by itself (a paste key, another program in front): the
    // focus kept for the window's return follows it, and a focus that sat on
    // the page now hidden moves to the new page's first control.
    if (saved_focus_ != nullptr && !IsWindowVisible(saved_focus_)) saved_focus_ = nullptr;
    // Null while another program is in front; then only saved_focus_, cleared above when hidden,
    // decides where the focus goes on return.
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(hwnd_, focus) && !IsWindowVisible(focus)) {
      if (HWND first = focus_to_restore()) SetFocus(first);
    }
  }
}

void Win32MainWindow::set_label_text(std::string_view name, const Text& text) {
  HWND label = control(name);
  if (label == nullptr) return;
  // Line breaks show properly only in a label whose layout caption had one too, because
  // create_control chooses the multi-line style from that caption.
  std::wstring caption = text_to_wide(text);
  // A static control breaks lines at CR LF.
  for (std::size_t at = caption.find(L'\n'); at != std::wstring::npos; at = caption.find(L'\n', at + 2))
    caption.insert(at, 1, L'\r');
  SetWindowTextW(label, caption.c_str());
}

void Win32MainWindow::beep() { MessageBeep(MB_ICONWARNING); }

