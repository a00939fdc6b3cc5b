// Another X client that holds a global key, as a program that took it first
// does: grabs Ctrl+Alt+DIGIT on the root window, says "held" (or "refused"),
// and prints "pressed" for each press it gets until it is ended.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] < '0' || argv[1][0] > '9') return 2;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 1;
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
  const int count = setup->max_keycode - setup->min_keycode + 1;
  xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
      c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
  if (map == nullptr) return 1;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
  xcb_keycode_t code = 0;
  for (int i = 0; i < count && code == 0; ++i)
    if (syms[i * map->keysyms_per_keycode] == static_cast<xcb_keysym_t>(argv[1][0]))
      code = static_cast<xcb_keycode_t>(setup->min_keycode + i);
  std::free(map);
  xcb_generic_error_t* error = xcb_request_check(
      c, xcb_grab_key_checked(c, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, code, XCB_GRAB_MODE_ASYNC,
                              XCB_GRAB_MODE_ASYNC));
  std::printf("%s\n", error == nullptr ? "held" : "refused");
  std::fflush(stdout);
  std::free(error);
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
    if ((e->response_type & 0x7f) == XCB_KEY_PRESS) {
      std::printf("pressed\n");
      std::fflush(stdout);
    }
    std::free(e);
  }
  xcb_disconnect(c);
  return 0;
}
