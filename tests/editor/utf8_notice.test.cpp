// Opening a file written as UTF-8 says once why its accented letters look odd.
#include <gtest/gtest.h>

#include "editor/editor_test_support.h"

namespace calcport::editor {
namespace {

using testing::EditorTest;
using testing::WriteAll;

TEST_F(EditorTest, AUtf8FileIsNamedOnTheStatusLineUntilTheNextKey) {
  WriteAll("CAFE.TXT", "caf\xc3\xa9\r\n");
  WriteAll("PLAIN.TXT", "cafe\r\n");
  app.OpenEditor("PLAIN.TXT", true);
  Run();
  EXPECT_FALSE(Shows("UTF-8"));
  app.OpenEditor("CAFE.TXT", true);
  Run();
  EXPECT_TRUE(Shows("UTF-8 text: every byte shows as its CP437 character")) << Row(24);
  Keys("{Right}");
  Run();
  EXPECT_FALSE(Shows("UTF-8")) << Row(24);
  EXPECT_TRUE(Shows("F2 Save")) << Row(24);
}

}  // namespace
}  // namespace calcport::editor
