// Save and load of the record file with all 25 groups filled, on a file in a
// temporary directory. A save includes its flush to disk, which the disk
// decides; the /dev/shm runs (memory, where the flush costs nothing) show the
// program's own share.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "records/profile.h"
#include "records/records.h"
#include "support/memory_window.h"
#include "text/codepage.h"

namespace fs = std::filesystem;

namespace {

// Where the temporary directory goes: 0 the system's temporary directory, 1 /dev/shm.
fs::path base_directory(int where) {
  if (where == 1 && fs::is_directory("/dev/shm")) return "/dev/shm";
  return fs::temp_directory_path();
}

struct Fixture {
  explicit Fixture(int where) {
    std::string pattern = (base_directory(where) / "lanqilu-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    file = dir / "信息.ini";
    const char* keys[] = {"姓名", "身份证", "手机号"};
    const char* values[] = {"欧阳娜娜", "11010119900101123X", "13800000000"};
    for (int n = 1; n <= 25; ++n)
      for (int f = 0; f < 3; ++f)
        window.set_edit_text("编辑框" + std::to_string(n) + "_" + keys[f], utf8_to_text(values[f]));
  }
  ~Fixture() { fs::remove_all(dir); }
  fs::path dir, file;
  test_support::MemoryWindow window;
};

void BM_SaveRecords(benchmark::State& state) {
  Fixture fx(static_cast<int>(state.range(0)));
  for (auto _ : state) save_records(fx.window, fx.file);
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(fx.file));
}
BENCHMARK(BM_SaveRecords)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_LoadRecords(benchmark::State& state) {
  Fixture fx(static_cast<int>(state.range(0)));
  save_records(fx.window, fx.file);
  test_support::MemoryWindow target;
  for (auto _ : state) load_records(target, fx.file);
}
BENCHMARK(BM_LoadRecords)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_StoreRememberFlag(benchmark::State& state) {
  Fixture fx(static_cast<int>(state.range(0)));
  save_records(fx.window, fx.file);
  for (auto _ : state) {
    fx.window.set_check_box_ticked("选择框_记住配置", !fx.window.check_box_ticked("选择框_记住配置"));
    store_remember_flag(fx.window, fx.file);
  }
}
BENCHMARK(BM_StoreRememberFlag)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1)->Repetitions(9)->ReportAggregatesOnly(true);

// The parse and look-ups alone, without the file system.
void BM_ProfileParseAndRead75(benchmark::State& state) {
  Fixture fx(static_cast<int>(state.range(0)));
  save_records(fx.window, fx.file);
  std::string contents;
  {
    std::FILE* f = std::fopen(fx.file.c_str(), "rb");
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) contents.append(buf, n);
    std::fclose(f);
  }
  std::vector<ProfileQuery> queries;
  for (const char* s : {"第一组", "第二组", "第三组", "第四组", "第五组", "第六组", "第七组", "第八组",
                        "第九组", "第十组", "第十一组", "第十二组", "第十三组", "第十四组", "第十五组",
                        "第十六组", "第十七组", "第十八组", "第十九组", "第二十组", "第二十一组",
                        "第二十二组", "第二十三组", "第二十四组", "第二十五组"})
    for (const char* k : {"姓名", "身份证", "手机号"}) queries.push_back({utf8_to_text(s), utf8_to_text(k)});
  for (auto _ : state) benchmark::DoNotOptimize(profile_read_all(contents, queries));
}
BENCHMARK(BM_ProfileParseAndRead75)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
