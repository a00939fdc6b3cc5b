/*
 * Tells new presses from repeats by remembering the keys that are down and the latest release.
 */
#include "app/held_keys.h"

#include <algorithm>

bool HeldKeys::take_press(std::uint8_t code, std::uint32_t time) {
  const bool repeat_pair = last_release_code_ == code && last_release_time_ == time;
  // Cleared on every press, so a release can pair only with the press right after it.
  last_release_code_ = 0;
  const auto held = std::find_if(down_.begin(), down_.end(), [code](const Held& h) { return h.code == code; });
  if (held != down_.end()) {
    // Unsigned: the difference is right across the wrap of the server's clock.
    const bool repeat = time - held->last_press < kLostReleaseMs;
    // Renewed by repeats too, so a key held for many seconds still acts once.
    held->last_press = time;
    return !repeat;
  }
  down_.push_back({code, time});
  return !repeat_pair;
}

void HeldKeys::take_release(std::uint8_t code, std::uint32_t time) {
  down_.erase(std::remove_if(down_.begin(), down_.end(), [code](const Held& h) { return h.code == code; }),
              down_.end());
  last_release_code_ = code;
  last_release_time_ = time;
}
