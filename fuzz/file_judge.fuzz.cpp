// Fuzzes the judge of calculator files: the first byte chooses the kind, the rest is the file.
// Any input ends in a verdict of one to kMaxFileVariables variables or a FileError.
#include <cstdlib>

#include "formats/damaged_file.h"
#include "formats/file_judge.h"
#include "formats/file_kinds.h"
#include "formats/ti85_file.h"
#include "formats/ti92_file.h"
#include "fuzz_input.h"
#include "platform/os/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calcport;
  using formats::FileKind;
  if (size == 0) return 0;
  constexpr FileKind kKinds[] = {FileKind::kTi85, FileKind::kTi92Indexed, FileKind::kTi92Record,
                                 FileKind::kPacketStream, FileKind::kText};
  const FileKind kind = kKinds[data[0] % std::size(kKinds)];
  files::ByteFile file = fuzz::OpenInput(data + 1, size - 1);
  try {
    const formats::FileVerdict verdict = formats::JudgeFile(file, kind, "t");
    if (verdict.variables.empty() || verdict.variables.size() > formats::kMaxFileVariables)
      std::abort();
    for (const formats::JudgedVariable& variable : verdict.variables) {
      const size_t limit = kind == FileKind::kTi85 ? formats::kTi85MaxVariableData
                           : kind == FileKind::kPacketStream ? 0xFFFFFFFF
                                                             : formats::kTi92MaxContents;
      if (variable.size > limit) std::abort();
    }
  } catch (const os::FileError&) {
  }
  return 0;
}
