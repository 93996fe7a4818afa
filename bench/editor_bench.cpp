// The editor: opening a large text, and one key (a byte typed, then taken back) at its middle
// with the redraw that follows, for a 5 KB and a 5 MB text.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "editor/file_editor.h"
#include "platform/terminal/headless_terminal.h"
#include "ui/application.h"
#include "ui/desktop.h"

namespace {

using namespace calcport;
using namespace calcport::editor;
using namespace calcport::ui;

// Lines of text such as people write, each ended by CR LF, `bytes` long in all.
std::string Text(size_t bytes) {
  const std::string line = "The quick brown fox jumps over the lazy dog; 0123456789 again.\r\n";
  std::string text;
  text.reserve(bytes + line.size());
  while (text.size() < bytes) text += line;
  text.resize(bytes);
  return text;
}

struct EditorOnScreen {
  terminal::HeadlessTerminal term{80, 25};
  Application app{term};
  EditorShared shared;
  FileEditor* editor;

  explicit EditorOnScreen(size_t bytes) {
    auto window = std::make_unique<EditWindow>(app.GetDesktop().Extent(), "", shared);
    editor = &window->GetEditor();
    editor->Buffer().Load(Text(bytes));
    app.InsertWindow(std::move(window));
    editor->Buffer().SetCursor(editor->Buffer().Size() / 2);
    editor->TextChanged();
    app.Redraw();
  }
  void Key(const terminal::KeyEvent& key) {
    Event e = Event::OfKey(key);
    app.Dispatch(e);
    app.Redraw();
  }
};

void BM_EditorKeyAtTheMiddle(benchmark::State& state) {
  EditorOnScreen screen(static_cast<size_t>(state.range(0)));
  const terminal::KeyEvent typed = terminal::KeyEvent::Char('x');
  const terminal::KeyEvent back = terminal::KeyEvent::Of(terminal::Key::Backspace);
  for (auto _ : state) {
    screen.Key(typed);
    screen.Key(back);
  }
  // Two keys per iteration, each with its redraw.
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_EditorKeyAtTheMiddle)->Arg(5 << 10)->Arg(5 << 20)->Unit(benchmark::kMicrosecond);

void BM_EditorOpenFile(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("calcport-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "BIG.TXT";
  std::ofstream(file, std::ios::binary) << Text(static_cast<size_t>(state.range(0)));
  terminal::HeadlessTerminal term{80, 25};
  Application app{term};
  EditorShared shared;
  for (auto _ : state) {
    EditWindow window(app.GetDesktop().Extent(), file.string(), shared);
    benchmark::DoNotOptimize(window.GetEditor().Buffer().Size());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_EditorOpenFile)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A key (a byte typed, then taken back) with its redraw at the start (0) and at the end (1) of
// a text that is one line of 2 MB: the line is drawn from the byte under the window's left edge,
// and columns come from the tabs, so the end costs what the start does.
void BM_EditorKeyOnA2MbLine(benchmark::State& state) {
  terminal::HeadlessTerminal term{80, 25};
  Application app{term};
  EditorShared shared;
  auto window = std::make_unique<EditWindow>(app.GetDesktop().Extent(), "", shared);
  FileEditor* editor = &window->GetEditor();
  editor->Buffer().Load(std::string(2 << 20, 'w'));
  app.InsertWindow(std::move(window));
  editor->Buffer().SetCursor(state.range(0) ? editor->Buffer().Size() : 0);
  editor->TextChanged();
  app.Redraw();
  for (auto _ : state) {
    for (const terminal::KeyEvent& key :
         {terminal::KeyEvent::Char('x'), terminal::KeyEvent::Of(terminal::Key::Backspace)}) {
      Event e = Event::OfKey(key);
      app.Dispatch(e);
      app.Redraw();
    }
  }
  state.SetLabel(state.range(0) ? "at the end (was 9 ms, about 560 times the start)"
                                : "at the start");
}
BENCHMARK(BM_EditorKeyOnA2MbLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return 0;
}

// The memory a 5 MB text costs: in a child process, the peak resident size while the file is
// opened and 20000 bytes are typed into its middle (enough to grow the text), over what the
// process held before, as a multiple of the file's size.
void BM_EditorMemoryOfA5MbText(benchmark::State& state) {
  constexpr size_t kSize = 5 << 20;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("calcport-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "BIG.TXT";
  std::ofstream(file, std::ios::binary) << Text(kSize);
  double ratio = 0;
  for (auto _ : state) {
    int fds[2];
    if (::pipe(fds) != 0) break;
    const pid_t child = ::fork();
    if (child == 0) {
      terminal::HeadlessTerminal term{80, 25};
      Application app{term};
      EditorShared shared;
      // What the benches before left free goes back to the system, and the peak starts anew.
      malloc_trim(0);
      std::ofstream("/proc/self/clear_refs") << "5";
      const long before = StatusKb("VmRSS:");
      auto window = std::make_unique<EditWindow>(app.GetDesktop().Extent(), file.string(), shared);
      FileEditor& editor = window->GetEditor();
      app.InsertWindow(std::move(window));
      editor.Buffer().SetCursor(kSize / 2);
      for (int i = 0; i < 20000; ++i) {
        Event e = Event::OfKey(terminal::KeyEvent::Char('k'));
        app.Dispatch(e);
      }
      app.Redraw();
      const double peak = double(StatusKb("VmHWM:") - before) * 1024 / double(kSize);
      (void)!::write(fds[1], &peak, sizeof peak);
      ::_exit(0);
    }
    ::close(fds[1]);
    if (::read(fds[0], &ratio, sizeof ratio) != sizeof ratio) ratio = -1;
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
  }
  std::filesystem::remove_all(dir);
  state.counters["peak_x_text"] = ratio;
  state.SetLabel("peak memory as a multiple of the text (was 3.7)");
}
BENCHMARK(BM_EditorMemoryOfA5MbText)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
