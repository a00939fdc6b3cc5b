// An in-memory main window for handler tests: control name -> state.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "app/window.h"

// Setters store state by control name in three public maps and the getters read it back, so a test
// can also fill or inspect the maps directly. Clipboard, focus, message box, status, timer and
// topmost calls leave no trace.
class FakeWindow : public Window {
public:
  Text edit_text(std::string_view name) const override {
    const auto it = edits.find(std::string(name));
    // A name never set reads as empty text, and the lookup adds no entry.
    return it == edits.end() ? Text{} : it->second;
  }
  void set_edit_text(std::string_view name, const Text& text) override { edits[std::string(name)] = text; }
  bool button_enabled(std::string_view name) const override {
    const auto it = disabled.find(std::string(name));
    // The map holds the inverse, so an absent button counts as enabled; disabling one stores true,
    // which reads back as false.
    return it == disabled.end() || !it->second;
  }
  void set_button_enabled(std::string_view name, bool enabled) override {
    disabled[std::string(name)] = !enabled;
  }
  bool check_box_ticked(std::string_view name) const override {
    const auto it = ticked.find(std::string(name));
    return it != ticked.end() && it->second;
  }
  void set_check_box_ticked(std::string_view name, bool on) override { ticked[std::string(name)] = on; }
  void set_clipboard_text(const Text&) override {}
  void set_focus(std::string_view) override {}
  void show_message_box(const Text&, const Text&) override {}
  void set_status_text(const Text&) override {}
  // Stays 0 even after a period is set.
  int timer_period(std::string_view) const override { return 0; }
  void set_timer_period(std::string_view, int) override {}
  void set_window_topmost(bool) override {}

  std::map<std::string, Text> edits;
  std::map<std::string, bool> disabled;
  std::map<std::string, bool> ticked;
};
