// Cutting one fuzz input into the pieces a target needs. A Text never holds a
// zero byte, so the zero byte is the natural separator between texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "text/text.h"

class FuzzInput {
public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  // The bytes up to the next zero byte (or the end).
  Text text() {
    const std::size_t zero = rest_.find('\0');
    Text t(rest_.substr(0, zero));
    rest_ = zero == std::string_view::npos ? std::string_view{} : rest_.substr(zero + 1);
    return t;
  }

  // Four bytes as an int, so every int (INT_MIN too) can come out; zero bytes
  // here are data, not separators. Missing bytes count as zero.
  int number() {
    unsigned char b[4] = {};
    const std::size_t n = rest_.size() < 4 ? rest_.size() : 4;
    std::memcpy(b, rest_.data(), n);
    rest_.remove_prefix(n);
    const std::uint32_t u = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    int i;
    std::memcpy(&i, &u, sizeof i);
    return i;
  }

  bool flag() {
    if (rest_.empty()) return false;
    const bool f = rest_.front() & 1;
    rest_.remove_prefix(1);
    return f;
  }

  // Whatever is left, zero bytes and all.
  std::string_view rest() {
    const std::string_view r = rest_;
    rest_ = {};
    return r;
  }

private:
  std::string_view rest_;
};

// Stops the run with a message libFuzzer records next to the failing input.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)
