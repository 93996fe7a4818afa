// The calculator: its arithmetic as a table, and its window under the keys and the mouse.
#include "editor/pocket_calculator.h"

#include <gtest/gtest.h>

#include "ui/desktop.h"
#include "ui/ui_test_support.h"

namespace calcport::editor {
namespace {

using namespace ui;

TEST(PocketCalculatorEngine, WorksLikeAPocketCalculator) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "0"},
      {"12+30=", "42"},
      {"2+3*4=", "20"},  // each operation is done when the next one is pressed
      {"10/4=", "2.5"},
      {"9-12=", "-3"},
      {"1.5*2=", "3"},
      {"1..2", "1.2"},
      {"007", "7"},
      {"5_", "-5"},
      {"5__", "5"},
      {"123\b", "12"},
      {"7\b\b", "0"},
      {"3+*2=", "6"},  // a second operation in a row replaces the first
      {"50+10%", "5"},
      {"50*10%", "0.1"},
      {"7/0=", "Error"},
      {"7/0=5+1=", "Error"},  // nothing but C leaves the error
      {"7/0=C", "0"},
      {"7/0=C5", "5"},
      {"42=", "42"},
      {"2+=", "4"},
      {"12+30=1", "1"},  // a digit after = starts a new number
      {"999999999999999999", "999999999999999"},
  };
  for (const auto& [keys, display] : cases) {
    PocketCalculatorEngine engine;
    for (const char* k = keys; *k; ++k) engine.Press(*k);
    EXPECT_EQ(engine.Display(), display) << keys;
  }
}

class CalculatorWindowTest : public ui::testing::UiTest {};

TEST_F(CalculatorWindowTest, KeysAndTheMouseDriveIt) {
  auto owned = std::make_unique<PocketCalculator>();
  PocketCalculator* calc = owned.get();
  app.InsertWindow(std::move(owned));
  term.Type("12+3");
  term.PushKey(terminal::Key::Enter);
  RunScript();
  EXPECT_EQ(calc->Engine().Display(), "15");
  // The display row shows the number at its right end.
  const Point at = calc->MakeGlobal({3, 2});
  EXPECT_EQ(Text(at.x, at.x + 20, at.y), std::string(17, ' ') + "15 ");

  // The buttons: "*" is in the last column of the third row, "=" the third of the fifth.
  const Point times = calc->MakeGlobal({3 + 3 * 5 + 1, 4 + 2 * 2});
  const Point two = calc->MakeGlobal({3 + 1 * 5 + 1, 4 + 3 * 2});
  const Point equals = calc->MakeGlobal({3 + 2 * 5 + 1, 4 + 4 * 2});
  term.Click(times.x, times.y);
  term.Click(two.x, two.y);
  term.Click(equals.x, equals.y);
  RunScript();
  EXPECT_EQ(calc->Engine().Display(), "30");
  term.PushKey(terminal::Key::Esc);
  RunScript();
  EXPECT_EQ(calc->Engine().Display(), "0");
}

}  // namespace
}  // namespace calcport::editor
