// The judge of a calculator file on files far larger than any calculator could take: a 1 GiB
// zero-filled packet stream and a 100 MB record file of 10 million empty records. Time to the
// refusal, and the growth of the process's peak memory while refusing (run alone for a clean
// figure: --benchmark_filter=Judge).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/file_judge.h"
#include "formats/file_kinds.h"
#include "platform/files/byte_file.h"
#include "platform/os/errors.h"

namespace {

namespace fs = std::filesystem;
using namespace calcport;

// A scratch folder with one file in a folder nested in it, removed afterwards.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& name) {
    std::string pattern = (fs::temp_directory_path() / "calcport-bench-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directory(root_ / "work");
    path_ = (root_ / "work" / name).string();
  }
  ~ScratchFile() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  fs::path root_;
  std::string path_;
};

long PeakKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Judges the file once per iteration; it must be refused.
void JudgeRefused(benchmark::State& state, const std::string& path) {
  const long before = PeakKib();
  for (auto _ : state) {
    files::ByteFile file = files::ByteFile::OpenForReading(path);
    try {
      formats::JudgeFile(file, formats::FileKindOf(path), "");
      state.SkipWithError("the file was taken");
    } catch (const os::FileError& error) {
      benchmark::DoNotOptimize(error.what());
    }
    file.Close();
  }
  state.counters["peak_growth_MiB"] = static_cast<double>(PeakKib() - before) / 1024.0;
}

void BM_JudgeZeroFilledStream(benchmark::State& state) {
  ScratchFile zeros("ZEROS.92_");
  std::ofstream(zeros.Path()).close();
  fs::resize_file(zeros.Path(), uint64_t{1} << 30);  // sparse: no disk space taken
  JudgeRefused(state, zeros.Path());
}
BENCHMARK(BM_JudgeZeroFilledStream)->Unit(benchmark::kMillisecond);

void BM_JudgeTenMillionEmptyRecords(benchmark::State& state) {
  ScratchFile records("MANY.92@");
  {
    std::ofstream out(records.Path(), std::ios::binary);
    out << std::string(58, '\0');
    // Type, a one-byte name, the unexamined byte, size 0, a trailer ending in 0: 10 bytes each.
    const std::string record("\x12\x01r\x00\x00\x00\x00\x00\x00\x00", 10);
    std::string chunk;
    for (int i = 0; i < 100000; ++i) chunk += record;
    for (int i = 0; i < 100; ++i) out << chunk;
  }
  JudgeRefused(state, records.Path());
}
BENCHMARK(BM_JudgeTenMillionEmptyRecords)->Unit(benchmark::kMillisecond);

}  // namespace
