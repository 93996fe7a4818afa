// The browser on a directory of 10,000 files: building the listing and drawing a full page.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "browser/browser.h"
#include "browser/listing.h"
#include "platform/terminal/console.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/terminal/text_screen.h"

namespace {

namespace fs = std::filesystem;
using namespace calcport;

// A temporary directory of 10,000 files of mixed kinds (and 100 subdirectories), made current
// while the benchmark runs.
class BigDirectory {
 public:
  static constexpr int kFiles = 10000;

  BigDirectory() : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "calcport-bench-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    const char* extensions[] = {".TXT", ".85p", ".92P", ".92_", ".85G", ".82_", ".doc", ".92@"};
    for (int i = 0; i < kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "FILE%05d%s", i, extensions[i % 8]);
      std::ofstream(path_ / name) << "x";
    }
    for (int i = 0; i < 100; ++i) fs::create_directory(path_ / ("DIR" + std::to_string(i)));
    fs::current_path(path_);
  }
  ~BigDirectory() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
  }

 private:
  fs::path previous_;
  fs::path path_;
};

void BM_BuildListing(benchmark::State& state) {
  BigDirectory directory;
  terminal::TextScreen screen;
  const auto mode = static_cast<browser::BrowserMode>(state.range(0));
  size_t count = 0;
  for (auto _ : state) {
    browser::Listing listing = browser::BuildListing(screen, mode);
    count = listing.size();
    benchmark::DoNotOptimize(listing.data());
  }
  state.counters["entries"] = static_cast<double>(count);
}
BENCHMARK(BM_BuildListing)->Arg(browser::kSendMode)->Arg(browser::kConvertMode)
    ->Unit(benchmark::kMillisecond);

// A full page as the browser draws it after a scroll, deep in the listing.
void BM_FullRedraw(benchmark::State& state) {
  BigDirectory directory;
  terminal::TextScreen screen;
  const browser::Listing listing = browser::BuildListing(screen, browser::kSendMode);
  const int count = static_cast<int>(listing.size());
  for (auto _ : state) {
    browser::DrawPage(screen, listing, count, count - 22);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);

// The browser itself: the listing, End (a full redraw at the end of the list), then Esc.
void BM_BrowseToTheEndAndLeave(benchmark::State& state) {
  BigDirectory directory;
  terminal::HeadlessTerminal terminal;
  terminal::Console console(terminal);
  for (auto _ : state) {
    terminal.PushKey(terminal::Key::End);
    terminal.PushKey(terminal::Key::Esc);
    benchmark::DoNotOptimize(browser::BrowseFiles(console, browser::kSendMode));
  }
}
BENCHMARK(BM_BrowseToTheEndAndLeave)->Unit(benchmark::kMillisecond);

}  // namespace
