// Which handler answers which control's event: a click for buttons and check
// boxes, a change of the text (typed, pasted or written by the program) for
// edit boxes, a tick for the timer 时钟, and "" for the window's creation.
#pragma once

#include <functional>
#include <string>
#include <vector>
#include "clock/clock.h"
#include "window/window.h"

struct EventBinding {
  std::string control;  // UTF-8 control name; "" is the main window itself
  std::function<void(Window&)> handler;
};

using EventTable = std::vector<EventBinding>;

// The handlers' state lives in the table and dies with it: the clock's
// worker thread ends when the window that holds the table is destroyed.
EventTable main_window_events(NetworkClockSettings clock_settings = {});

// The handler bound to a control, or null.
const std::function<void(Window&)>* find_handler(const EventTable& table, const std::string& control);
