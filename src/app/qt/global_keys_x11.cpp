#include "app/qt/global_keys_x11.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QTimer>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "app/held_keys.h"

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
  HeldKeys held;  // a held key counts once

  // For each of syms, the first keycode whose unshifted symbol it is (0 when
  // the keymap has none): one look at the keymap, one round trip, for all.
  std::vector<xcb_keycode_t> keycodes_of(std::initializer_list<xcb_keysym_t> syms) const {
    std::vector<xcb_keycode_t> codes(syms.size(), 0);
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Freed<xcb_get_keyboard_mapping_reply_t> map{xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
        nullptr)};
    if (map.p == nullptr) return codes;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(map.p);
    const int per = map.p->keysyms_per_keycode;
    for (int i = 0; i < count; ++i)
      for (int j = 0; j < per && j < 2; ++j)
        for (std::size_t k = 0; k < syms.size(); ++k)
          if (codes[k] == 0 && keysyms[i * per + j] == syms.begin()[k])
            codes[k] = static_cast<xcb_keycode_t>(setup->min_keycode + i);
    return codes;
  }
  xcb_keycode_t keycode_of(xcb_keysym_t sym) const { return keycodes_of({sym})[0]; }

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

  // False when Ctrl+V could not be typed: no XTEST, no key for Ctrl or V in
  // the keymap, or the server refused a fake key.
  bool type_ctrl_v() {
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection, &xcb_test_id);
    if (xtest == nullptr || !xtest->present) return false;
    const std::vector<xcb_keycode_t> codes = keycodes_of({kControlL, kLowerV});
    const xcb_keycode_t ctrl = codes[0], v = codes[1];
    if (ctrl == 0 || v == 0) return false;
    const auto fake = [this](std::uint8_t type, xcb_keycode_t code) {
      return xcb_test_fake_input_checked(connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    const xcb_void_cookie_t cookies[] = {fake(XCB_KEY_PRESS, ctrl), fake(XCB_KEY_PRESS, v),
                                         fake(XCB_KEY_RELEASE, v), fake(XCB_KEY_RELEASE, ctrl)};
    bool typed = true;
    for (const xcb_void_cookie_t& cookie : cookies) {
      Freed<xcb_generic_error_t> error{xcb_request_check(connection, cookie)};
      if (error.p != nullptr) typed = false;
    }
    return typed;
  }

  void try_paste() {
    const bool held = keys_down();
    if (held && !give_up.hasExpired()) return;  // the poll comes back
    poll.stop();
    const bool typed = !held && type_ctrl_v();
    auto done = std::move(on_done);
    on_done = nullptr;
    if (done) done(typed);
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
  // Every millisecond, and precisely: the modifiers are let go after the
  // grab has ended, unseen here, and each tick of waiting is a tick the
  // paste comes later. A poll is one small round trip to the server.
  impl_->poll.setInterval(1);
  impl_->poll.setTimerType(Qt::PreciseTimer);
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

unsigned long X11GlobalKeys::focus_window() const {
  Freed<xcb_get_input_focus_reply_t> focus{
      xcb_get_input_focus_reply(impl_->connection, xcb_get_input_focus(impl_->connection), nullptr)};
  return focus.p == nullptr ? 0 : focus.p->focus;
}

bool X11GlobalKeys::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  const std::uint8_t kind = event->response_type & 0x7f;
  if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
  // Press and release events share one layout.
  auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
  if (press->event != impl_->root) return false;
  const auto grabbed = std::find_if(impl_->grabbed.begin(), impl_->grabbed.end(),
                                    [press](const auto& key) { return key.first == press->detail; });
  if (grabbed == impl_->grabbed.end()) return false;
  // The release ends the grab the press set off, whatever modifiers are
  // still down by then.
  if (kind == XCB_KEY_RELEASE) {
    impl_->held.take_release(press->detail, press->time);
    // A paste waiting for the keys tries again at once rather than at the
    // next poll; after the filter returns, as a key's handler.
    if (impl_->poll.isActive())
      QTimer::singleShot(0, &impl_->poll, [this] {
        if (impl_->poll.isActive()) impl_->try_paste();  // not typed in between
      });
    return true;
  }
  if ((press->state & kCtrlAlt) != kCtrlAlt) return false;
  if (!impl_->held.take_press(press->detail, press->time)) return true;  // a repeat of a held key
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
