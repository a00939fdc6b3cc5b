// The WinHTTP session's TLS versions: which set is offered, and what the
// session reads back.
#include <windows.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <vector>

#include "support/loopback_server.h"
#include "web/request_object.h"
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

// What WinHttpSetOption was handed for a session, and what it answered.
struct HandedOption {
  void* session;
  unsigned long option, length, value;
  bool taken;
};
std::mutex handed_lock;
std::vector<HandedOption> handed;

int note_then_set(void* session, unsigned long option, void* buffer, unsigned long length) {
  const BOOL taken = WinHttpSetOption(session, option, buffer, length);
  const unsigned long value = length == sizeof(DWORD) ? *static_cast<const DWORD*>(buffer) : 0;
  std::lock_guard<std::mutex> guard(handed_lock);
  handed.push_back({session, option, length, value, taken != FALSE});
  return taken;
}

// A request through a proxy of its own gets a new session (and, in a fresh
// process, the direct one is made too): the option id and the value that
// WinHttpSetOption itself was handed for each, not what the code notes
// about itself.
TEST(WinHttpTls, ANewSessionHandsWinHttpTheTls12And13Option) {
  test_support::LoopbackServer proxy(test_support::http_response(200, "OK"));
  set_session_option_setter(note_then_set);
  const auto object = create_http_request_object();
  ASSERT_TRUE(object);
  object->set_proxy(kProxySettingNamed, proxy.address());
  object->open("GET", proxy.url("/tls"), false);
  object->send(Text{});
  set_session_option_setter(nullptr);
  EXPECT_EQ(object->status(), 200);
  std::lock_guard<std::mutex> guard(handed_lock);
  ASSERT_FALSE(handed.empty()) << "WinHttpSetOption was not called for the new session";
  for (std::size_t i = 0; i < handed.size(); ++i) {
    const HandedOption& h = handed[i];
    EXPECT_EQ(h.option, static_cast<unsigned long>(WINHTTP_OPTION_SECURE_PROTOCOLS)) << i;
    EXPECT_EQ(h.length, sizeof(DWORD)) << i;
    // A session's first set is 1.2 and 1.3; a system without 1.3 (Windows
    // 7) refuses it, and that session is then handed 1.2 alone.
    const bool retry = i > 0 && handed[i - 1].session == h.session;
    EXPECT_EQ(h.value, retry ? kTls12 : kTls12 | kTls13) << i << std::hex << ": " << h.value;
    if (retry) {
      EXPECT_FALSE(handed[i - 1].taken) << i << ": handed again after it was taken";
    }
    const bool last_of_session = i + 1 == handed.size() || handed[i + 1].session != h.session;
    if (last_of_session) {
      EXPECT_TRUE(h.taken) << i << ": WinHTTP refused TLS 1.2 too";
    }
  }
}

}  // namespace
