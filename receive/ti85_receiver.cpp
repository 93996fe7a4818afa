// Receiving TI-85 variables into TI-85 files: one group file gathered in the work file, or one
// file per variable named by its type code.
#include <algorithm>

#include "formats/file_names.h"
#include "formats/ti85_file.h"
#include "formats/ti85_writer.h"
#include "formats/variable_names.h"
#include "packet/packets.h"
#include "platform/os/errors.h"
#include "receive/receive_session.h"

namespace calcport::receive {
namespace {

using namespace calcport::packet;

// PacketBuffer layout, TI-85: the variable header from 0 (its data from 4, the name length at 7,
// the name from 8); the entry header is built over it from 0; then the calculator's
// acknowledgement at 0, the data packet's header at 4 and its data and checksum from 0.
constexpr size_t kVarDataAt = 4;
constexpr size_t kNameLengthAt = 7;
constexpr size_t kNameAt = 8;
constexpr size_t kEntryHeaderExtra = 8;
constexpr size_t kDataHeaderAt = 4;
constexpr size_t kDataLengthAt = 6;
constexpr size_t kDataAt = 0;

// The refusal code of a variable that the receiver skips; the calculator goes on with the next.
constexpr uint8_t kSkipVariable = 2;

class Ti85Receiver {
 public:
  explicit Ti85Receiver(ReceiveSession& session) : s_(session) {}

  void Run() {
    try {
      if (s_.ToGroupFile()) {
        // The group file is created before the calculator hears a word, so that a name that
        // cannot be used fails while nothing has been received.
        group_.ReserveGroupFile(s_.GroupName(), s_.Earlier());
        group_.Begin();
      }
      for (;;) {
        if (!ReceiveVariable()) break;
        if (s_.At(1) == CMD_EOT) {
          Finish();
          return;
        }
      }
    } catch (...) {
      EndEarly();
      throw;
    }
    EndEarly();
    KeepWorkFile();
  }

 private:
  // Ended early: a variable's own file that is not whole is dropped and its name keeps what it
  // held; in group mode the work file keeps what arrived and no group file is written.
  void EndEarly() {
    if (s_.ToGroupFile()) {
      group_.CloseWorkFile([](std::string_view) {});
      group_.DropReservedGroupFile();
    } else {
      single_.Drop();
    }
  }

  // A group cut short once something of it has arrived: the work file keeps it, and the user
  // hears where.
  void KeepWorkFile() {
    if (s_.ToGroupFile() && group_.DataLength() > 0)
      s_.KeptPart(s_.GroupName() + formats::kTi85GroupExtension, group_.WorkFile());
  }

  // The rest of a variable header whose first 4 bytes stand at 0, asked for again while its
  // checksum does not match. Its name length, or nothing once AbortFlag is set.
  std::optional<uint8_t> ReceiveVariableHeader() {
    for (int badCopies = 0;;) {
      if (!s_.Receive(4, kVarDataAt)) return std::nullopt;
      const uint8_t n = s_.At(kNameLengthAt);
      if (!s_.Receive(size_t{n} + kChecksumSize, kNameAt)) return std::nullopt;
      if (s_.ChecksumMatches(kVarDataAt, size_t{n} + 4)) return n;
      if (!s_.AskAgain(badCopies, "variable header", HeaderData(n).name)) return std::nullopt;
      if (!s_.Receive(kHeaderSize, 0)) return std::nullopt;  // the copy's header
    }
  }

  VarHeader HeaderData(uint8_t n) const {
    return ParseVarHeader(MID_TI85, s_.Bytes(kNameAt + n).subspan(kVarDataAt)).value_or(VarHeader{});
  }

  // A type code that no file kind belongs to, in single-file mode: the variable is refused and
  // the calculator goes on with the next one. Ends with the next header at 0.
  bool Skip(uint8_t typeCode) {
    s_.ShowLine("  skipped: no TI-85 file kind has type code " + std::to_string(typeCode));
    const uint8_t code[] = {kSkipVariable};
    if (!s_.Reply(CMD_ACK)) return false;
    if (!s_.ReplyWithData(CMD_SKIP, code)) return false;
    s_.Observer().VariableRefused(kSkipVariable);
    if (!s_.Receive(kHeaderSize, 0)) return false;  // the calculator's acknowledgement
    return s_.Receive(kHeaderSize, 0);
  }

