// Text operations at two sizes 16x apart: each must stay one pass over its
// input, so the larger size should cost about 16x, never 256x.
#include <benchmark/benchmark.h>

#include "text/base64.h"
#include "text/cookies.h"
#include "text/extract.h"
#include "text/text.h"

namespace {

// Mixed ASCII and GBK: header-like lines with Chinese words and blanks.
Text mixed_text(std::size_t size) {
  // Each hex escape must be followed by a character that is not a hex digit, since C++ would read
  // that digit into the escape.
  static const Text kPiece =
      "Set-Cookie: sid=42; path=/\r\n\xD6\xD0\xCE\xC4 \xA1\xA1name=\xD5\xC5\xC8\xFD; ";
  Text t;
  // The loop overshoots by less than one piece, so this room spares any reallocation.
  t.reserve(size + kPiece.size());
  while (t.size() < size) t += kPiece;
  t.resize(size);
  // The cut may fall between the two bytes of a GBK character, and a lone lead byte would pair
  // with whatever a caller appends, such as the blanks or "<<" below. An x after a lead byte
  // completes a pair, and in place of one it stands alone.
  if (static_cast<unsigned char>(t.back()) >= 0x80) t.back() = 'x';
  return t;
}

void Args(benchmark::internal::Benchmark* b) { b->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond); }

void BM_text_find(benchmark::State& s) {
  const Text t = mixed_text(static_cast<std::size_t>(s.range(0)));
  // The needle occurs nowhere, so the search cannot stop early.
  for (auto _ : s) benchmark::DoNotOptimize(text_find(t, "not-there", std::nullopt, true));
}
BENCHMARK(BM_text_find)->Apply(Args);

void BM_text_find_last(benchmark::State& s) {
  const Text t = mixed_text(static_cast<std::size_t>(s.range(0)));
  for (auto _ : s) benchmark::DoNotOptimize(text_find_last(t, "sid="));
}
BENCHMARK(BM_text_find_last)->Apply(Args);

void BM_text_replace(benchmark::State& s) {
  const Text t = mixed_text(static_cast<std::size_t>(s.range(0)));
  for (auto _ : s) benchmark::DoNotOptimize(text_replace(t, "set-cookie:", "", false));
}
BENCHMARK(BM_text_replace)->Apply(Args);

void BM_text_split(benchmark::State& s) {
  const Text t = mixed_text(static_cast<std::size_t>(s.range(0)));
  for (auto _ : s) benchmark::DoNotOptimize(text_split(t, "; "));
}
BENCHMARK(BM_text_split)->Apply(Args);

void BM_text_trim(benchmark::State& s) {
  const Text t = "  " + mixed_text(static_cast<std::size_t>(s.range(0))) + "  ";
  for (auto _ : s) benchmark::DoNotOptimize(text_trim(t));
}
BENCHMARK(BM_text_trim)->Apply(Args);

void BM_text_between(benchmark::State& s) {
  const Text t = mixed_text(static_cast<std::size_t>(s.range(0))) + "<<x>>";
  // The marks stand only at the very end, so the whole text is crossed before the first match.
  for (auto _ : s) benchmark::DoNotOptimize(text_between(t, "<<", ">>"));
}
BENCHMARK(BM_text_between)->Apply(Args);

void BM_base64_encode(benchmark::State& s) {
  const Bytes b = text_to_bytes(mixed_text(static_cast<std::size_t>(s.range(0))));
  for (auto _ : s) benchmark::DoNotOptimize(base64_encode(b));
}
BENCHMARK(BM_base64_encode)->Apply(Args);

void BM_merge_cookies(benchmark::State& s) {
  const int pairs = static_cast<int>(s.range(0));
  Text old_text, new_text;
  for (int i = 0; i < pairs; ++i) {
    old_text += "old" + std::to_string(i) + "=v; ";
    // Every third name repeats an old one: with 100 pairs, 34 are shared and 66 are new, so both
    // cases of a merge are met.
    new_text += (i % 3 == 0 ? "old" : "new") + std::to_string(i) + "=w; ";
  }
  for (auto _ : s) {
    // Fresh copies keep each round's input the same whatever the merge does to its arguments;
    // their cost is part of the time.
    Text o = old_text, n = new_text;
    benchmark::DoNotOptimize(merge_cookies(o, n));
  }
}
BENCHMARK(BM_merge_cookies)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
