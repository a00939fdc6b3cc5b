#include "app/win32/global_keys.h"

#include "app/win32/main_window.h"

namespace {

constexpr int kFirstHotKeyId = 0x4C00;  // application ids lie below 0xC000

void key_input(INPUT& input, WORD key, bool up) {
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  // Programs that read scan codes (games, some browsers' handlers) see a real key.
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
}

}  // namespace

Win32GlobalKeys::~Win32GlobalKeys() {
  if (waiting_) KillTimer(owner_, kPollTimer);
  for (const auto& [id, event] : registered_) UnregisterHotKey(owner_, id);
}

std::vector<char> Win32GlobalKeys::register_keys(const std::vector<GlobalKey>& keys) {
  std::vector<char> taken;
  int id = kFirstHotKeyId + static_cast<int>(registered_.size());
  for (const GlobalKey& key : keys) {
    // MOD_NOREPEAT: a held key is one press, not a paste per repeat.
    if (RegisterHotKey(owner_, id, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, static_cast<UINT>(key.digit))) {
      registered_.emplace_back(id++, key.event);
    } else {
      taken.push_back(key.digit);  // ERROR_HOTKEY_ALREADY_REGISTERED: another program's
    }
  }
  return taken;
}

const std::string* Win32GlobalKeys::event_of(WPARAM id, LPARAM keys) {
  for (const auto& [ours, event] : registered_) {
    if (static_cast<WPARAM>(ours) == id) {
      last_key_ = HIWORD(keys);
      return &event;
    }
  }
  return nullptr;
}

bool Win32GlobalKeys::keys_down() const {
  const int keys[] = {VK_CONTROL, VK_MENU, VK_SHIFT, VK_LWIN, VK_RWIN, static_cast<int>(last_key_)};
  for (int key : keys)
    if (key != 0 && (GetAsyncKeyState(key) & 0x8000) != 0) return true;
  return false;
}

void Win32GlobalKeys::paste_when_released() {
  if (waiting_) return;
  give_up_at_ = GetTickCount64() + 2000;
  waiting_ = true;
  try_paste();
  if (waiting_) SetTimer(owner_, kPollTimer, USER_TIMER_MINIMUM, nullptr);
}

bool Win32GlobalKeys::on_timer(WPARAM id) {
  if (id != kPollTimer) return false;
  try_paste();
  return true;
}

void Win32GlobalKeys::try_paste() {
  const bool down = keys_down();
  if (down && GetTickCount64() < give_up_at_) return;
  KillTimer(owner_, kPollTimer);
  waiting_ = false;
  if (down) {
    // Held too long: Ctrl+V now would reach the program as Ctrl+Alt+V.
    MessageBeep(MB_ICONWARNING);
    return;
  }
  INPUT inputs[4] = {};
  key_input(inputs[0], VK_CONTROL, false);
  key_input(inputs[1], 'V', false);
  key_input(inputs[2], 'V', true);
  key_input(inputs[3], VK_CONTROL, true);
  SendInput(4, inputs, sizeof(INPUT));
}

// --- The main window's share ------------------------------------------------

GlobalKeysResult Win32MainWindow::register_global_keys(const std::vector<GlobalKey>& keys) {
  GlobalKeysResult result;
  if (hwnd_ == nullptr) {
    result.reach = GlobalKeysResult::Reach::nowhere;
    return result;
  }
  if (global_keys_ == nullptr) global_keys_ = std::make_unique<Win32GlobalKeys>(hwnd_);
  result.taken = global_keys_->register_keys(keys);
  return result;
}

void Win32MainWindow::paste_into_focused_program() {
  // With this window in front, Ctrl+V would paste into one of its own boxes.
  if (global_keys_ == nullptr || GetForegroundWindow() == hwnd_) return;
  global_keys_->paste_when_released();
}

bool Win32MainWindow::paste_waiting() const { return global_keys_ != nullptr && global_keys_->waiting(); }
