// The kinds of file by extension: every model's variable files, backups and flash objects apart.
#include "formats/file_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "packet/models.h"

namespace calcport::formats {
namespace {

TEST(FileKinds, EveryModelsVariableFilesAreKnownWhateverTheirCase) {
  struct Case {
    const char* name;
    FileKind kind;
  };
  const Case cases[] = {
      {"a.82p", FileKind::kZ80Variable},   {"A.82G", FileKind::kZ80Variable},
      {"L1.83l", FileKind::kZ80Variable},  {"p.8xp", FileKind::kZ80Variable},
      {"P.8XP", FileKind::kZ80Variable},   {"y.8xy", FileKind::kZ80Variable},
      {"v.8xv", FileKind::kZ80Variable},   {"g.86g", FileKind::kZ80Variable},
      {"p.89p", FileKind::kTi68kVariable}, {"z.89Z", FileKind::kTi68kVariable},
      {"t.9xt", FileKind::kTi68kVariable}, {"g.v2g", FileKind::kTi68kVariable},
      {"e.92e", FileKind::kTi92Indexed},   {"p.92p", FileKind::kTi92Indexed},
      {"b.8xb", FileKind::kBackupOrFlash}, {"app.8xk", FileKind::kBackupOrFlash},
      {"os.89u", FileKind::kBackupOrFlash}, {"c.V2Q", FileKind::kBackupOrFlash},
      {"b.86b", FileKind::kBackupOrFlash}, {"b.82B", FileKind::kBackupOrFlash},
      // The TI-86's constants are 'k', and neither it nor the TI-92 has flash or such backups.
      {"k.86k", FileKind::kZ80Variable},   {"u.86u", FileKind::kNone},
      {"b.92b", FileKind::kNone},          {"q.82q", FileKind::kNone},
      {"x.8xx", FileKind::kNone},          {"p.8x", FileKind::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(FileKindOf(c.name), c.kind) << c.name;
}

// The browser lists what Send takes: every extension a receive of any model would write, and no
// backup or flash object.
TEST(FileKinds, TheListedKindsAreEveryVariableFileOfEveryModel) {
  auto listed = [](std::string extension) {
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto known = KnownExtensions();
    return std::any_of(known.begin(), known.end(),
                       [&](const KnownExtension& k) { return k.Extension() == extension; });
  };
  for (const packet::ModelInfo& model : packet::Models()) {
    EXPECT_TRUE(listed(std::string(packet::GroupExtension(model)))) << model.name;
    for (int code = 0; code < 256; ++code) {
      if (const auto extension = packet::VariableExtension(model, static_cast<uint8_t>(code))) {
        EXPECT_TRUE(listed(std::string(*extension))) << *extension;
      }
    }
  }
  for (const KnownExtension& known : KnownExtensions())
    EXPECT_NE(known.kind, FileKind::kBackupOrFlash) << known.pattern;
  EXPECT_EQ(std::string(KnownExtensions().back().pattern), "*.TXT");
}

}  // namespace
}  // namespace calcport::formats
