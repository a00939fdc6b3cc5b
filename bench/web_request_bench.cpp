// 1,000 sequential HEAD requests to a loopback server: through web_request,
// and through one raw curl easy handle reused, as the floor to compare with.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "support/loopback_server.h"
#include "web/web_request.h"

namespace {

constexpr int kRequests = 1000;

// Started on the first call and then shared by both benchmarks. The answer announces five bytes
// but carries none, which is right for HEAD only: a client sending GET would wait for the body.
test_support::LoopbackServer& server() {
  static test_support::LoopbackServer s(
      "HTTP/1.1 200 OK\r\nDate: Mon, 01 Jan 2024 00:00:00 GMT\r\nContent-Length: 5\r\n\r\n",
      {.lifetime = std::chrono::minutes(30)});
  return s;
}

void BM_WebRequestHead(benchmark::State& state) {
  const Text url = server().url();
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      Text headers;
      web_request({.url = url, .method = 2, .response_headers = &headers});
      benchmark::DoNotOptimize(headers);
    }
  }
}

// curl takes a count other than the one it handed over as a failure and ends the transfer, so the
// full size is returned.
size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_RawCurlHead(benchmark::State& state) {
  const std::string url = server().url();
  // Kept across all rounds, so curl can reuse its open connection.
  CURL* h = curl_easy_init();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &discard);
  for (auto _ : state) {
    for (int i = 0; i < kRequests; ++i) {
      const CURLcode r = curl_easy_perform(h);
      benchmark::DoNotOptimize(r);
    }
  }
  curl_easy_cleanup(h);
}

// Real time counts the waiting on the socket, which CPU time would miss. One iteration is 1,000
// requests, so 50 ms here means 50 µs each.
BENCHMARK(BM_WebRequestHead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawCurlHead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
