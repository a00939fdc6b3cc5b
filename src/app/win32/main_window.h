// The main window on Windows' own controls: builds them from the layout data,
// implements Window for the handlers, and routes clicks and ticks to the
// event table. Everything goes through the Unicode (W) API.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/events.h"
#include "app/win32/precise_timer.h"
#include "app/win32/control_procs.h"
#include "app/layout.h"
#include "window/window.h"

class Win32GlobalKeys;

// Posted to the main window to turn the pages; wParam: +1 the next page, -1 the previous.
inline constexpr UINT kTurnPageMessage = WM_APP + 2;
// Sent to the main window for Tab (wParam +1) and Shift+Tab (-1).
inline constexpr UINT kTabKeyMessage = WM_APP + 28;

class Win32MainWindow final : public Window {
public:
  explicit Win32MainWindow(EventTable events, const WindowLayout& window_layout = main_window_layout());
  ~Win32MainWindow() override;
  Win32MainWindow(const Win32MainWindow&) = delete;
  Win32MainWindow& operator=(const Win32MainWindow&) = delete;

  // Creates the window and every control, hidden; false when Windows refused.
  bool create();
  // Start: the creation handler, then the window shown centred on the work
  // area with the focus where the handler put it.
  void start();

  HWND handle() const { return hwnd_; }
  HWND control(std::string_view name) const;
  UINT dpi() const { return dpi_; }
  // Runs the handler bound to a control's event, if any.
  void fire(const std::string& control);

  // Window
  Text edit_text(std::string_view name) const override;
  void set_edit_text(std::string_view name, const Text& text) override;
  bool button_enabled(std::string_view name) const override;
  void set_button_enabled(std::string_view name, bool enabled) override;
  bool check_box_ticked(std::string_view name) const override;
  void set_check_box_ticked(std::string_view name, bool ticked) override;
  bool set_clipboard_text(const Text& text) override;
  void set_focus(std::string_view name) override;
  void show_message_box(const Text& text, const Text& caption) override;
  bool ask_yes_no(const Text& text, const Text& caption) override;
  std::optional<PreviewChoice> preview_people(const PeoplePreview& preview) override;
  void set_status_text(const Text& text) override;
  void set_status_tip(const Text& tip) override;
  int timer_period(std::string_view name) const override;
  void set_timer_period(std::string_view name, int milliseconds) override;
  void set_window_topmost(bool on) override;
  void mark_edit_box(std::string_view name, const Text& reason) override;
  void post_task(std::function<void(Window&)> task) override;
  GlobalKeysResult register_global_keys(const std::vector<GlobalKey>& keys) override;
  void paste_into_focused_program(std::function<void(bool typed)> done) override;
  bool own_window_in_front() const override;
  bool paste_waiting() const override;
  void mark_current_group(int group, bool bring_page_to_front) override;
  void set_label_text(std::string_view name, const Text& text) override;
  void beep() override;

private:
  struct Control {
    const ControlDef* def = nullptr;
    HWND hwnd = nullptr;
    HWND parent = nullptr;
    int y_offset = 0;  // the page's top, for children of the tab control
  };
  struct Mailbox;

  // main_window.cpp: creation, the message switch, the Window operations.
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT handle_message(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT colour_control(UINT msg, HDC dc, HWND child);
  bool create_controls();
  HWND create_control(const ControlDef& c, HWND parent);
  void stack_overlapping_siblings();
  void make_icons();
  void show_page(int page);
  const Control* find(std::string_view name) const;
  const Control* find(HWND hwnd) const;
  void run_posted_tasks();

  // fit.cpp: fonts and places at the window's DPI, the window on its work area.
  void make_fonts();
  void place_controls();
  void fit_to_work_area(bool centre);
  int scale(int pixels) const;
  // The DPI the layout is drawn at: the monitor's, or less where the window
  // would not fit the work area at that (suggested: where it is going).
  UINT fitting_layout_dpi(const RECT* suggested) const;
  void fit_number_boxes();
  HFONT number_font(int room);
  void change_dpi(UINT dpi, const RECT& suggested);

  // tips.cpp: the tooltips and the marks of edit boxes.
  void make_control_tips();
  void update_box_tip(HWND edit);
  void place_button_tips();

  // drop_and_paste.cpp: people pasted into a box or dropped on the window.
  bool take_paste(HWND edit, const std::wstring& text);
  void drop_files(HDROP drop);
  int group_at(POINT client_point) const;

  // focus.cpp: where the keyboard focus goes.
  void save_focus();
  bool restore_focus();
  HWND focus_to_restore();
  static HWND first_tab_stop(HWND holder);
  void turn_page(int step);
  void move_focus(int step);

  EventTable events_;
  const WindowLayout& layout_;
  HWND hwnd_ = nullptr;
  HWND tab_control_ = nullptr;
  HWND status_bar_ = nullptr;
  std::vector<HWND> pages_;
  std::vector<Control> controls_;  // in layout order
  std::unordered_map<std::string, std::size_t> by_name_;
  std::unordered_map<HWND, std::size_t> by_handle_;
  std::unordered_map<std::string, int> timer_periods_;  // ms; 0 stopped
  std::unordered_map<std::string, UINT_PTR> timer_ids_;
  std::unordered_set<std::string> precise_timers_;         // aimed at a moment: no coalescing
  std::unique_ptr<FineTimerResolution> fine_resolution_;  // 1 ms system timer while they may run
  UINT dpi_ = 96;
  HICON big_icon_ = nullptr, small_icon_ = nullptr;  // at the window's DPI
  HFONT font_ = nullptr;                            // the controls' own font
  std::unordered_map<std::string, HFONT> named_fonts_;  // controls with a font of their own
  std::unordered_map<COLORREF, HBRUSH> brushes_;
  bool started_ = false;         // shown and given its first focus
  HWND saved_focus_ = nullptr;  // where the focus goes when the window is activated
  HWND tooltip_ = nullptr;      // the reasons of marked edit boxes; made on the first mark
  std::unordered_set<HWND> marked_;
  std::shared_ptr<Mailbox> mailbox_;
  std::unique_ptr<Win32GlobalKeys> global_keys_;  // from the start on
  int marked_group_ = 0;
  HWND tips_ = nullptr;  // the tooltips of the copy buttons
  HWND status_tip_ = nullptr;  // the status bar's; owned by the window, made on the first tip
  bool status_tip_added_ = false;
  PasteTaker paste_taker_;  // the edit boxes' pastes, offered to the event table
  UINT layout_dpi_ = 96;  // dpi_, or less when the window would not fit the screen
  std::unordered_map<int, HFONT> number_fonts_;          // by pixel height
  std::unordered_map<HWND, std::wstring> mark_reasons_;  // of the marked edit boxes
  std::unordered_set<HWND> box_tips_;                    // edit boxes with a tool on tooltip_
  bool button_tips_placed_ = false;
  std::vector<HWND> tab_order_;
};

// Tests answer the greeting and any other message box through this seam
// instead of a modal box; an empty function restores the real box.
using MessageBoxAnswerer = std::function<void(const std::wstring& text, const std::wstring& caption)>;
void set_message_box_answerer(MessageBoxAnswerer answerer);
// The same for Yes/No questions: the answerer's result is the answer.
using QuestionAnswerer = std::function<bool(const std::wstring& text, const std::wstring& caption)>;
void set_question_answerer(QuestionAnswerer answerer);
