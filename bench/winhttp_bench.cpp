// The Windows request object's cost per HEAD request against a loopback
// page, next to a bare synchronous WinHTTP loop in the same run (one
// session, one connection handle, one request handle per HEAD): the ratio
// is what the object adds. Run under Wine:
//   scripts/wine-run.sh build-win/wine build-win/bench/winhttp_bench.exe [REQUESTS]
//   ... winhttp_bench.exe [REQUESTS [METHOD]]   (METHOD: HEAD, the default, or GET)
// Prints the median of five rounds for each, in microseconds per request.
// Wine's WinHTTP opens a new connection for each HEAD and reuses one for
// GET, so the two methods show the cost with and without connecting.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/loopback_server.h"
#include "web/web_request.h"
#include "web/winhttp_request.h"

namespace {

using Clock = std::chrono::steady_clock;

// Microseconds per call of one round of `requests` calls, median of five.
double median_us(int requests, const std::function<bool()>& one) {
  std::vector<double> rounds;
  for (int r = 0; r < 5; ++r) {
    const auto start = Clock::now();
    for (int i = 0; i < requests; ++i) {
      if (!one()) {
        std::printf("a request failed\n");
        std::exit(1);
      }
    }
    rounds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / requests);
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[rounds.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int requests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const bool get = argc > 2 && std::string(argv[2]) == "GET";
  // A HEAD gets the head of a GET's answer, without its body.
  test_support::LoopbackServer server(
      [](const std::string& request, int) {
        const std::string full = test_support::http_response(200, "OK", {"Date: Mon, 01 Jan 2024 00:00:00 GMT"}, "hello");
        return request.rfind("HEAD ", 0) == 0 ? full.substr(0, full.find("\r\n\r\n") + 4) : full;
      },
      {.lifetime = std::chrono::minutes(30)});
  const std::wstring port_path = L"/";

  const HINTERNET session =
      WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  const HINTERNET connection =
      WinHttpConnect(session, L"127.0.0.1", static_cast<INTERNET_PORT>(server.port()), 0);
  if (connection == nullptr) {
    std::printf("no WinHTTP session\n");
    return 1;
  }
  const auto bare = [&] {
    const HINTERNET r = WinHttpOpenRequest(connection, get ? L"GET" : L"HEAD", port_path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
    bool ok = r != nullptr && WinHttpSendRequest(r, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
              WinHttpReceiveResponse(r, nullptr);
    char body[64];
    DWORD got = 0;
    while (ok && get && WinHttpReadData(r, body, sizeof body, &got) && got > 0) {
    }
    DWORD code = 0, size = sizeof code;
    ok = ok && WinHttpQueryHeaders(r, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                   WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX) &&
         code == 200;
    if (r != nullptr) WinHttpCloseHandle(r);
    return ok;
  };

  const Text url = server.url();
  std::shared_ptr<HttpRequestObject> object = create_http_request_object();
  const auto through_object = [&] {
    int status = 0;
    Text headers;
    web_request({.url = url, .method = get ? 0 : 2, .response_headers = &headers, .status_code = &status,
                 .request_object = &object});
    return status == 200;
  };
  const auto fresh_object = [&] {
    int status = 0;
    Text headers;
    web_request({.url = url, .method = get ? 0 : 2, .response_headers = &headers, .status_code = &status});
    return status == 200;
  };

  // One of each first, so that no round pays for a first start.
  bare();
  through_object();
  fresh_object();
  const double bare_us = median_us(requests, bare);
  const double object_us = median_us(requests, through_object);
  const double fresh_us = median_us(requests, fresh_object);
  std::printf("%s, %d per round, median of 5 rounds, microseconds per request\n", get ? "GET" : "HEAD", requests);
  std::printf("  bare WinHTTP loop            %9.1f\n", bare_us);
  std::printf("  web_request, one object      %9.1f  (%.2fx the bare loop)\n", object_us, object_us / bare_us);
  std::printf("  web_request, new object each %9.1f  (%.2fx the bare loop)\n", fresh_us, fresh_us / bare_us);
  std::printf("  connections the page saw: %d\n", server.connections());
  WinHttpCloseHandle(connection);
  WinHttpCloseHandle(session);
  return 0;
}
