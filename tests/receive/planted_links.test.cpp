// A symbolic link planted at a name that the receive writes, or a second name of a file outside
// the directory, is replaced by the received file; the file outside is never written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "receive/receive_rig.h"

namespace calcport::testing {
namespace {

namespace fs = std::filesystem;
using sim::Model;
using sim::Variable;

enum class LinkKind { kSymbolic, kHard };

// Every name that a receive writes, with a link planted at it to a file outside the directory.
void PlantAndReceive(LinkKind kind) {
  struct Case {
    const char* what;
    Model model;
    std::vector<Variable> memory;
    const char* group;  // nullptr for one file per variable
    std::vector<std::string> linked;
    std::vector<std::string> files;  // what is left: the names that were linked, less any that
                                     // the receive only used on the way
  };
  const Case cases[] = {
      {"a TI-85 single file", Model::Ti85, {{"A", 0, Bytes(10, 1)}}, nullptr, {"A.85N"}, {"A.85N"}},
      {"a TI-82 single file", Model::Ti82, {{"A", 0, Bytes(9, 1)}}, nullptr, {"A.82_"}, {"A.82_"}},
      {"a TI-92 single file", Model::Ti92, {{"a", 0, Bytes(11, 4)}}, nullptr, {"a.92_"}, {"a.92_"}},
      {"a TI-85 group and its work file", Model::Ti85, {{"A", 0, Bytes(10, 1)}}, "GRP",
       {"File.tmp", "GRP.85G"}, {"File.tmp", "GRP.85G"}},
      {"a TI-92 group and the name it grows under", Model::Ti92, {{"a", 0, Bytes(11, 4)}}, "GRP",
       {"GRP.92_", "GRP.part.92_"}, {"GRP.92_"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReceiveRig rig(c.model, 1, c.memory);
    const fs::path outside = rig.directory.Path().parent_path();
    for (const std::string& name : c.linked) {
      WriteFile(outside / ("victim-" + name), Bytes(3, 0xEE));
      if (kind == LinkKind::kSymbolic)
        fs::create_symlink(outside / ("victim-" + name), rig.directory.Path() / name);
      else
        fs::create_hard_link(outside / ("victim-" + name), rig.directory.Path() / name);
    }
    // Replaced rather than kept, so that every name holds a new file (a link kept as a backup
    // stays the link it was).
    rig.Receive(c.group != nullptr, c.group ? c.group : "", files::Earlier::kReplaced);
    ASSERT_FALSE(rig.link.AbortFlag);
    EXPECT_EQ(rig.Files(), c.files) << "no temporary file is left";
    for (const std::string& name : c.files) {
      EXPECT_FALSE(fs::is_symlink(rig.directory.Path() / name)) << name;
      EXPECT_EQ(fs::hard_link_count(rig.directory.Path() / name), 1u) << name;
      EXPECT_GT(rig.File(name).size(), 3u) << name;
    }
    for (const std::string& name : c.linked)
      EXPECT_EQ(ReadFile(outside / ("victim-" + name)), Bytes(3, 0xEE)) << name;
  }
}

TEST(PlantedLinks, EveryNameTheReceiveWritesReplacesTheLinkAndNotItsTarget) {
  PlantAndReceive(LinkKind::kSymbolic);
}

// A name that another file shares (a hard link) is given a new file; the other name keeps its
// bytes.
TEST(PlantedLinks, EveryNameTheReceiveWritesGetsANewFileAndNotOneSharedWithAnotherName) {
  PlantAndReceive(LinkKind::kHard);
}

}  // namespace
}  // namespace calcport::testing
