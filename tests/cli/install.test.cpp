// The man page and the install: the page renders without warnings, make install lays out the
// binaries, the page and README under PREFIX inside DESTDIR.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/bytes.h"
#include "support/scratch_directory.h"

namespace calcport::testing {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  const Bytes bytes = ReadAll(path.string());
  return std::string(bytes.begin(), bytes.end());
}

TEST(Install, TheManPageRendersWithoutWarningsAndHoldsEverySection) {
  ScratchDirectory scratch;
  const std::string page = std::string(CALCPORT_SOURCE_DIR) + "/man/calcport.1";
  const std::string command = "MANWIDTH=80 man --warnings -l '" + page + "' >page.txt 2>warnings.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Read("warnings.txt"), "");
  const std::string text = Read("page.txt");
  for (const char* section : {"SYNOPSIS", "THE FULL SCREEN", "COMMANDS", "OPTIONS", "CABLES AND PORT TYPES",
                              "FILES", "PERMISSIONS", "EXIT STATUS", "EXAMPLES", "link.cfg", "--port-type"})
    EXPECT_THAT(text, ::testing::HasSubstr(section));
}

TEST(Install, MakeInstallLaysOutTheFilesUnderDestdir) {
  ScratchDirectory scratch;
  const fs::path stage = scratch.Path() / "stage";
  const std::string command = "DESTDIR='" + stage.string() + "' cmake --install '" +
                              fs::path(CALCPORT_BINARY).parent_path().string() +
                              "' --prefix /usr/local >install.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << Read("install.txt");
  for (const char* file : {"usr/local/bin/calcport", "usr/local/bin/calcsim"}) {
    EXPECT_TRUE(fs::is_regular_file(stage / file)) << file;
    EXPECT_NE(fs::status(stage / file).permissions() & fs::perms::owner_exec, fs::perms::none) << file;
  }
  EXPECT_EQ(Read(stage / "usr/local/share/man/man1/calcport.1"),
            Read(std::string(CALCPORT_SOURCE_DIR) + "/man/calcport.1"));
  EXPECT_TRUE(fs::is_regular_file(stage / "usr/local/share/doc/calcport/README.md"));
}

}  // namespace
}  // namespace calcport::testing
