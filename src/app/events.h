// Which handler answers which control's event: a click for buttons and check
// boxes, a tick for the timer 时钟, and "" for the window's creation.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "clock/clock.h"
#include "window/window.h"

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
  // Destroys the handlers' state (the clock's thread ends here).
  void clear() { bindings_.clear(); }
  std::vector<EventBinding>::const_iterator begin() const { return bindings_.begin(); }
  std::vector<EventBinding>::const_iterator end() const { return bindings_.end(); }
  // While the table is built: the handlers are wrapped in place.
  std::vector<EventBinding>::iterator begin() { return bindings_.begin(); }
  std::vector<EventBinding>::iterator end() { return bindings_.end(); }

private:
  std::vector<EventBinding> bindings_;
};

// The handlers' state lives in the table and dies with it: the clock's
// worker thread ends when the window that holds the table is destroyed.
EventTable main_window_events(NetworkClockSettings clock_settings = {});

// The handler bound to a control, or null.
const std::function<void(Window&)>* find_handler(const EventTable& table, const std::string& control);
