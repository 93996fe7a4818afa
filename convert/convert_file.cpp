// Converting a TI-92 file or a text file into a packet-stream file: the blocks a live send of
// the same file would put on the link, the calculator's replies left out.
#include "convert/convert.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/damaged_file.h"
#include "formats/file_judge.h"
#include "formats/file_kinds.h"
#include "formats/packet_stream.h"
#include "formats/text_variable.h"
#include "formats/ti92_file.h"
#include "formats/ti92_packets.h"
#include "formats/variable_names.h"
#include "packet/packets.h"
#include "platform/files/byte_file.h"
#include "platform/files/directory.h"
#include "platform/files/replaced_file.h"
#include "platform/os/errors.h"
#include "screen/name_prompt.h"
#include "screen/notice.h"
#include "screen/text_ops.h"

namespace calcport::convert {

using formats::Ti92Variable;

namespace {

// Writes the stream of one transfer: per variable its header block, the empty block where the
// sender waits for the clear-to-send, and its data block; then the end block. Every variable
// has been checked to fit before. A stream cut short would replay as a broken transfer, so the
// output takes its name only once whole: on any failure it is dropped, an earlier output of that
// name stays as it was, and the failure is passed on.
class StreamWriter {
 public:
  explicit StreamWriter(const std::string& path) : file_(path) {}

  void Add(const Ti92Variable& variable) {
    Write(formats::BuildTi92HeaderPacket(buffer_, variable));
    Write(0);
    Write(formats::BuildTi92DataBlock(buffer_, variable));
  }

  void Finish() {
    Write(formats::BuildTi92EndPacket(buffer_));
    file_.Commit();
  }

 private:
  void Write(size_t length) {
    formats::WriteStreamBlock(file_.File(), std::span<const uint8_t>(buffer_).first(length));
  }

  files::ReplacedFile file_;
  std::array<uint8_t, packet::kPacketBufferSize> buffer_{};
};

// Asked in the style of the browser's delete question when the output is there already: only
// "y" replaces it.
bool MayWrite(terminal::Console& console, const std::string& output) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(output, error))) return true;
  terminal::TextScreen& screen = console.Screen();
  screen::SetColors(screen, screen::kLightGrey, screen::kBlack);
  screen.Clear();
  screen::SetColors(screen, screen::kLightGrey, screen::kBlue);
  screen.MoveTo(30, 11);
  screen.WriteLine(ReplaceQuestion(output));
  return console.ReadKey() == 'y';
}

void Write(terminal::Console& console, const std::string& output,
           const std::vector<Ti92Variable>& variables) {
  if (!MayWrite(console, output)) return;
  StreamWriter writer(output);
  for (const Ti92Variable& variable : variables) writer.Add(variable);
  writer.Finish();
}

void ConvertText(terminal::Console& console, files::ByteFile& input, const std::string& name,
                 const std::string& output) {
  std::vector<Ti92Variable> variables;
  variables.push_back(formats::EncodeTextFile(input, name));
  Write(console, output, variables);
}

void ConvertTi92(terminal::Console& console, files::ByteFile& input, formats::Ti92Layout layout,
                 const std::string& output) {
  std::vector<Ti92Variable> variables;
  const auto reader = formats::ReadTi92File(input, layout);
  while (auto variable = reader->Next()) variables.push_back(std::move(*variable));
  Write(console, output, variables);
}

}  // namespace

std::string ReplaceQuestion(const std::string& output) { return "Replace " + output + " (y/n)"; }

void ConvertFile(terminal::Console& console, const std::string& name) {
  const files::PathParts parts = files::SplitPath(name);
  const formats::FileKind kind = formats::FileKindOf(name);
  if (!formats::Convertible(kind)) return;
  // The output goes into the current directory, under the input's whole base name.
  const std::string output = parts.base + ".92_";
  files::ByteFile input = files::ByteFile::OpenForReading(name);
  // A text gets its name first, as in Send. A name of any length the prompt takes (up to 255
  // characters) fits the header block.
  std::string textName;
  if (kind == formats::FileKind::kText) {
    textName = screen::AskVariableName(console);
    if (textName.empty()) return;  // the prompt was cancelled: no file is written
  }
  // The input is judged as Send and info judge it: a damaged file fails with its reason, one
  // that no calculator would take is turned down in a notice, and in both cases an earlier
  // conversion of the same name stays as it was.
  try {
    formats::JudgeFile(input, kind, textName);
  } catch (const formats::RefusedFile& refused) {
    std::vector<std::string> lines = refused.Lines();
    lines.push_back(formats::ShownName(name) + " was not converted.");
    screen::ShowNotice(console, lines);
    return;
  }
  input.Seek(0);
  switch (kind) {
    case formats::FileKind::kText: ConvertText(console, input, textName, output); break;
    case formats::FileKind::kTi92Indexed:
      ConvertTi92(console, input, formats::Ti92Layout::kIndexed, output);
      break;
    case formats::FileKind::kTi92Record:
      ConvertTi92(console, input, formats::Ti92Layout::kRecord, output);
      break;
    default: break;
  }
  input.Close();
}

}  // namespace calcport::convert
