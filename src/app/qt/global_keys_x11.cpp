#include "app/qt/global_keys_x11.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTimer>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace {

constexpr xcb_keysym_t kControlL = 0xffe3;
constexpr xcb_keysym_t kNumLock = 0xff7f;
constexpr xcb_keysym_t kLowerV = 0x0076;
constexpr std::uint16_t kCtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

template <typename T>
struct Freed {
  T* p;
  ~Freed() { std::free(p); }
};

}  // namespace

struct X11GlobalKeys::Impl {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  std::function<void(const std::string&)> on_key;
  std::vector<std::pair<xcb_keycode_t, std::string>> grabbed;  // keycode → event
  std::uint16_t num_lock = 0;                                 // NumLock's modifier bit
  QTimer poll;
  QDeadlineTimer give_up;
  std::function<void(bool)> on_done;

  // The first keycode whose unshifted symbol is sym; 0 when the keymap has none.
  xcb_keycode_t keycode_of(xcb_keysym_t sym) const {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Freed<xcb_get_keyboard_mapping_reply_t> map{xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr)};
    if (map.p == nullptr) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.p);
    const int per = map.p->keysyms_per_keycode;
    for (int i = 0; i < count; ++i)
      for (int j = 0; j < per && j < 2; ++j)
        if (syms[i * per + j] == sym) return static_cast<xcb_keycode_t>(setup->min_keycode + i);
    return 0;
  }

  std::uint16_t modifier_of(xcb_keycode_t code) const {
    if (code == 0) return 0;
    Freed<xcb_get_modifier_mapping_reply_t> map{
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr)};
    if (map.p == nullptr) return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.p);
    const int per = map.p->keycodes_per_modifier;
    for (int m = 0; m < 8; ++m)
      for (int k = 0; k < per; ++k)
        if (codes[m * per + k] == code) return static_cast<std::uint16_t>(1u << m);
    return 0;
  }

  // Any key still down. Not only the modifiers: until the digit is released
  // too, the grab it set off stays active and would take the Ctrl+V for us.
  bool keys_down() const {
    Freed<xcb_query_keymap_reply_t> map{xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr)};
    if (map.p == nullptr) return false;
    for (std::uint8_t byte : map.p->keys)
      if (byte != 0) return true;
    return false;
  }

  void type_ctrl_v() {
    const xcb_keycode_t ctrl = keycode_of(kControlL), v = keycode_of(kLowerV);
    if (ctrl == 0 || v == 0) return;
    const auto fake = [this](std::uint8_t type, xcb_keycode_t code) {
      xcb_test_fake_input(connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    fake(XCB_KEY_PRESS, ctrl);
    fake(XCB_KEY_PRESS, v);
    fake(XCB_KEY_RELEASE, v);
    fake(XCB_KEY_RELEASE, ctrl);
    xcb_flush(connection);
  }

  void try_paste() {
    const bool down = keys_down();
    if (down && !give_up.hasExpired()) return;  // the poll comes back
    poll.stop();
    if (!down) type_ctrl_v();
    auto done = std::move(on_done);
    on_done = nullptr;
    if (done) done(!down);
  }
};

std::unique_ptr<X11GlobalKeys> make_x11_global_keys(std::function<void(const std::string&)> on_key) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return nullptr;
  auto impl = std::make_unique<X11GlobalKeys::Impl>();
  impl->connection = x11->connection();
  impl->root = xcb_setup_roots_iterator(xcb_get_setup(impl->connection)).data->root;
  impl->on_key = std::move(on_key);
  impl->num_lock = impl->modifier_of(impl->keycode_of(kNumLock));
  return std::make_unique<X11GlobalKeys>(std::move(impl));
}

X11GlobalKeys::X11GlobalKeys(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  // Polled, not waited for: the clipboard is served from this event loop.
  impl_->poll.setInterval(5);
  QObject::connect(&impl_->poll, &QTimer::timeout, &impl_->poll, [this] { impl_->try_paste(); });
  QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalKeys::~X11GlobalKeys() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
  for (const auto& [code, event] : impl_->grabbed) xcb_ungrab_key(impl_->connection, code, impl_->root, XCB_MOD_MASK_ANY);
  xcb_flush(impl_->connection);
}

std::vector<char> X11GlobalKeys::grab(const std::vector<GlobalKey>& keys) {
  std::vector<char> taken;
  // The key must work with NumLock or CapsLock on: a grab matches the
  // modifier state exactly, so each key is grabbed four times.
  const std::uint16_t locks[] = {0, impl_->num_lock, XCB_MOD_MASK_LOCK,
                                 static_cast<std::uint16_t>(impl_->num_lock | XCB_MOD_MASK_LOCK)};
  for (const GlobalKey& key : keys) {
    const xcb_keycode_t code = impl_->keycode_of(static_cast<xcb_keysym_t>(key.digit));
    if (code == 0) {
      taken.push_back(key.digit);
      continue;
    }
    bool refused = false;
    for (std::size_t i = 0; i < 4; ++i) {
      if (i > 0 && locks[i] == locks[i - 1]) continue;  // no NumLock in this keymap
      // owner_events off: the press comes to the root window even when one
      // of this program's own windows has the focus.
      xcb_void_cookie_t cookie = xcb_grab_key_checked(impl_->connection, 0, impl_->root,
                                                       static_cast<std::uint16_t>(kCtrlAlt | locks[i]), code,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      Freed<xcb_generic_error_t> error{xcb_request_check(impl_->connection, cookie)};
      // BadAccess: another client holds this combination.
      if (error.p != nullptr) refused = true;
    }
    if (refused) {
      // Another client holds it: it stays that client's, in every lock state.
      for (std::uint16_t lock : locks)
        xcb_ungrab_key(impl_->connection, code, impl_->root, static_cast<std::uint16_t>(kCtrlAlt | lock));
      taken.push_back(key.digit);
    } else {
      impl_->grabbed.emplace_back(code, key.event);
    }
  }
  xcb_flush(impl_->connection);
  return taken;
}

void X11GlobalKeys::paste_when_released(std::function<void(bool)> on_done) {
  impl_->on_done = std::move(on_done);
  impl_->give_up.setRemainingTime(2000);
  impl_->poll.start();
  impl_->try_paste();  // keys already up: typed at once
}

bool X11GlobalKeys::paste_waiting() const { return impl_->poll.isActive(); }

bool X11GlobalKeys::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
  auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
  if (press->event != impl_->root || (press->state & kCtrlAlt) != kCtrlAlt) return false;
  for (const auto& [code, name] : impl_->grabbed) {
    if (code == press->detail) {
      // Handled after the filter returns, so a handler's own X requests do
      // not run inside the toolkit's event dispatch.
      QTimer::singleShot(0, &impl_->poll, [this, name = name] { impl_->on_key(name); });
      return true;
    }
  }
  return false;
}
