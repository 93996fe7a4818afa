// The man pages and the install: the pages render without warnings, and the install lays out
// under PREFIX inside DESTDIR what a distribution takes: stripped, hardened binaries, the pages
// compressed, README, the copyright and the changelog.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/bytes.h"
#include "support/scratch_directory.h"

namespace calcport::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

std::string Read(const fs::path& path) {
  const Bytes bytes = ReadAll(path.string());
  return std::string(bytes.begin(), bytes.end());
}

std::string Source(const std::string& file) { return std::string(CALCPORT_SOURCE_DIR) + "/" + file; }

// What a command prints, with its status.
std::string Shell(const std::string& command, int& status) {
  status = std::system((command + " >run.txt 2>&1").c_str());
  return Read("run.txt");
}

TEST(Install, TheManPagesRenderWithoutWarningsAndHoldEverySection) {
  ScratchDirectory scratch;
  struct Case {
    const char* page;
    std::vector<const char*> sections;
  };
  const Case cases[] = {
      {"man/calcport.1",
       {"SYNOPSIS", "THE FULL SCREEN", "COMMANDS", "OPTIONS", "OUTPUT", "JSON", "CABLES AND PORT TYPES",
        "FILES", "PERMISSIONS", "SIGNALS", "EXIT STATUS", "130", "143", "EXAMPLES", "link.cfg", "--cable"}},
      {"man/calcsim.1", {"SYNOPSIS", "--wire", "--pty", "Faults", "EXIT STATUS", "EXAMPLES", "calcport(1)"}},
  };
  for (const Case& c : cases) {
    const std::string command =
        "MANWIDTH=80 man --warnings -l '" + Source(c.page) + "' >page.txt 2>warnings.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << c.page;
    EXPECT_EQ(Read("warnings.txt"), "") << c.page;
    const std::string text = Read("page.txt");
    for (const char* section : c.sections) EXPECT_THAT(text, HasSubstr(section)) << c.page;
  }
}

TEST(Install, MakeInstallLaysOutWhatADistributionTakes) {
  ScratchDirectory scratch;
  const fs::path stage = scratch.Path() / "stage";
  int status = 0;
  const std::string install = Shell("DESTDIR='" + stage.string() + "' cmake --install '" +
                                      fs::path(CALCPORT_BINARY).parent_path().string() +
                                      "' --prefix /usr/local",
                                  status);
  ASSERT_EQ(status, 0) << install;
  const fs::path prefix = stage / "usr/local";
  for (const char* file : {"bin/calcport", "bin/calcsim"}) {
    EXPECT_NE(fs::status(prefix / file).permissions() & fs::perms::owner_exec, fs::perms::none) << file;
    // Stripped, and without the compiler's name and version in a .comment section.
    const std::string sections = Shell("readelf -S -W '" + (prefix / file).string() + "'", status);
    ASSERT_EQ(status, 0) << sections;
    EXPECT_THAT(sections, Not(HasSubstr(".symtab"))) << file;
    EXPECT_THAT(sections, Not(HasSubstr(".debug"))) << file;
    EXPECT_THAT(sections, Not(HasSubstr(".comment"))) << file;
    // Hardened: a position-independent executable with full RELRO and the stack protector.
    const std::string elf = Shell("readelf -h -l -d --dyn-syms -W '" + (prefix / file).string() + "'", status);
    EXPECT_THAT(elf, HasSubstr("DYN (Position-Independent Executable file)")) << file;
    EXPECT_THAT(elf, HasSubstr("GNU_RELRO")) << file;
    EXPECT_THAT(elf, HasSubstr("BIND_NOW")) << file;
    EXPECT_THAT(elf, HasSubstr("__stack_chk_fail")) << file;
#if defined(_FORTIFY_SOURCE) && _FORTIFY_SOURCE > 0
    // Built as this test is: the checked forms of the C library's calls.
    EXPECT_THAT(elf, HasSubstr("_chk@")) << file;
#endif
  }
  // The pages as they are, compressed; the copyright holds the licence.
  for (const char* page : {"calcport.1", "calcsim.1"}) {
    const fs::path compressed = prefix / "share/man/man1" / (std::string(page) + ".gz");
    ASSERT_TRUE(fs::is_regular_file(compressed)) << page;
    EXPECT_EQ(Shell("gzip -dc '" + compressed.string() + "'", status), Read(Source("man/" + std::string(page))));
  }
  const fs::path doc = prefix / "share/doc/calcport";
  EXPECT_TRUE(fs::is_regular_file(doc / "README.md"));
  EXPECT_THAT(Read(doc / "copyright"), HasSubstr(" IN NO EVENT SHALL THE\n AUTHORS OR COPYRIGHT HOLDERS"));
  EXPECT_THAT(Shell("gzip -dc '" + (doc / "changelog.gz").string() + "'", status),
              ::testing::StartsWith("calcport (" CALCPORT_VERSION ") "));
}

}  // namespace
}  // namespace calcport::testing