  // One variable whose header begins at 0, up to and including the header that follows its
  // data. False once AbortFlag is set.
  bool ReceiveVariable() {
    const std::optional<uint8_t> nameLength = ReceiveVariableHeader();
    if (!nameLength) return false;
    const uint8_t n = *nameLength;
    const VarHeader header = HeaderData(n);
    const auto announced = static_cast<uint16_t>(header.size);
    const std::string name =
        formats::VariableNameFromHeader(MID_TI85, s_.Bytes(kNameAt + n + kChecksumSize));

    // The type table names the file, so it is asked in single-file mode alone.
    // The line shows the name as the calculator sent it, in single-file mode with the file's
    // extension (and a distinct suffix, as the file has it). A name that the file system could
    // not take as it is gets the file's name on a line of its own below it.
    std::string fileName = name;
    bool mapped = false;
    if (!s_.ToGroupFile()) {
      bool noFileKind = false;
      const std::string extension = formats::Ti85Extension(header.type, noFileKind);
      if (noFileKind) {
        s_.ShowLine(name);
        return Skip(header.type);
      }
      const std::string own = formats::FileNameForVariable(name);
      mapped = own != name;
      fileName = s_.DistinctFileName(own, extension);
      if (mapped) s_.ShowLine(name + extension);
    }
    s_.ShowLine(mapped ? "  stored as " + fileName : fileName);
    s_.Observer().VariableStarted({header.name, header.type, header.size});

    if (!s_.ToGroupFile() && !single_.Begin(fileName, n, announced, s_.Earlier())) {
      s_.StopWith({"The variable " + formats::ShownName(name) + " announces " + std::to_string(announced) +
                       " bytes of data,",
                   "more than a TI-85 file can hold.", "Nothing was stored for it."});
      return false;
    }

    // The entry header replaces the packet header and its checksum in the buffer. It is with
    // the system before the header is acknowledged.
    const std::vector<uint8_t> entry = formats::Ti85EntryHeader(s_.Bytes(kNameAt + n));
    std::copy(entry.begin(), entry.end(), s_.Buffer().begin());
    const size_t entryLength = n + kEntryHeaderExtra;
    if (s_.ToGroupFile()) {
      if (!group_.AppendEntryHeader(s_.Bytes(entryLength))) return GroupTooBig();
      group_.Flush();
    } else {
      single_.WriteEntryHeader(s_.Bytes(entryLength));
      single_.Flush();
    }
    if (!s_.Reply(CMD_ACK)) return false;
    if (!s_.Reply(CMD_CTS)) return false;

    // The acknowledgement and the data header's command are not examined; the length counts.
    // The packet checksum is checked and dropped. A copy sent again after a checksum error is
    // the data packet alone.
    if (!s_.Receive(kHeaderSize, 0)) return false;
    uint16_t length = 0;
    for (int badCopies = 0;;) {
      if (!s_.Receive(kHeaderSize, kDataHeaderAt)) return false;
      length = s_.Le16(kDataLengthAt);
      if (!s_.ReceiveData(length, kDataAt)) return false;
      if (s_.ChecksumMatches(kDataAt, length)) break;
      if (!s_.AskAgain(badCopies, "data", name)) return false;
    }
    if (!s_.LengthAsAnnounced(name, announced, length)) return false;
    if (s_.ToGroupFile()) {
      if (!group_.AppendData(s_.Bytes(length))) return GroupTooBig();
      group_.Flush();
    } else {
      // A file of its own is whole once its variable is acknowledged.
      single_.WriteData(s_.Bytes(length));
      single_.Finish();
      s_.Stored(fileName, single_.Close());
    }
    if (!s_.Reply(CMD_ACK)) return false;
    s_.Observer().VariableDone();

    return s_.Receive(kHeaderSize, 0);
  }

  bool GroupTooBig() {
    s_.StopWith({"The group has grown to " + std::to_string(group_.DataLength()) +
                     " bytes, more than the",
                 std::to_string(formats::kTi85MaxDataSection) +
                     " bytes that a TI-85 group file can hold.",
                 group_.WorkFile() + " keeps what arrived; no group file was written."});
    return false;
  }

  // The calculator has ended the transfer.
  void Finish() {
    if (!s_.ToGroupFile()) {
      s_.Reply(CMD_ACK);
      return;
    }
    group_.CloseWorkFile(s_.Lines());
    // The group file is written only once the end of transmission has been acknowledged.
    bool written = false;
    if (s_.Reply(CMD_ACK)) {
      try {
        written = group_.WriteGroupFile(s_.GroupName(), s_.Lines());
      } catch (const os::FileError& error) {
        throw os::FileError(error.Path(),
                            error.Reason() + "; what arrived is in " + group_.WorkFile());
      }
    }
    if (!written) {
      if (!s_.Link().AbortFlag) GroupTooBig();
      EndEarly();
      return KeepWorkFile();
    }
    s_.Stored(s_.GroupName() + formats::kTi85GroupExtension, group_.EarlierKeptAs());
  }

  ReceiveSession& s_;
  formats::Ti85GroupWriter group_;
  formats::Ti85SingleWriter single_;
};

}  // namespace

void ReceiveTi85Variables(ReceiveSession& session) { Ti85Receiver(session).Run(); }

}  // namespace calcport::receive
