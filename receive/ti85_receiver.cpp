// Receiving TI-85 variables into TI-85 files: one group file gathered in the work file, or one
// file per variable named by its type code.
#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
    return s_.Refuse(kSkipVariable);
  }

  // A variable as its header announced it.
  struct Variable {
    uint8_t nameLength = 0;
    VarHeader header;
    uint16_t announced = 0;  // bytes of data
    std::string name;        // as the calculator sent it
    std::string fileName;    // single-file mode: the file it goes to
  };

  // One variable whose header begins at 0, up to and including the header that follows its
  // data. False once AbortFlag is set.
  bool ReceiveVariable() {
    const std::optional<uint8_t> nameLength = ReceiveVariableHeader();
    if (!nameLength) return false;
    Variable v = Announced(*nameLength);
    if (!ShowAndName(v)) return Skip(v.header.type);
    s_.Observer().VariableStarted({v.header.name, v.header.type, v.header.size});
    if (!StoreEntryHeader(v)) return false;
    if (!s_.Reply(CMD_ACK)) return false;
    if (!s_.Reply(CMD_CTS)) return false;
    const std::optional<uint16_t> length = s_.ReceiveAckAndData(kDataAt, v.name);
    if (!length || !s_.LengthAsAnnounced(v.name, v.announced, *length)) return false;
    if (!StoreData(v, *length)) return false;
    if (!s_.Reply(CMD_ACK)) return false;
    s_.Observer().VariableDone();
    return s_.Receive(kHeaderSize, 0);
  }

  // The variable whose header, with a name of `n` bytes, stands at 0 and has a good checksum.
  Variable Announced(uint8_t n) const {
    Variable v;
    v.nameLength = n;
    v.header = HeaderData(n);
    v.announced = static_cast<uint16_t>(v.header.size);
    v.name = formats::VariableNameFromHeader(MID_TI85, s_.Bytes(kNameAt + n + kChecksumSize));
    return v;
  }

  // The variable's lines in the window, and in single-file mode the name of its file. The line
  // shows the name as the calculator sent it, in single-file mode with the file's extension
  // (and a distinct suffix, as the file has it). A name that the file system could not take as
  // it is gets the file's name on a line of its own below it. The type table names the file, so
  // it is asked in single-file mode alone: false when no file kind has the type code.
  bool ShowAndName(Variable& v) {
    if (s_.ToGroupFile()) {
      s_.ShowLine(v.name);
      return true;
    }
    bool noFileKind = false;
    const std::string extension = formats::Ti85Extension(v.header.type, noFileKind);
    if (noFileKind) {
      s_.ShowLine(v.name);
      return false;
    }
    const std::string own = formats::FileNameForVariable(v.name);
    v.fileName = s_.DistinctFileName(own, extension);
    if (own == v.name) {
      s_.ShowLine(v.fileName);
    } else {
      s_.ShowLine(v.name + extension);
      s_.ShowLine("  stored as " + v.fileName);
    }
    return true;
  }

  // The entry header replaces the packet header and its checksum in the buffer and goes to the
  // file: a group's work file has it before the header is acknowledged; a file of its own is
  // begun, and goes to the system whole once its data has come.
  bool StoreEntryHeader(const Variable& v) {
    if (!s_.ToGroupFile() && !single_.Begin(v.fileName, v.nameLength, v.announced, s_.Earlier())) {
      s_.StopWith({"The variable " + formats::ShownName(v.name) + " announces " +
                       std::to_string(v.announced) + " bytes of data,",
                   "more than a TI-85 file can hold.", "Nothing was stored for it."});
      return false;
    }
    const std::vector<uint8_t> entry = formats::Ti85EntryHeader(s_.Bytes(kNameAt + v.nameLength));
    std::copy(entry.begin(), entry.end(), s_.Buffer().begin());
    const std::span<const uint8_t> header = s_.Bytes(v.nameLength + kEntryHeaderExtra);
    if (!s_.ToGroupFile()) {
      single_.WriteEntryHeader(header);
      return true;
    }
    if (!group_.AppendEntryHeader(header)) return GroupTooBig();
    group_.Flush();
    return true;
  }

  // The data at 0 goes to the group's work file, or completes the variable's own file, which
  // takes its name before the variable is acknowledged.
  bool StoreData(const Variable& v, uint16_t length) {
    if (s_.ToGroupFile()) {
      if (!group_.AppendData(s_.Bytes(length))) return GroupTooBig();
      group_.Flush();
      return true;
    }
    single_.WriteData(s_.Bytes(length));
    single_.Finish();
    s_.Stored(v.fileName, single_.Close());
    return true;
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
