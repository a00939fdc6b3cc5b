// web_request against real HTTP servers on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>

#include "method_cases.h"
#include "support/default_headers.h"
#include "support/loopback_server.h"
#include "support/platform.h"
#include "web/web_request.h"

namespace {

using namespace test_support;

// Host, the default headers, and the lines given after them.
std::vector<std::string> host_and_defaults(const LoopbackServer& server, const std::string& url,
                                           std::vector<std::string> after = {}) {
  // The tests compare header lists element by element, so order counts: Host comes first, then the
  // defaults in the order given for this URL, then the lines in "after".
  std::vector<std::string> lines = {"Host: " + server.address()};
  for (const std::string& line : default_header_lines(url)) lines.push_back(line);
  lines.insert(lines.end(), after.begin(), after.end());
  return lines;
}

// Copies byte for byte, zero bytes included, with no change of encoding, so a test sees the body
// exactly as it was returned.
Text as_text(const Bytes& b) { return Text(b.begin(), b.end()); }

// Answers every request with status 200 and a small body; HEAD gets the
// same head without the body.
LoopbackServer::Handler ok_handler(std::string body = "hello") {
  // The body is captured by value because the handler runs long after this function has returned.
  // The second argument is not used: the answer depends on the request line alone.
  return [body](const std::string& request, int) {
    const std::string full = http_response(200, "OK", {"Date: Mon, 01 Jan 2024 00:00:00 GMT"}, body);
    // rfind with position 0 matches only at the very start, so "HEAD " elsewhere in a request does
    // not count. The + 4 keeps the blank line that ends the head. Content-Length still gives the
    // length of the full body, and a client must not wait for those bytes.
    if (request.rfind("HEAD ", 0) == 0) return full.substr(0, full.find("\r\n\r\n") + 4);
    return full;
  };
}

// A port on 127.0.0.1 where nothing listens.
int closed_port() {
  // The server is started only to obtain a port number, which is read before stop() gives the port
  // up. A connection to it is then refused.
  LoopbackServer gone(std::string{});
  const int port = gone.port();
  gone.stop();
  return port;
}

TEST(WebRequestWire, MethodGoesOnTheWireAsNamed) {
  LoopbackServer server(ok_handler());
  for (const auto& [method, name] : kMethodCases) {
    // Starts at a value no response carries, so the check for 200 also shows that the status was
    // written in this round.
    int status = -1;
    const Bytes body = web_request({.url = server.url("/m"), .method = method, .status_code = &status});
    EXPECT_EQ(request_line(server.last_request()), name + " /m HTTP/1.1") << name;
    EXPECT_EQ(status, 200) << name;
    EXPECT_EQ(as_text(body), name == "HEAD" ? "" : "hello") << name;
  }
}

TEST(WebRequestWire, DefaultHeadersInOrderWithNothingElseAdded) {
  LoopbackServer server(ok_handler());
  const std::string url = server.url("/page?q=1");
  web_request({.url = url});
  // Equality of the whole list, not a search for single lines, is what shows that nothing else was
  // added.
  EXPECT_EQ(sent_header_lines(server.last_request()), host_and_defaults(server, url));

  // POST: the form type, the length and the body; no "Expect".
  web_request({.url = url, .method = 1, .request_data = "a=1&b=2"});
  // "a=1&b=2" is 7 bytes, hence the Content-Length below. The form type and the length come after
  // the defaults, in that order.
  const std::string post = server.last_request();
  EXPECT_EQ(sent_header_lines(post),
            host_and_defaults(server, url, {"Content-Type: application/x-www-form-urlencoded", "Content-Length: 7"}));
  EXPECT_EQ(post.substr(post.find("\r\n\r\n") + 4), "a=1&b=2");

  // Without defaults nothing of curl's own shows up but Host and the length.
  web_request({.url = url, .method = 1, .request_data = "x", .complete_headers = false});
  // Turning the defaults off also drops the form Content-Type, although there is a body.
  EXPECT_EQ(sent_header_lines(server.last_request()),
            (std::vector<std::string>{"Host: " + server.address(), "Content-Length: 1"}));
}

TEST(WebRequestWire, NamesNormalisedAndKeepAliveSkipped) {
  LoopbackServer server(ok_handler());
  // One line for each rule: a name to be capitalised, a keep-alive line to be dropped, a second
  // name whose value must stay as it is, and a line without a colon, which is not a header and is
  // not sent.
  const Text block = "x-my-header: 1\r\nconnection: keep-alive\r\ncontent-type: text/plain\r\nno colon";
  web_request({.url = server.url(), .request_headers = block, .complete_headers = false});
  EXPECT_EQ(sent_header_lines(server.last_request()),
            (std::vector<std::string>{"Host: " + server.address(), "X-My-Header: 1", "Content-Type: text/plain"}));

  // Without normalising, the names keep their case and the keep-alive line is sent. The line
  // without a colon is still left out, so that rule does not depend on the option.
  web_request({.url = server.url(), .request_headers = block, .complete_headers = false, .normalize_headers = false});
  EXPECT_EQ(sent_header_lines(server.last_request()),
            (std::vector<std::string>{"Host: " + server.address(), "x-my-header: 1", "connection: keep-alive",
                                      "content-type: text/plain"}));
}

TEST(WebRequestWire, TextIsUtf8OnTheWireAndGbkBack) {
  // E4 B8 AD is 中 in UTF-8, once in a header and once in the body, to show that the two are
  // treated differently on the way back.
  LoopbackServer server(http_response(200, "OK", {"X-Name: \xE4\xB8\xAD"}, "\xE4\xB8\xAD"));
  Text headers;
  const Bytes body = web_request({.url = server.url(),
                                  .method = 1,
                                  .request_data = "\xD6\xD0\xCE\xC4",  // 中文 in GBK
                                  .request_headers = "X-Name: \xD6\xD0",
                                  .response_headers = &headers});
  const std::string request = server.last_request();
  // Two characters: four bytes in GBK become six in UTF-8.
  EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(request_header(request, "X-Name"), "\xE4\xB8\xAD");
  // Response headers are turned back into GBK, so the three bytes the server sent arrive as D6 D0.
  EXPECT_NE(headers.find("X-Name: \xD6\xD0\r\n"), Text::npos);
  EXPECT_EQ(as_text(body), "\xE4\xB8\xAD");  // the body comes back as it is

  // Bytes go as they are, zero bytes included, in place of the text.
  web_request({.url = server.url(), .method = 3, .request_data = "ignored", .request_bytes = Bytes{0xFF, 0, 'a'}});
  const std::string put = server.last_request();
  // The explicit length 3 is needed: without it the expected string would end at the zero byte and
  // hold FF alone.
  EXPECT_EQ(put.substr(put.find("\r\n\r\n") + 4), std::string("\xFF\0a", 3));
}

TEST(WebRequestWire, LineBreaksCannotAddHeaderLines) {
  LoopbackServer server(ok_handler());
  // The break makes the whole cookie text unusable: no Cookie header is sent, not even one with
  // the part before the break.
  Text cookies = "a=1\r\nX-Evil: 1";
  int status = 0;
  web_request({.url = server.url(),
               .cookies = &cookies,
               .request_headers = "X-A: 1\nX-Evil: 2\r\nX-B: 2",
               .status_code = &status,
               .complete_headers = false});
  EXPECT_EQ(status, 200);
  // The block is split at CR LF only, so "X-A: 1\nX-Evil: 2" is one line with a bare line feed
  // inside. It is dropped whole, and X-B after it still goes out.
  EXPECT_EQ(sent_header_lines(server.last_request()),
            (std::vector<std::string>{"Host: " + server.address(), "X-B: 2"}));
}

TEST(WebRequestWire, CookieHeaderStages) {
  LoopbackServer server(ok_handler());
  Text cookies = "Cookie: a=1; b=2";
  web_request({.url = server.url(), .cookies = &cookies, .cookie_merge = false});
  EXPECT_EQ(request_header(server.last_request(), "Cookie"), "a=1; b=2");
  // The caller's text is rewritten even without merging: "Cookie:" is cut off, but the space after
  // it stays. With merging that space goes too, as expect_silent_failure checks.
  EXPECT_EQ(cookies, " a=1; b=2");

  // An empty cookie text is not the same as none: it sends a Cookie header without a value, while
  // leaving the pointer out, as in the last call here, sends no such header.
  Text empty;
  web_request({.url = server.url(), .cookies = &empty});
  const auto lines = sent_header_lines(server.last_request());
  // Wine's WinHTTP leaves out a Cookie header without a value.
  if (!running_under_wine()) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Cookie:"), lines.end());
  }

