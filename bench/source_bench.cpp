// Loading speed and memory: generated quests of 1, 10 and 100 MB (Windows-1251 text
// with line comments, block comments, continued lines and includes) loaded from disk,
// beside iconv(3) converting the same files from Windows-1251 to CP866. Also a quest
// in a qs2 container. Each load reports its peak heap use against the size of the
// prepared text it made.

#include <benchmark/benchmark.h>
#include <iconv.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "platform/fake_platform_test_support.hpp"
#include "platform/platform.hpp"
#include "source/container.hpp"
#include "source/loader.hpp"

// Heap accounting for the peak-memory figures.
namespace {
size_t g_heap_now = 0;
size_t g_heap_peak = 0;
}  // namespace

void* operator new(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  g_heap_now += malloc_usable_size(p);
  if (g_heap_now > g_heap_peak) g_heap_peak = g_heap_now;
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  g_heap_now -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace zok {
namespace {

namespace fs = std::filesystem;

std::string key_material() { return std::string(56, '\x5A'); }

// Windows-1251 bytes of a few Russian words (letters only, so iconv accepts all).
std::string cp1251(const char* utf8) {
  std::string out;
  for (size_t i = 0; utf8[i];) {
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    unsigned cp = ((b & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
    i += 2;
    if (cp == 0x401)
      out.push_back('\xA8');
    else if (cp == 0x451)
      out.push_back('\xB8');
    else
      out.push_back(static_cast<char>(cp - 0x410 + 0xC0));
  }
  return out;
}

struct QuestFiles {
  std::string main;              // path of the quest
  std::vector<std::string> all;  // the quest and every included file
  size_t bytes = 0;              // their total size
};

// Writes a quest of about `size` bytes: a quarter of it in included files of 16 KB.
QuestFiles generate(const fs::path& dir, const std::string& name, size_t size) {
  static const char* words_utf8[] = {"дорога", "маяк",  "берег",      "старый", "ветер", "ночь",
                                     "огонь",  "лодка", "смотритель", "волна",  "ключ",  "дверь"};
  std::vector<std::string> words;
  for (const char* w : words_utf8) words.push_back(cp1251(w));
  std::mt19937 rng(static_cast<unsigned>(size));
  auto sentence = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (i) s += ' ';
      s += words[rng() % words.size()];
    }
    return s;
  };
  int location = 0;
  auto chunk = [&](std::string& out, size_t target) {
    while (out.size() < target) {
      switch (rng() % 6) {
        case 0:
          out += ":loc" + std::to_string(location++) + "\r\n";
          break;
        case 1:
          out += "pln " + sentence(8) + "; " + sentence(4) + "\r\n";
          break;
        case 2:
          out += "/* " + sentence(5) + "\r\n" + sentence(6) + " */pln " + sentence(3) + "\r\n";
          break;
        case 3:
          out += "pln " + sentence(5) + "\r\n  _ " + sentence(4) + "\r\n";
          break;
        case 4:
          out += "btn loc" + std::to_string(rng() % (location + 1)) + ", " + sentence(3) + "\r\n";
          break;
        default:
          out += "pln " + sentence(10) + "\r\nend\r\n";
          break;
      }
    }
  };
  QuestFiles q;
  const size_t part_size = 16 << 10;
  const size_t parts = size / 4 / part_size;
  const size_t main_size = size - parts * part_size;
  std::string main;
  main.reserve(main_size + 1024);
  for (size_t k = 0; k < parts; ++k) {
    std::string part_name = name + "_part" + std::to_string(k) + ".qst";
    std::string part;
    chunk(part, part_size);
    std::ofstream(dir / part_name, std::ios::binary) << part;
    q.all.push_back((dir / part_name).string());
    q.bytes += part.size();
    chunk(main, main_size * (k + 1) / (parts + 1));
    main += "include \"" + part_name + "\"\r\n";
  }
  chunk(main, main_size);
  q.main = (dir / (name + ".qst")).string();
  std::ofstream(q.main, std::ios::binary) << main;
  q.all.insert(q.all.begin(), q.main);
  q.bytes += main.size();
  return q;
}

// The generated files live in ZOK_BENCH_DIR (run.sh sets it and times the iconv
// command on them afterwards) or in a temporary folder removed at exit.
class Data {
 public:
  static Data& get() {
    static Data data;
    return data;
  }
  const QuestFiles& quest(size_t megabytes) {
    auto it = quests_.find(megabytes);
    if (it == quests_.end()) {
      it = quests_
               .emplace(megabytes,
                        generate(dir_, "quest" + std::to_string(megabytes) + "mb", megabytes << 20))
               .first;
    }
    return it->second;
  }
  const std::string& qs2(size_t megabytes) {
    auto it = qs2_.find(megabytes);
    if (it == qs2_.end()) {
      // One file of plain text (no includes) wrapped in a container.
      QuestFiles plain =
          generate(dir_, "plain" + std::to_string(megabytes) + "mb", megabytes << 20);
      auto files = make_real_file_system();
      std::string text;
      for (const auto& path : plain.all) text += *files->read_file(path, nullptr, SIZE_MAX);
      Container container;
      container.prepare(key_material());
      std::string path = (dir_ / ("quest" + std::to_string(megabytes) + "mb.qs2")).string();
      std::ofstream(path, std::ios::binary) << container.wrap_container(text);
      it = qs2_.emplace(megabytes, path).first;
    }
    return it->second;
  }
  ~Data() {
    if (remove_) fs::remove_all(dir_);
  }

 private:
  Data() {
    if (const char* d = std::getenv("ZOK_BENCH_DIR")) {
      dir_ = d;
      fs::create_directories(dir_);
    } else {
      char templ[] = "/tmp/zok_bench.XXXXXX";
      dir_ = mkdtemp(templ);
      remove_ = true;
    }
  }
  fs::path dir_;
  bool remove_ = false;
  std::map<size_t, QuestFiles> quests_;
  std::map<size_t, std::string> qs2_;
};

void run_load(benchmark::State& state, const std::string& path, size_t input_bytes) {
  auto files = make_real_file_system();
  FakePlatform platform;
  Container container;
  container.prepare(key_material());
  // Includes are named relative to the quest's folder; the loader looks beside the
  // quest when the current folder lacks them.
  size_t final_size = 0;
  size_t peak = 0;
  for (auto _ : state) {
    SourceOptions options;
    SourceTable sources;
    QuestLoader loader(options, *files, platform, container, sources);
    const size_t before = g_heap_now;
    g_heap_peak = g_heap_now;
    int result = loader.load_quest(path);
    if (result != kLoaded) {
      state.SkipWithError("load failed");
      return;
    }
    peak = g_heap_peak - before;
    final_size = sources.entries[0].bytes.size();
    benchmark::DoNotOptimize(sources.entries[0].bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input_bytes));
  state.counters["input_MB"] = static_cast<double>(input_bytes) / (1 << 20);
  state.counters["text_MB"] = static_cast<double>(final_size) / (1 << 20);
  state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["peak_per_text"] = static_cast<double>(peak) / static_cast<double>(final_size);
}

void BM_LoadQuest(benchmark::State& state) {
  const QuestFiles& q = Data::get().quest(static_cast<size_t>(state.range(0)));
  run_load(state, q.main, q.bytes);
}

void BM_LoadQuestQs2(benchmark::State& state) {
  const std::string& path = Data::get().qs2(static_cast<size_t>(state.range(0)));
  run_load(state, path, static_cast<size_t>(std::filesystem::file_size(path)));
}

// iconv(3) from Windows-1251 to CP866 over the same files, read the same way.
void BM_Iconv(benchmark::State& state) {
  const QuestFiles& q = Data::get().quest(static_cast<size_t>(state.range(0)));
  auto files = make_real_file_system();
  iconv_t cd = iconv_open("CP866", "CP1251");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv_open failed");
    return;
  }
  for (auto _ : state) {
    for (const std::string& path : q.all) {
      std::string in = *files->read_file(path, nullptr, SIZE_MAX);
      std::string out(in.size(), '\0');
      char* src = in.data();
      size_t src_left = in.size();
      char* dst = out.data();
      size_t dst_left = out.size();
      if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) {
        state.SkipWithError("iconv failed");
        break;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * q.bytes));
}

BENCHMARK(BM_LoadQuest)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Iconv)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadQuestQs2)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zok

// Large blocks always come fresh from the system, as in a real run, which loads its
// quest once: without this the allocator would keep the blocks of one iteration for
// the next, and the figures would leave out the cost of touching new memory.
int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
