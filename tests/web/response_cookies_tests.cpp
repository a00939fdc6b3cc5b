#include <gtest/gtest.h>

#include "recording_object.h"
#include "web/response_cookies.h"
#include "web/web_request.h"

namespace {

TEST(CollectResponseCookies, KeepsEachPairOfExactSetCookieLines) {
  const std::pair<Text, Text> cases[] = {
      {"Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2; HttpOnly\r\n", "a=1; b=2"},
      {"Date: x\r\nSet-Cookie: c=3\r\n", "c=3"},
      {"Set-Cookie:  c=3  \r\n", "c=3"},
      {"set-cookie: a=1; path=/\r\nSet-Cookie:a=1\r\n", ""},
      {"Set-Cookie: ; path=/\r\nSet-Cookie: a=1\r\n", "; a=1"},
      {"Content-Type: text/html\r\n", ""},
      {"", ""},
  };
  for (const auto& [headers, cookies] : cases) EXPECT_EQ(collect_response_cookies(headers), cookies) << headers;
}

// Runs web_request on an object that answers with the header block given.
struct CookieRun {
  Text response_cookies = "stale";
  Bytes body;
};

CookieRun run_with_headers(const Text& response_headers, Text* cookies, std::optional<bool> merge) {
  auto recorder = std::make_shared<RecordingObject>();
  recorder->headers_to_give = response_headers;
  std::shared_ptr<HttpRequestObject> object = recorder;
  CookieRun run;
  web_request({.url = "http://h/",
               .cookies = cookies,
               .response_cookies = &run.response_cookies,
               .request_object = &object,
               .cookie_merge = merge});
  return run;
}

TEST(ResponseCookieMerge, MergesIntoGivenCookiesUnlessTurnedOff) {
  const Text set = "Set-Cookie: a=9; path=/\r\nSet-Cookie: c=3\r\n";

  Text cookies = "Cookie: a=1; b=2";
  EXPECT_EQ(run_with_headers(set, &cookies, std::nullopt).response_cookies, cookies);
  EXPECT_EQ(cookies, "a=9; c=3; b=2");

  cookies = "Cookie: a=1; b=2";
  EXPECT_EQ(run_with_headers(set, &cookies, false).response_cookies, "a=9; c=3");
  EXPECT_EQ(cookies, " a=1; b=2");  // as the cookie header stage left it

  // Cookies omitted: nothing to merge into, the collected pairs come back.
  EXPECT_EQ(run_with_headers(set, nullptr, true).response_cookies, "a=9; c=3");

  // A failed exchange collects nothing; the given cookies are merged with nothing.
  cookies = " b=2;";
  EXPECT_EQ(run_with_headers("", &cookies, std::nullopt).response_cookies, "b=2");
  EXPECT_EQ(cookies, "b=2");
}

}  // namespace