  web_request({.url = server.url()});
  EXPECT_EQ(server.last_request().find("Cookie"), std::string::npos);
}

TEST(WebRequestWire, ResponseCookiesCollectedAndMerged) {
  // The lower-case "set-cookie" line is there to show that cookies are collected only from lines
  // spelled "Set-Cookie".
  LoopbackServer server(http_response(
      200, "OK", {"Set-Cookie: a=9; path=/", "set-cookie: skip=1", "Set-Cookie: c=3", "Content-Type: text/plain"}));
  Text cookies = "a=1; b=2", response_cookies, headers;
  web_request({.url = server.url(), .cookies = &cookies, .response_cookies = &response_cookies,
               .response_headers = &headers});
  // Cookies of the response come first, without attributes such as path, then the given ones it
  // did not replace: a=1 gives way to a=9, c=3 is new, and b=2 is left over.
  EXPECT_EQ(cookies, "a=9; c=3; b=2");
  // The response cookies are the merged text as well, so b=2 is in them although the server never
  // sent it.
  EXPECT_EQ(response_cookies, cookies);
  EXPECT_EQ(headers,
            "Set-Cookie: a=9; path=/\r\nset-cookie: skip=1\r\nSet-Cookie: c=3\r\nContent-Type: text/plain\r\n"
            "Content-Length: 0\r\n");
}

