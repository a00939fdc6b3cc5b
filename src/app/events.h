// Which handler answers which control's event: a click for buttons and check
// boxes, a change of the text (typed, pasted or written by the program) for
// edit boxes, a tick for the timer 时钟, and "" for the window's creation.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "clock/clock.h"
#include "window/window.h"

// A paste into an edit box, with the clipboard's text: true when the handler
// took it, and the box's own paste does not happen.
using PasteHandler = std::function<bool(Window&, std::string_view box, const Text& pasted)>;
// A file dropped on the window, over record group `group` (0: over none).
using DropHandler = std::function<void(Window&, const std::filesystem::path& file, int group)>;

struct EventBinding {
  std::string control;  // UTF-8 control name; "" is the main window itself
  std::function<void(Window&)> handler;
};

// Move-only: the clock's handler holds the window it answers, so a copy of
// the table handed to a second window would outlive the first.
class EventTable {
public:
  EventTable() = default;
  EventTable(EventTable&&) noexcept = default;
  EventTable& operator=(EventTable&&) noexcept = default;
  EventTable(const EventTable&) = delete;
  EventTable& operator=(const EventTable&) = delete;

  void push_back(EventBinding binding) { bindings_.push_back(std::move(binding)); }
  void set_paste_handler(PasteHandler handler) { paste_ = std::move(handler); }
  void set_drop_handler(DropHandler handler) { drop_ = std::move(handler); }
  // Destroys the handlers' state (the clock's thread ends here).
  void clear() {
    bindings_.clear();
    paste_ = nullptr;
    drop_ = nullptr;
  }
  // What the windows call; false (not taken) and nothing without a handler.
  bool paste(Window& window, std::string_view box, const Text& pasted) const {
    return paste_ && paste_(window, box, pasted);
  }
  void drop(Window& window, const std::filesystem::path& file, int group) const {
    if (drop_) drop_(window, file, group);
  }
  std::vector<EventBinding>::const_iterator begin() const { return bindings_.begin(); }
  std::vector<EventBinding>::const_iterator end() const { return bindings_.end(); }

private:
  std::vector<EventBinding> bindings_;
  PasteHandler paste_;
  DropHandler drop_;
};

// The handlers' state lives in the table and dies with it: the clock's
// worker thread ends when the window that holds the table is destroyed.
EventTable main_window_events(NetworkClockSettings clock_settings = {});

// The handler bound to a control, or null.
const std::function<void(Window&)>* find_handler(const EventTable& table, const std::string& control);
