// Converting a TI-92 file or a text file into a packet-stream file: the blocks a live send of
// the same file would put on the link, the calculator's replies left out.
#include "convert/convert.h"

#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/packet_stream.h"
#include "formats/text_variable.h"
#include "formats/ti92_file.h"
#include "formats/ti92_packets.h"
#include "link/packets.h"
#include "platform/files/byte_file.h"
#include "platform/files/directory.h"
#include "platform/os/errors.h"
#include "screen/name_prompt.h"
#include "screen/notice.h"

namespace calcport::convert {

using formats::Ti92Variable;

namespace {

enum class InputKind { kNone, kIndexed, kRecord, kText };

InputKind KindOf(std::string_view extension) {
  std::string upper(extension);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == ".92P" || upper == ".92G" || upper == ".92F") return InputKind::kIndexed;
  if (upper == ".92@") return InputKind::kRecord;
  if (upper == ".TXT") return InputKind::kText;
  return InputKind::kNone;
}

std::string Shown(std::string_view name) {
  std::string shown = "\"";
  for (char c : name) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  return shown + "\"";
}

// Writes the stream of one transfer: per variable its header block, the empty block where the
// sender waits for the clear-to-send, and its data block; then the end block. Every variable
// has been checked to fit before. A stream cut short would replay as a broken transfer, so on
// any failure the output is removed and the failure passed on.
class StreamWriter {
 public:
  explicit StreamWriter(std::string path)
      : path_(std::move(path)), file_(files::ByteFile::Create(path_)) {}
  ~StreamWriter() {
    if (done_) return;
    file_ = {};
    try {
      files::DeleteFile(path_);
    } catch (const os::FileError&) {
      // The failure that brought us here is the one to report.
    }
  }

  void Add(const Ti92Variable& variable) {
    Write(formats::BuildTi92HeaderPacket(buffer_, variable));
    Write(0);
    Write(formats::BuildTi92DataBlock(buffer_, variable));
  }

  void Finish() {
    Write(formats::BuildTi92EndPacket(buffer_));
    file_->Close();
    done_ = true;
  }

 private:
  void Write(size_t length) {
    formats::WriteStreamBlock(*file_, std::span<const uint8_t>(buffer_).first(length));
  }

  std::string path_;
  std::optional<files::ByteFile> file_;
  std::array<uint8_t, link::kPacketBufferSize> buffer_{};
  bool done_ = false;
};

void NotConverted(terminal::Console& console, const std::string& input, std::string first,
                  std::string second) {
  screen::ShowNotice(console, {first, second, Shown(input) + " was not converted."});
}

bool TooLarge(terminal::Console& console, const std::string& input,
              const Ti92Variable& variable) {
  if (variable.Size() <= formats::kTi92MaxContents) return false;
  NotConverted(console, input,
               "The variable " + Shown(variable.name) + " holds " +
                   std::to_string(variable.Size()) + " bytes.",
               "A TI-92 variable can carry at most " +
                   std::to_string(formats::kTi92MaxContents) + " bytes.");
  return true;
}

void ConvertText(terminal::Console& console, files::ByteFile& input,
                 const std::string& inputName, const std::string& output) {
  const std::string name = screen::AskVariableName(console);
  if (name.empty()) return;  // the prompt was cancelled: no file is written
  const Ti92Variable variable = formats::EncodeTextFile(input, name);
  if (name.size() > formats::kMaxTextVariableName) {
    NotConverted(console, inputName,
                 "The variable name has " + std::to_string(name.size()) + " characters.",
                 "A text variable's name may have at most " +
                     std::to_string(formats::kMaxTextVariableName) + ".");
    return;
  }
  if (variable.Size() > formats::kTi92MaxContents) {
    NotConverted(console, inputName,
                 "The text encodes to " + std::to_string(variable.Size() - 5) + " bytes.",
                 "A text variable can hold at most " +
                     std::to_string(formats::kMaxEncodedText) + " bytes.");
    return;
  }
  StreamWriter writer(output);
  writer.Add(variable);
  writer.Finish();
}

void ConvertTi92(terminal::Console& console, files::ByteFile& input,
                 const std::string& inputName, formats::Ti92Layout layout,
                 const std::string& output) {
  // A first pass reads every variable, so that a damaged or oversized file fails before the
  // output is created and an earlier conversion of the same name stays as it was.
  {
    const auto reader = formats::ReadTi92File(input, layout);
    while (auto variable = reader->Next())
      if (TooLarge(console, inputName, *variable)) return;
  }
  input.Seek(0);
  const auto reader = formats::ReadTi92File(input, layout);
  StreamWriter writer(output);
  while (auto variable = reader->Next()) writer.Add(*variable);
  writer.Finish();
}

}  // namespace

void ConvertFile(terminal::Console& console, const std::string& name) {
  const files::PathParts parts = files::SplitPath(name);
  const InputKind kind = KindOf(parts.extension);
  if (kind == InputKind::kNone) return;
  // The output goes into the current directory, under the input's whole base name.
  const std::string output = parts.base + ".92_";
  files::ByteFile input = files::ByteFile::OpenForReading(name);
  switch (kind) {
    case InputKind::kText: ConvertText(console, input, name, output); break;
    case InputKind::kIndexed:
      ConvertTi92(console, input, name, formats::Ti92Layout::kIndexed, output);
      break;
    case InputKind::kRecord:
      ConvertTi92(console, input, name, formats::Ti92Layout::kRecord, output);
      break;
    case InputKind::kNone: break;
  }
  input.Close();
}

}  // namespace calcport::convert