TEST(WebRequestWire, RedirectFollowedOrNot) {
  LoopbackServer server([](const std::string& request, int) {
    // The spaces around the path make it match as a whole, between the method and the version.
    if (request_line(request).find(" /loop ") != std::string::npos)
      return http_response(302, "Found", {"Location: /loop"});
    if (request_line(request).find(" /from ") != std::string::npos)
      return http_response(302, "Found", {"Location: /to", "Set-Cookie: hop=1"}, "moved");
    return http_response(200, "OK", {"X-Final: yes"}, "final");
  });
  Text headers;
  int status = 0;
  Bytes body = web_request({.url = server.url("/from"), .response_headers = &headers, .status_code = &status});
  EXPECT_EQ(status, 200);
  EXPECT_EQ(as_text(body), "final");
  // Only the last response is reported: the Location and Set-Cookie lines of the 302 are gone.
  EXPECT_EQ(headers, "X-Final: yes\r\nContent-Length: 5\r\n");
  EXPECT_EQ(server.requests().size(), 2u);

  // The same variables are passed again, so the checks below also show that old headers are
  // replaced and not added to.
  body = web_request(
      {.url = server.url("/from"), .response_headers = &headers, .status_code = &status, .no_redirect = true});
  EXPECT_EQ(status, 302);
  EXPECT_EQ(as_text(body), "moved");
  EXPECT_EQ(headers, "Location: /to\r\nSet-Cookie: hop=1\r\nContent-Length: 5\r\n");
  EXPECT_EQ(server.requests().size(), 3u);

  // Ten redirects are followed, the eleventh is a failure.
  body = web_request({.url = server.url("/loop"), .response_headers = &headers, .status_code = &status});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(headers, "");
  // The first request and ten followed redirects make 11. The eleventh 302 is not followed, and
  // its status and headers are not handed out.
  EXPECT_EQ(server.requests().size(), 3u + 11u);
}

TEST(WebRequestWire, ErrorStatusHandledLikeSuccess) {
  for (const int code : {404, 500}) {
    LoopbackServer server(http_response(code, "Whatever", {"Set-Cookie: e=1"}, "oops"));
    Text headers, response_cookies;
    int status = 0;
    const Bytes body = web_request({.url = server.url(), .response_cookies = &response_cookies,
                                    .response_headers = &headers, .status_code = &status});
    EXPECT_EQ(status, code);
    EXPECT_EQ(as_text(body), "oops");
    EXPECT_EQ(headers, "Set-Cookie: e=1\r\nContent-Length: 4\r\n");
    EXPECT_EQ(response_cookies, "e=1");
  }
}

// Every failure looks the same: empty body, empty headers, status 0, no
// response cookies; given cookies end up merged with nothing.
void expect_silent_failure(WebRequestOptions options) {
  // The outputs start with values that a failure must overwrite, so one left untouched fails the
  // checks. The options are taken by value, since the pointers set below are good only during this
  // call.
  Text headers = "old", response_cookies = "old", cookies = "Cookie: k=1";
  int status = -1;
  options.response_headers = &headers;
  options.response_cookies = &response_cookies;
  options.status_code = &status;
  options.cookies = &cookies;
  const Bytes body = web_request(options);
  EXPECT_TRUE(body.empty()) << options.url;
  EXPECT_EQ(headers, "") << options.url;
  EXPECT_EQ(status, 0) << options.url;
  // "Cookie: k=1" comes back as "k=1": the merge tidies the caller's text even when no response
  // arrived.
  EXPECT_EQ(cookies, "k=1") << options.url;
  EXPECT_EQ(response_cookies, "k=1") << options.url;
}

TEST(WebRequestFailure, UnusableAddressesFailSilently) {
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
  // In turn: a refused connection, no text, no scheme, no host, two schemes that are not HTTP, a
  // port above 65535, and a scheme that is not ASCII.
  for (const std::string& url : {refused, std::string(), std::string("garbage"), std::string("http://"),
                                std::string("ftp://127.0.0.1/"), std::string("file:///etc/hostname"),
                                std::string("http://127.0.0.1:99999/"), std::string("\xD6\xD0://x")})
    expect_silent_failure({.url = url, .timeout_seconds = 2});
}

