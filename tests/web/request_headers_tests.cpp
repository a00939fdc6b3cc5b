/*
 * Checks how a header block is completed, normalised, split and handed to a request object. The
 * first tests call the helper functions directly and compare strings. The later ones give
 * web_request a RecordingObject and compare its log, which fixes the order of the calls as well as
 * their text. Several of them switch off completion or normalisation, so that only the stage under
 * test adds lines.
 */
#include <gtest/gtest.h>

#include "method_cases.h"
#include "recording_object.h"
#include "support/default_headers.h"
#include "web/request_headers.h"
#include "web/web_request.h"

namespace {

// The four default lines for the address http://h/p, each after a CR LF.
Text four_lines() {
  // Each line brings its own leading CR LF, so the result can be appended to a block as it is;
  // appended to an empty block, it leaves that block starting with a line break, which the first
  // cases below expect.
  Text block;
  for (const std::string& line : test_support::default_header_lines("http://h/p")) block += "\r\n" + line;
  return block;
}

TEST(AddDefaultHeaders, AppendsWhatTheBlockDoesNotMention) {
  struct Case {
    Text block;
    int method;
    Text expected;
  };
  const Text kFour = four_lines();
  // The user agent is the last of the default lines, so it also closes the expected text when an
  // earlier default is left out.
  const Text kUserAgent = test_support::default_header_lines("http://h/p").back();
  // Method 1 (POST) also gets a form Content-Type unless the block names one; 0 and 2 do not.
  // "x-accept:" suppresses Accept but not Accept-Language, which is looked for separately.
  const Case cases[] = {
      {"", 0, kFour},
      {"", 2, kFour},
      {"", 1, kFour + "\r\nContent-Type: application/x-www-form-urlencoded"},
      {"Content-Type: application/json", 1, "Content-Type: application/json" + kFour},
      // The marker is found anywhere and in any case.
      {"x-accept: text/html", 0,
       "x-accept: text/html\r\nReferer: http://h/p\r\nAccept-Language: zh-cn\r\n" + kUserAgent},
      {"REFERER: a\r\nuser-agent: b", 0, "REFERER: a\r\nuser-agent: b\r\nAccept: */*\r\nAccept-Language: zh-cn"},
  };
  for (const Case& c : cases) EXPECT_EQ(add_default_headers(c.block, c.method, "http://h/p"), c.expected) << c.block;
}

TEST(NormalizeHeaderNames, RecasesNamesOnlyAndDropsLinesWithoutColon) {
  // A letter is raised at the start of the line and after each hyphen, up to the colon. In "
  // leading blank-name" the first character is a blank, so "leading" stays lower case while "name"
  // becomes "Name". Dropped lines take their line breaks with them, so no CR LF remains at either
  // end.
  const std::pair<Text, Text> cases[] = {
      {"content-type: text/plain", "Content-Type: text/plain"},
      {"x-my-header:1", "X-My-Header:1"},
      {"x-accept: text/html\r\nno colon here\r\n\r\nconnection: keep-alive",
       "X-Accept: text/html\r\nConnection: keep-alive"},
      {" leading blank-name: v", " leading blank-Name: v"},
      {"a-b: c-d e", "A-B: c-d e"},
      {"x--y-: 1", "X--Y-: 1"},
      {"\xD6\xD0-x: \xCE\xC4", "\xD6\xD0-X: \xCE\xC4"},  // a GBK lead byte stays as it is
      {"\r\nAccept: */*\r\n", "Accept: */*"},
      {"no colon\r\n\r\n", ""},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_header_names(in), out) << in;
}

TEST(HeaderLineParts, NameValueAndCapitalize) {
  // The split is at the first colon and both parts are trimmed, so later colons stay in the value:
  // "1 : 2".
  EXPECT_EQ(header_name("  X-A :  1 : 2 "), "X-A");
  EXPECT_EQ(header_value("  X-A :  1 : 2 "), "1 : 2");
  EXPECT_EQ(header_name("no colon"), "");
  EXPECT_EQ(header_value("no colon"), "");
  EXPECT_EQ(header_value("X-A:"), "");
  EXPECT_EQ(capitalize_first("abc"), "Abc");
  EXPECT_EQ(capitalize_first(""), "");
  EXPECT_EQ(capitalize_first("\xD6\xD0"), "\xD6\xD0");
}

TEST(ApplyHeaderBlock, SetsEachLineAndSkipsKeepAlive) {
  struct Case {
    Text block;
    std::vector<std::string> calls;
  };
  // In the last case the leading line break causes no call and the exact "Connection: keep-alive"
  // is skipped. The lower-case spelling does not match and goes through, and "no colon" arrives as
  // an empty name and value.
  const Case cases[] = {
      {"X-A: 1", {"Header [X-A] [1]"}},
      {"", {"Header [] []"}},  // one line, empty: the object refuses it
      {"\r\nConnection: keep-alive\r\nConnection: close\r\nconnection: keep-alive\r\nno colon",
       {"Header [Connection] [close]", "Header [connection] [keep-alive]", "Header [] []"}},
  };
  for (const Case& c : cases) {
    RecordingObject o;
    apply_header_block(o, c.block);
    EXPECT_EQ(o.calls, c.calls) << c.block;
  }
}

// The header stages as web_request runs them against one object.
std::vector<std::string> header_calls_of(WebRequestOptions options) {
  // The recorder keeps its own reference, so the log can still be read after web_request whatever
  // happens to the pointer passed in. That pointer is a local, valid just for this call.
  auto recorder = std::make_shared<RecordingObject>();
  std::shared_ptr<HttpRequestObject> object = recorder;
  options.request_object = &object;
  web_request(options);
  return recorder->header_calls();
}

TEST(WebRequestHeaders, DefaultsInOrderWithAndWithoutNormalisation) {
  std::vector<std::string> four;
  for (const auto& [name, value] : test_support::default_headers("http://h/p"))
    four.push_back("Header [" + name + "] [" + value + "]");
  EXPECT_EQ(header_calls_of({.url = "http://h/p"}), four);
  // The default names are already in normalised case, so both settings must give the same calls.
  EXPECT_EQ(header_calls_of({.url = "http://h/p", .normalize_headers = false}), four);

  auto post = four;
  post.push_back("Header [Content-Type] [application/x-www-form-urlencoded]");
  EXPECT_EQ(header_calls_of({.url = "http://h/p", .method = 1}), post);

  EXPECT_EQ(header_calls_of({.url = "http://h/p", .request_headers = "X-A: 1", .complete_headers = false,
                             .normalize_headers = false}),
            std::vector<std::string>{"Header [X-A] [1]"});
}

TEST(WebRequestHeaders, ProxyCredentialsThenCookieThenBlock) {
  Text cookies = "Cookie: a=1; cookie:b=2";
  auto recorder = std::make_shared<RecordingObject>();
  std::shared_ptr<HttpRequestObject> object = recorder;
  // The proxy is set before open, credentials and headers after it. Credentials show up twice, as
  // a SetCredentials call and as a header encoding "user:pa:ss", where the password's colon
  // survives. Removing both cookie markers leaves " a=1; b=2", sent with its leading blank; the
  // later merge trims it in the caller's string.
  web_request({.url = "http://h/",
               .cookies = &cookies,
               .request_headers = "x-a: 1",
               .proxy = "127.0.0.1:8080",
               .proxy_user = "user",
               .proxy_password = "pa:ss",
               .request_object = &object,
               .complete_headers = false});
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{
                                 "SetTimeouts 15000 15000 15000 15000",
                                 "SetProxy 2 127.0.0.1:8080",
                                 "Open GET http://h/",
                                 "SetCredentials user pa:ss 1",
                                 "Header [Proxy-Authorization] [Basic dXNlcjpwYTpzcw==]",
                                 "Header [Cookie] [ a=1; b=2]",
                                 "Header [X-A] [1]",
                                 "SendText []",
                             }));
  // The caller's cookies lose their "Cookie:" markers; no response cookie to merge.
  EXPECT_EQ(cookies, "a=1; b=2");
}

