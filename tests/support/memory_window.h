// An in-memory main window for handler tests and benchmarks: each control's
// state in a map by its name. Buttons start enabled, check boxes unticked,
// and the timer 时钟 runs at 900 ms, as in the real window.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "window/window.h"

namespace test_support {

class MemoryWindow : public Window {
public:
  Text edit_text(std::string_view name) const override {
    const auto it = edits.find(name);
    return it == edits.end() ? Text{} : it->second;
  }
  void set_edit_text(std::string_view name, const Text& text) override { edits[std::string(name)] = text; }
  bool button_enabled(std::string_view name) const override {
    const auto it = disabled.find(name);
    return it == disabled.end() || !it->second;
  }
  void set_button_enabled(std::string_view name, bool enabled) override {
    disabled[std::string(name)] = !enabled;
  }
  bool check_box_ticked(std::string_view name) const override {
    const auto it = ticked.find(name);
    return it != ticked.end() && it->second;
  }
  void set_check_box_ticked(std::string_view name, bool on) override { ticked[std::string(name)] = on; }
  bool set_clipboard_text(const Text& text) override {
    if (clipboard_fails) return false;
    clipboard = text;
    return true;
  }
  void set_focus(std::string_view name) override { focus = name; }
  void show_message_box(const Text& text, const Text& caption) override {
    messages.push_back({text, caption});
  }
  void set_status_text(const Text& text) override { status = text; }
  int timer_period(std::string_view name) const override {
    const auto it = periods.find(name);
    return it == periods.end() ? 0 : it->second;
  }
  void set_timer_period(std::string_view name, int ms) override { periods[std::string(name)] = ms; }
  void set_window_topmost(bool on) override { topmost = on; }
  void post_task(std::function<void(Window&)> task) override { task(*this); }

  std::map<std::string, Text, std::less<>> edits;
  std::map<std::string, bool, std::less<>> disabled;
  std::map<std::string, bool, std::less<>> ticked;
  std::map<std::string, int, std::less<>> periods{{"时钟", 900}};
  Text clipboard, status;
  std::string focus;
  struct Message {
    Text text, caption;
  };
  std::vector<Message> messages;  // every message box shown, in order
  bool topmost = false;
  bool clipboard_fails = false;  // as when another program holds the clipboard
};

}  // namespace test_support
