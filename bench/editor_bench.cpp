// The editor: opening a large text, and one key (a byte typed, then taken back) at its middle
// with the redraw that follows, for a 5 KB and a 5 MB text.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ui/application.h"
#include "ui/desktop.h"
#include "ui/file_editor.h"
#include "ui/screen_io.h"

namespace {

using namespace calcport;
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
  HeadlessScreenIo io{80, 25};
  Application app{io};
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
  HeadlessScreenIo io{80, 25};
  Application app{io};
  EditorShared shared;
  for (auto _ : state) {
    EditWindow window(app.GetDesktop().Extent(), file.string(), shared);
    benchmark::DoNotOptimize(window.GetEditor().Buffer().Size());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_EditorOpenFile)->Arg(5 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