TEST(WebRequestHeaders, CredentialAndCookieConditions) {
  const std::vector<std::string> none;
  // Picks out the credential and cookie calls, so the cases below need not list the default
  // headers as well.
  auto creds = [](const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.rfind("SetCredentials", 0) == 0 || c.find("Proxy-Authorization") != std::string::npos ||
          c.find("[Cookie]") != std::string::npos)
        out.push_back(c);
    return out;
  };
  auto calls_of = [](WebRequestOptions o) {
    auto recorder = std::make_shared<RecordingObject>();
    std::shared_ptr<HttpRequestObject> object = recorder;
    o.request_object = &object;
    web_request(o);
    return recorder->calls;
  };
  // A proxy without a user, or a user without a proxy, sends no credentials.
  EXPECT_EQ(creds(calls_of({.url = "http://h/", .proxy = "p:1"})), none);
  EXPECT_EQ(creds(calls_of({.url = "http://h/", .proxy_user = "u"})), none);
  // With target 0 the object still gets the credentials, but no Proxy-Authorization header is
  // added. The two blanks surround the empty password.
  EXPECT_EQ(creds(calls_of({.url = "http://h/", .proxy = "p:1", .proxy_user = "u", .credentials_target = 0})),
            std::vector<std::string>{"SetCredentials u  0"});

  Text empty;
  // A cookie string that is given but empty still produces a Cookie header; the cases above pass
  // no string and get none.
  EXPECT_EQ(creds(calls_of({.url = "http://h/", .cookies = &empty})), std::vector<std::string>{"Header [Cookie] []"});
  EXPECT_EQ(empty, "");
}

