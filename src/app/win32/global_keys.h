// Global keys on Windows: RegisterHotKey on the main window, and Ctrl+V typed
// with SendInput once the keys that called it are up.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "window/window.h"

class Win32GlobalKeys {
public:
  explicit Win32GlobalKeys(HWND owner) : owner_(owner) {}
  ~Win32GlobalKeys();
  Win32GlobalKeys(const Win32GlobalKeys&) = delete;
  Win32GlobalKeys& operator=(const Win32GlobalKeys&) = delete;

  // Registers each key; returns the digits another program holds.
  std::vector<char> register_keys(const std::vector<GlobalKey>& keys);
  // The event of a WM_HOTKEY, or null when it is none of ours.
  const std::string* event_of(WPARAM id, LPARAM keys);
  // Types Ctrl+V once the modifiers and the last key are up; polls with a
  // window timer, giving up after about 2 s. done(true) once the whole Ctrl+V
  // went into the input stream, done(false) otherwise.
  void paste_when_released(std::function<void(bool typed)> done);
  bool waiting() const { return waiting_; }
  // WM_TIMER: true when the timer was the paste's poll.
  bool on_timer(WPARAM id);

  static constexpr UINT_PTR kPollTimer = 0x4C51;

private:
  bool keys_down() const;
  void try_paste();

  HWND owner_;
  std::vector<std::pair<int, std::string>> registered_;  // hot key id → event
  UINT last_key_ = 0;                                   // virtual key of the last hot key
  bool waiting_ = false;
  std::function<void(bool)> done_;
  ULONGLONG give_up_at_ = 0;
};
