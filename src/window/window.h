// The operations that the program's logic needs of the main window. Handlers
// (copy, restore, fill, on top, save, load, flag, clock) see the window only
// through this interface; the Qt window and the native Win32 window implement
// it. Controls are addressed by their names, UTF-8 literals
// such as "编辑框7_身份证".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include "text/text.h"
#include "window/people_preview.h"

// A global key: Ctrl+Alt and a digit, heard whichever program has the
// keyboard focus. A press runs the event table's handler named by event.
struct GlobalKey {
  char digit = '0';  // '0'..'9'
  std::string event;
};

// What registering the global keys got.
struct GlobalKeysResult {
  enum class Reach {
    everywhere,         // heard whichever program has the focus
    x11_programs_only,  // an X server under Wayland: only while an X program has the focus
    nowhere,            // this session has no global keys at all
  };
  Reach reach = Reach::everywhere;
  std::vector<char> taken;  // digits another program holds; those keys stay silent
};

class Window {
public:
  virtual ~Window() = default;

  // Edit boxes. Text in and out is in the ANSI code page; an empty box gives
  // the empty Text. Writing replaces the whole text and never cuts it to the
  // box's maximum length.
  virtual Text edit_text(std::string_view name) const = 0;
  virtual void set_edit_text(std::string_view name, const Text& text) = 0;

  // Buttons. A disabled button is greyed and ignores clicks.
  virtual bool button_enabled(std::string_view name) const = 0;
  virtual void set_button_enabled(std::string_view name, bool enabled) = 0;

  // Check boxes: true for ticked. Setting the state is not a click.
  virtual bool check_box_ticked(std::string_view name) const = 0;
  virtual void set_check_box_ticked(std::string_view name, bool ticked) = 0;

  // Plain text on the system clipboard; false when it could not be put there
  // (another program held the clipboard). Nothing is shown either way.
  virtual bool set_clipboard_text(const Text& text) = 0;

  virtual void set_focus(std::string_view name) = 0;

  // A modal box with one OK button and no icon; returns when it is closed.
  virtual void show_message_box(const Text& text, const Text& caption) = 0;
  // A modal question with a Yes and a No button, Yes the default; true for
  // Yes. Only the buttons answer: Esc and the title bar's close box do
  // nothing, as in a Windows Yes/No message box.
  virtual bool ask_yes_no(const Text& text, const Text& caption) = 0;

  // The 填入名单 dialog: the people read from a paste or a dropped file,
  // each with a tick, the group it goes to and its notes, the lines passed
  // over, and when later groups hold people a tick that offers to clear
  // them. Modal to the main window and in front of it; one of this
  // program's windows for own_window_in_front(). The choice on 填入 (the
  // default button: Enter); nothing on 取消, Esc or the close box.
  virtual std::optional<PreviewChoice> preview_people(const PeoplePreview& preview) = 0;

  // The one text pane of the status bar.
  virtual void set_status_text(const Text& text) = 0;
  // The status bar's tooltip; the empty text removes it.
  virtual void set_status_tip(const Text& tip) = 0;

  // Timer period in milliseconds; 0 stops the timer.
  virtual int timer_period(std::string_view name) const = 0;
  virtual void set_timer_period(std::string_view name, int milliseconds) = 0;

  // Keep the main window above all others (true) or return it to the normal
  // window order (false). Position and size do not change.
  virtual void set_window_topmost(bool on) = 0;

  // A soft mark on an edit box whose text looks mistyped: a warning
  // background, and the reason as the box's tooltip and, where the toolkit
  // has one, its accessible description. The empty reason clears the mark.
  // The text and everything else about the box stay as they were.
  virtual void mark_edit_box(std::string_view name, const Text& reason) = 0;

  // Hands work back to the GUI thread, which alone touches the window.
  // Callable from any thread: the task runs later on the GUI thread, with
  // this window, after the events already queued. A task still queued when
  // the window is destroyed, or posted while its destruction runs, is
  // dropped: it never runs. Whoever owns a thread that posts stops it during
  // the window's destruction (the clock's worker dies with the event table),
  // so nothing posts once the destructor has returned. A native window posts
  // a message that carries the task to its own window procedure
  // (PostMessage), and frees the tasks that can no longer be delivered.
  virtual void post_task(std::function<void(Window&)> task) = 0;

  // --- Global paste keys ---

  // Registers Ctrl+Alt+digit for each key, for the life of the window. A key
  // that another program holds is reported, the others work.
  virtual GlobalKeysResult register_global_keys(const std::vector<GlobalKey>& keys) = 0;
  // Once the keys that called it are all up, the modifiers and the key itself
  // (waited for up to about 2 s without blocking the window), types Ctrl+V
  // into the program that has the keyboard focus, then calls done(true).
  // done(false) when nothing was typed: keys still held after the wait, one
  // of this program's windows in front, or a Ctrl+V the system would not
  // take whole. done is called exactly once, perhaps before this returns,
  // and never after the window is destroyed.
  virtual void paste_into_focused_program(std::function<void(bool typed)> done) = 0;
  // True when a window of this program (the main window or one of its
  // message boxes) has the keyboard focus of the desktop.
  virtual bool own_window_in_front() const = 0;
  // True while a paste asked for waits for the keys to be released.
  virtual bool paste_waiting() const = 0;
  // Marks record group 1..25 as the current person (0: none) in its group
  // box's title, and, when asked, brings the page that shows it to the front.
  virtual void mark_current_group(int group, bool bring_page_to_front) = 0;
  // Replaces a label's caption; "\n" breaks the line.
  virtual void set_label_text(std::string_view name, const Text& text) = 0;
  // The system's warning sound.
  virtual void beep() = 0;
};
