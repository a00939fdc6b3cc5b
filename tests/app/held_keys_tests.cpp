// The held-key rule of the X11 global keys, on the event sequences the
// servers send: which presses act.
#include "app/held_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct KeyEvent {
  char kind;  // 'p' press, 'r' release
  std::uint8_t code;
  std::uint32_t time;  // the server's milliseconds
};

struct HeldCase {
  const char* what;
  std::vector<KeyEvent> events;
  std::string taken;  // per press, in order: 1 acts, 0 is a repeat
};

constexpr std::uint8_t k1 = 10, k2 = 11;

// Ctrl+Alt+1 held for a while: the first press, then a repeat every 33 ms
// from 500 ms on, as a server with detectable auto-repeat sends them
// (presses only) and as one without does (a release and a press of the same
// moment each).
std::vector<KeyEvent> held_down(bool detectable) {
  std::vector<KeyEvent> events{{'p', k1, 5000}};
  for (std::uint32_t t = 5500; t < 7000; t += 33) {
    if (!detectable) events.push_back({'r', k1, t});
    events.push_back({'p', k1, t});
  }
  events.push_back({'r', k1, 7010});
  events.push_back({'p', k1, 7200});  // pressed again: acts
  return events;
}

std::string repeat_pattern(std::size_t presses) { return "1" + std::string(presses - 2, '0') + "1"; }

TEST(HeldKeys, EachPressActsOnceHoweverTheServerSendsRepeats) {
  const std::vector<KeyEvent> detectable = held_down(true), plain = held_down(false);
  auto presses = [](const std::vector<KeyEvent>& events) {
    std::size_t n = 0;
    for (const KeyEvent& e : events) n += e.kind == 'p';
    return n;
  };
  const HeldCase cases[] = {
      {"a server with detectable auto-repeat", detectable, repeat_pattern(presses(detectable))},
      {"a server without (release and press at the same time)", plain, repeat_pattern(presses(plain))},
      {"two real taps 80 ms apart", {{'p', k1, 100}, {'r', k1, 140}, {'p', k1, 180}, {'r', k1, 220}}, "11"},
      {"a tap whose release comes at the same time as the next key's press",
       {{'p', k1, 100}, {'r', k1, 150}, {'p', k2, 150}, {'r', k2, 200}}, "11"},
      {"a press 1.1 s after a press whose release was lost", {{'p', k1, 100}, {'p', k1, 1200}}, "11"},
      {"a press 0.9 s after a press whose release was lost: still held", {{'p', k1, 100}, {'p', k1, 1000}}, "10"},
      {"repeats across the wrap of the server's clock",
       {{'p', k1, 0xFFFFFF00u}, {'p', k1, 0xFFFFFFF0u}, {'p', k1, 0x20u}, {'r', k1, 0x40u}, {'p', k1, 0x90u}}, "1001"},
      {"a second key pressed while the first is held", {{'p', k1, 100}, {'p', k2, 300}, {'p', k1, 333}}, "110"},
  };
  for (const HeldCase& c : cases) {
    HeldKeys keys;
    std::string taken;
    for (const KeyEvent& e : c.events) {
      if (e.kind == 'p') taken += keys.take_press(e.code, e.time) ? '1' : '0';
      else keys.take_release(e.code, e.time);
    }
    EXPECT_EQ(taken, c.taken) << c.what;
  }
}

}  // namespace
