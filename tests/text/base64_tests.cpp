/*
 * Compares base64_encode with known pairs, then checks the length and the absence of line breaks
 * for growing inputs.
 */
#include <gtest/gtest.h>

#include "text/base64.h"

namespace {

TEST(Base64, Rfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="},
      {"foobar", "Zm9vYmFy"}, {"user:pass", "dXNlcjpwYXNz"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(base64_encode(text_to_bytes(in)), out) << in;
  EXPECT_EQ(base64_encode(Bytes{0x00, 0xFF, 0x10}), "AP8Q");
}

TEST(Base64, LengthIsFourPerThreeBytesWithoutLineBreaks) {
  for (int n = 1; n <= 200; n += 13) {
    const Text out = base64_encode(bytes_blank(n));
    // Integer division rounds up to whole groups: n = 14 gives 16 / 3 = 5 groups, so 20
    // characters.
    EXPECT_EQ(out.size(), static_cast<std::size_t>((n + 2) / 3 * 4));
    EXPECT_EQ(out.find('\n'), Text::npos);
  }
}

}  // namespace