TEST(WebRequestFailure, ServerThatNeverAnswersTimesOut) {
  LoopbackServer server(ok_handler(), {.answer = false});
  const auto start = std::chrono::steady_clock::now();
  expect_silent_failure({.url = server.url(), .timeout_seconds = 1});
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The request did arrive, so the time was spent waiting for the answer and not on connecting. It
  // also arrived once only: a time-out is not followed by another try.
  EXPECT_EQ(server.requests().size(), 1u);
  // The lower limit is a little under the second asked for, to allow for coarse timers; the upper
  // one leaves room for a slow machine.
  EXPECT_GE(elapsed, std::chrono::milliseconds(900));
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(WebRequestFailure, SlowDownloadThatKeepsMovingIsNotCut) {
  // About 1.5 seconds for the whole answer against a one-second time-out.
  LoopbackServer server(http_response(200, "OK", {}, "0123456789"),
                        {.trickle = std::chrono::milliseconds(300), .trickle_bytes = 10});
  int status = 0;
  // The time-out limits each silence, not the total: the pauses of 0.3 seconds stay below one
  // second, though their sum does not.
  const Bytes body = web_request({.url = server.url(), .status_code = &status, .timeout_seconds = 1});
  EXPECT_EQ(status, 200);
  EXPECT_EQ(as_text(body), "0123456789");
}

TEST(WebRequestObject, GivenObjectServesTwoCallsAndLivesOn) {
  LoopbackServer server(ok_handler());
  std::shared_ptr<HttpRequestObject> object = create_http_request_object();
  ASSERT_TRUE(object);
  // A second owner keeps the first object alive, so the comparison at the end would notice if
  // web_request had put another in its place.
  const auto kept = object;
  for (int i = 0; i < 2; ++i) {
    int status = 0;
    const Bytes body =
        web_request({.url = server.url("/" + std::to_string(i)), .status_code = &status, .request_object = &object});
    EXPECT_EQ(status, 200);
    EXPECT_EQ(as_text(body), "hello");
    EXPECT_EQ(request_line(server.last_request()), "GET /" + std::to_string(i) + " HTTP/1.1");
  }
  EXPECT_EQ(object, kept);
  EXPECT_EQ(object->status(), 200);  // the caller's object still holds the last response
}

TEST(WebRequestObject, GivenEmptyFailsSilently) {
  LoopbackServer server(ok_handler());
  std::shared_ptr<HttpRequestObject> none;
  // A pointer to an empty object is a failure, not a request for web_request to make one of its
  // own: the object stays empty and the server sees no connection.
  expect_silent_failure({.url = server.url(), .request_object = &none});
  EXPECT_FALSE(none);
  EXPECT_EQ(server.connections(), 0);
}

TEST(WebRequestReuse, SequentialRequestsShareOneConnection) {
  // Each method gets a fresh server, so both counts start at zero.
  for (const int method : {0, 2}) {
    LoopbackServer server(ok_handler());
    for (int i = 0; i < 10; ++i) {
      Text headers;
      web_request({.url = server.url(), .method = method, .response_headers = &headers});
      EXPECT_NE(headers.find("Date: Mon, 01 Jan 2024 00:00:00 GMT\r\n"), Text::npos) << method;
    }
    // Checked before the connections, because a single connection proves reuse only if all ten
    // requests arrived. No request object is passed, so the connection outlives each call.
    EXPECT_EQ(server.requests().size(), 10u) << method;
    // Wine's WinHTTP does not put a connection back in its pool after a HEAD
    // request; after a GET it does, as Windows does after both.
    EXPECT_EQ(server.connections(), running_under_wine() && method == 2 ? 10 : 1) << method;
  }
}

TEST(WebRequestProxy, PlainRequestGoesToProxyWithItsCredentials) {
  // The two servers answer with different bodies, which tells who served the request.
  LoopbackServer origin(ok_handler("from origin"));
  LoopbackServer proxy(ok_handler("from proxy"));
  int status = 0;
  const Bytes body = web_request({.url = origin.url("/x"),
                                  .status_code = &status,
                                  .proxy = proxy.address(),
                                  .proxy_user = "user",
                                  .proxy_password = "secret"});
  EXPECT_EQ(status, 200);
  EXPECT_EQ(as_text(body), "from proxy");
  const std::string seen = proxy.last_request();
  // Wine's WinHTTP asks a proxy for the path alone, not the absolute URL.
  EXPECT_EQ(request_line(seen), running_under_wine() ? "GET /x HTTP/1.1" : "GET " + origin.url("/x") + " HTTP/1.1");
  // The value is "user:secret" in Base64. This proxy answers 200 to everything and never asks for
  // credentials, so they have to be sent unasked.
  EXPECT_EQ(request_header(seen, "Proxy-Authorization"), "Basic dXNlcjpzZWNyZXQ=");
  EXPECT_EQ(origin.connections(), 0);
}

}  // namespace
