// The WinHTTP session's TLS versions: which set is offered, and what the
// session reads back.
#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "web/winhttp_request.h"

namespace {

constexpr unsigned long kTls12 = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
constexpr unsigned long kTls13 = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;

TEST(WinHttpTls, TwelveAndThirteenThenTwelveAloneThenTheSystemsOwn) {
  const struct {
    const char* what;
    unsigned long refused_with;  // a set holding any of these is refused
    unsigned long taken;
    std::vector<unsigned long> offered;
  } cases[] = {
      {"a system that knows both", 0, kTls12 | kTls13, {kTls12 | kTls13}},
      {"Windows 7 with its TLS 1.2 update: 1.3 refused", kTls13, kTls12, {kTls12 | kTls13, kTls12}},
      {"a system that refuses both", kTls12 | kTls13, 0, {kTls12 | kTls13, kTls12}},
  };
  for (const auto& c : cases) {
    std::vector<unsigned long> offered;
    const unsigned long taken = choose_tls_protocols([&](unsigned long protocols) {
      offered.push_back(protocols);
      return (protocols & c.refused_with) == 0;
    });
    EXPECT_EQ(taken, c.taken) << c.what;
    EXPECT_EQ(offered, c.offered) << c.what;
  }
}

// The process's own session: the set it was given, and what WinHTTP reads
// back. Wine 8 takes the option but does not read it back; the read-back is
// checked where the system gives it.
TEST(WinHttpTls, TheSessionIsGivenTls12AndThirteen) {
  ASSERT_TRUE(WinHttpRequestObject::available());
  const SessionTls tls = winhttp_session_tls();
  EXPECT_EQ(tls.taken, kTls12 | kTls13) << std::hex << tls.taken;
  if (tls.read_back_known) {
    EXPECT_EQ(tls.read_back, tls.taken) << std::hex << tls.read_back;
  } else {
    std::printf("WinHTTP here does not read the TLS versions back (Wine does not)\n");
  }
}

}  // namespace
