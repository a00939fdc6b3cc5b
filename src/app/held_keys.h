// One press, one action, for global keys heard as raw press and release
// events (X11): a held key repeats, and a repeat must not act again.
//
// With the server's detectable auto-repeat the repeats are presses without
// releases; without it each repeat comes as a release and a press of the
// same moment. Either way a press is taken only when its key was up. A
// release can be lost (the grab ended elsewhere, the focus moved): a press
// more than a second after the last press or repeat of a key that still
// counts as down is taken as new, as repeats follow each other within a
// fraction of a second.
#pragma once

#include <cstdint>
#include <vector>

class HeldKeys {
public:
  // Times are the server's milliseconds, which wrap around after 49 days.
  // True when the press is a new one that acts; false for a repeat.
  bool take_press(std::uint8_t code, std::uint32_t time);
  void take_release(std::uint8_t code, std::uint32_t time);

  static constexpr std::uint32_t kLostReleaseMs = 1000;

private:
  struct Held {
    std::uint8_t code;
    std::uint32_t last_press;  // the press or its latest repeat
  };
  std::vector<Held> down_;
  std::uint8_t last_release_code_ = 0;
  std::uint32_t last_release_time_ = 0;
};
