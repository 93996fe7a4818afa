// The editor's text: what one key, one move and one screen of lines cost in a 5 KB and a 5 MB text.
#include <benchmark/benchmark.h>

#include <string>

#include "textbuf/search.h"
#include "textbuf/text_buffer.h"

namespace {

using calcport::textbuf::TextBuffer;

constexpr int kScreenRows = 23;  // an editor window over the whole desktop of 80x25
constexpr size_t kScreenColumns = 78;

// About `size` bytes of CR LF lines of varied length, some indented by a tab.
std::string MakeText(size_t size) {
  std::string text;
  text.reserve(size + 100);
  for (size_t line = 0; text.size() < size; ++line) {
    if (line % 5 == 0) text += '\t';
    text.append(20 + line * 7 % 50, char('a' + line % 26));
    text += " word_" + std::to_string(line) + "\r\n";
  }
  return text;
}

// What the view reads to draw the window with the cursor's line in the middle.
size_t ReadScreen(const TextBuffer& text) {
  const size_t cursorLine = text.LineOf(text.Cursor());
  const size_t top = cursorLine > kScreenRows / 2 ? cursorLine - kScreenRows / 2 : 0;
  size_t shown = text.DisplayColumn(text.Cursor());
  for (size_t row = 0; row < kScreenRows; ++row) {
    const std::string line = text.LineText(top + row);
    shown += line.size() < kScreenColumns ? line.size() : kScreenColumns;
    benchmark::DoNotOptimize(line.data());
  }
  return shown;
}

void BM_Load(benchmark::State& state) {
  const std::string bytes = MakeText(size_t(state.range(0)));
  TextBuffer text;
  for (auto _ : state) {
    text.Load(bytes);
    benchmark::DoNotOptimize(text.LineCount());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Load)->Arg(5 << 10)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);

// One iteration is two keys at the middle of the text, a typed byte and a Backspace, each
// followed by reading the screen, as the editor does per key. The undo history grows by two
// steps per iteration, so the count of iterations is fixed.
void BM_KeyAndScreenAtTheMiddle(benchmark::State& state) {
  TextBuffer text(MakeText(size_t(state.range(0))));
  text.SetCursor(text.LineStart(text.LineCount() / 2) + 3);
  for (auto _ : state) {
    text.Type('x');
    benchmark::DoNotOptimize(ReadScreen(text));
    text.DeleteLeft();
    benchmark::DoNotOptimize(ReadScreen(text));
  }
  state.counters["lines"] = double(text.LineCount());
}
BENCHMARK(BM_KeyAndScreenAtTheMiddle)->Arg(5 << 10)->Arg(5 << 20)->Iterations(200000)
    ->Unit(benchmark::kMicrosecond);

// Down and up a line at the same display column, each followed by reading the screen.
void BM_MoveAndScreenAtTheMiddle(benchmark::State& state) {
  TextBuffer text(MakeText(size_t(state.range(0))));
  const size_t middle = text.LineCount() / 2;
  text.SetCursor(text.LineStart(middle) + 3);
  for (auto _ : state) {
    for (size_t line : {middle + 1, middle}) {
      text.SetCursor(text.FromDisplayColumn(line, text.DisplayColumn(text.Cursor())));
      benchmark::DoNotOptimize(ReadScreen(text));
    }
  }
}
BENCHMARK(BM_MoveAndScreenAtTheMiddle)->Arg(5 << 10)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);

// The one cost that grows with the text: the first key after a jump from one end to the other
// moves the gap, and the line index's gap, across the whole text.
void BM_KeyAfterAJumpAcrossTheText(benchmark::State& state) {
  TextBuffer text(MakeText(size_t(state.range(0))));
  bool atEnd = false;
  for (auto _ : state) {
    atEnd = !atEnd;
    text.SetCursor(atEnd ? text.Size() : 0);
    text.Type('x');
  }
}
BENCHMARK(BM_KeyAfterAJumpAcrossTheText)->Arg(5 << 10)->Arg(5 << 20)->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

// Search through the whole text for a word that is not there.
void BM_FindMissingWord(benchmark::State& state) {
  const TextBuffer text(MakeText(size_t(state.range(0))));
  for (auto _ : state)
    benchmark::DoNotOptimize(calcport::textbuf::Find(text, "needle", 0, {.wholeWords = true}));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.Size()));
}
BENCHMARK(BM_FindMissingWord)->Arg(5 << 10)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
