// Receiving TI-85 variables into TI-85 files: one group file gathered in the work file, or one
// file per variable named by its type code.
#include <algorithm>

#include "formats/file_names.h"
#include "formats/ti85_file.h"
#include "formats/ti85_writer.h"
#include "formats/variable_names.h"
#include "link/packets.h"
#include "receive/receive_session.h"

namespace calcport::receive {
namespace {

using namespace calcport::link;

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

class Ti85Receiver {
 public:
  explicit Ti85Receiver(ReceiveSession& session) : s_(session) {}

  void Run() {
    if (s_.ToGroupFile()) group_.Begin();
    for (;;) {
      if (!ReceiveVariable()) break;
      if (s_.At(1) == CMD_EOT) {
        Finish();
        return;
      }
    }
    // Ended early: the file being written keeps what it holds; no group file is written.
    if (s_.ToGroupFile())
      group_.CloseWorkFile([](std::string_view) {});
    else
      single_.Close();
  }

 private:
  // One variable whose header begins at 0, up to and including the header that follows its
  // data. False once AbortFlag is set.
  bool ReceiveVariable() {
    if (!s_.Receive(4, kVarDataAt)) return false;
    const uint8_t n = s_.At(kNameLengthAt);
    if (!s_.Receive(size_t{n} + kChecksumSize, kNameAt)) return false;
    const link::VarHeader header = formats::ParsePacketVarHeader(MID_TI85, s_.Bytes(kNameAt + n));
    const auto announced = static_cast<uint16_t>(header.size);

    // The type table names the file, so it is asked in single-file mode alone; a code it refuses
    // sets AbortFlag once the name is shown, and the variable gets no answer.
    std::string extension;
    if (!s_.ToGroupFile()) extension = formats::Ti85Extension(header.type, s_.Link().AbortFlag);
    const std::string& name = header.name;
    const std::string fileName =
        s_.ToGroupFile() ? name : formats::FileNameForVariable(name) + extension;
    s_.ShowLine(fileName);
    if (s_.Link().AbortFlag) return false;

    if (!s_.ToGroupFile() && !single_.Begin(fileName, n, announced)) {
      s_.StopWith({"The variable " + formats::ShownName(name) + " announces " + std::to_string(announced) +
                       " bytes of data,",
                   "more than a TI-85 file can hold.", "Nothing was stored for it."});
      return false;
    }

    // The entry header replaces the packet header and its checksum in the buffer.
    const std::vector<uint8_t> entry = formats::Ti85EntryHeader(s_.Bytes(kNameAt + n));
    std::copy(entry.begin(), entry.end(), s_.Buffer().begin());
    const size_t entryLength = n + kEntryHeaderExtra;
    if (!s_.Reply(CMD_ACK)) return false;
    if (s_.ToGroupFile()) {
      if (!group_.AppendEntryHeader(s_.Bytes(entryLength))) return GroupTooBig();
    } else {
      single_.WriteEntryHeader(s_.Bytes(entryLength));
    }
    if (!s_.Reply(CMD_CTS)) return false;

    // The acknowledgement and the data header are not examined; only the length counts. The
    // packet checksum is received with the data and dropped.
    if (!s_.Receive(kHeaderSize, 0)) return false;
    if (!s_.Receive(kHeaderSize, kDataHeaderAt)) return false;
    const uint16_t length = s_.Le16(kDataLengthAt);
    if (!s_.ReceiveData(length, kDataAt)) return false;
    if (s_.ToGroupFile()) {
      if (!group_.AppendData(s_.Bytes(length))) return GroupTooBig();
    } else {
      single_.WriteData(s_.Bytes(length));
      single_.Finish();
    }
    if (!s_.Reply(CMD_ACK)) return false;

    if (!s_.Receive(kHeaderSize, 0)) return false;
    if (!s_.ToGroupFile()) single_.Close();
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
    if (!s_.Reply(CMD_ACK)) return;
    if (!group_.WriteGroupFile(s_.GroupName(), s_.Lines())) GroupTooBig();
  }

  ReceiveSession& s_;
  formats::Ti85GroupWriter group_;
  formats::Ti85SingleWriter single_;
};

}  // namespace

void ReceiveTi85Variables(ReceiveSession& session) { Ti85Receiver(session).Run(); }

}  // namespace calcport::receive
