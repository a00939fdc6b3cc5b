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

void Win32GlobalKeys::paste_when_released(std::function<void(bool)> done) {
  if (waiting_) {
    done(false);
    return;
  }
  done_ = std::move(done);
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
  auto done = std::move(done_);
  done_ = nullptr;
  // Held too long: Ctrl+V now would reach the program as Ctrl+Alt+V.
  bool typed = !down;
  if (typed) {
    INPUT inputs[4] = {};
    key_input(inputs[0], VK_CONTROL, false);
    key_input(inputs[1], 'V', false);
    key_input(inputs[2], 'V', true);
    key_input(inputs[3], VK_CONTROL, true);
    // Fewer events than asked (blocked by a program of higher integrity, or
    // another input in between): the paste did not happen as a whole, and a
    // Ctrl left down would turn the user's next key into a shortcut.
    const UINT sent = SendInput(4, inputs, sizeof(INPUT));
    typed = sent == 4;
    if (!typed && sent > 0) SendInput(1, &inputs[3], sizeof(INPUT));
  }
  if (done) done(typed);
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

void Win32MainWindow::paste_into_focused_program(std::function<void(bool)> done) {
  // With a window of ours in front, Ctrl+V would paste into one of its own boxes.
  if (global_keys_ == nullptr || own_window_in_front()) {
    done(false);
    return;
  }
  global_keys_->paste_when_released(std::move(done));
}

// The main window or one of its message boxes: any window of this process.
bool Win32MainWindow::own_window_in_front() const {
  HWND front = GetForegroundWindow();
  DWORD process = 0;
  if (front != nullptr) GetWindowThreadProcessId(front, &process);
  return front != nullptr && process == GetCurrentProcessId();
}

bool Win32MainWindow::paste_waiting() const { return global_keys_ != nullptr && global_keys_->waiting(); }