TEST(WebRequestSteps, MethodTimeoutsRedirectAndBody) {
  // With completion off and no proxy, the log has fixed places that the checks below index:
  // time-outs at 0, open at 1, an option at 2 and send at the end.
  auto calls_of = [](WebRequestOptions o) {
    auto recorder = std::make_shared<RecordingObject>();
    std::shared_ptr<HttpRequestObject> object = recorder;
    o.request_object = &object;
    o.complete_headers = false;
    o.normalize_headers = false;
    o.request_headers = "X: 1";
    web_request(o);
    return recorder->calls;
  };
  for (const auto& [method, name] : kMethodCases)
    EXPECT_EQ(calls_of({.url = "u", .method = method})[1], "Open " + name + " u") << name;

  // Seconds become milliseconds: 3 gives 3000, and 3000000 would give 3000000000, so it is capped
  // at the largest int. Nothing, 0 and -5 fall back to 15 seconds, while -1 skips the call and
  // makes open the first line.
  const std::pair<std::optional<int>, std::string> timeouts[] = {
      {std::nullopt, "SetTimeouts 15000 15000 15000 15000"}, {0, "SetTimeouts 15000 15000 15000 15000"},
      {3, "SetTimeouts 3000 3000 3000 3000"}, {-5, "SetTimeouts 15000 15000 15000 15000"},
      {3000000, "SetTimeouts 2147483647 2147483647 2147483647 2147483647"}, {-1, "Open GET u"}};
  for (const auto& [seconds, first] : timeouts)
    EXPECT_EQ(calls_of({.url = "u", .timeout_seconds = seconds})[0], first);

  EXPECT_EQ(calls_of({.url = "u", .no_redirect = true})[2], "Option 6 0");
  // Bytes win over text when both are given. The length 15 is explicit because a plain literal
  // would end at the zero byte: 11 characters up to the bracket, 3 bytes and the closing bracket.
  EXPECT_EQ(calls_of({.url = "u", .request_data = "text", .request_bytes = Bytes{'b', 0, 'c'}}).back(),
            std::string("SendBytes [b\0c]", 15));
  // Bytes that are present but empty do not count, so the text is sent.
  EXPECT_EQ(calls_of({.url = "u", .request_data = "text", .request_bytes = Bytes{}}).back(), "SendText [text]");
}

}  // namespace
