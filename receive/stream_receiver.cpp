// Receiving TI-82 and TI-92 variables into packet-stream files: the calculator's own packets
// are stored as they came, a variable at a time once it is whole, so that a replay later sends
// exactly what the calculator sent.
#include "formats/file_names.h"
#include "formats/packet_stream.h"
#include "formats/variable_names.h"
#include "packet/packets.h"
#include "receive/receive_session.h"
#include "receive/stream_storage.h"

namespace calcport::receive {
namespace {

using namespace calcport::packet;

// PacketBuffer layout, TI-82 and TI-92: the variable header from 0; then the calculator's
// acknowledgement at 0, the data packet's header at 4 and its data and checksum from 8, so that
// the three lie together as one data block.
constexpr size_t kAckAt = 0;
constexpr size_t kDataHeaderAt = 4;
constexpr size_t kDataLengthAt = 6;
constexpr size_t kDataAt = 8;
constexpr size_t kDataBlockExtra = 10;  // acknowledgement, data header, checksum

constexpr size_t kTi82HeaderLength = kHeaderSize + kTi82VarHeaderSize + kChecksumSize;  // 17
constexpr size_t kTi92NameLengthAt = 9;
constexpr size_t kTi92FixedPart = 6;  // size (4), type code, name length

// Receives the rest of a variable header whose first 4 bytes stand at 0; its whole length, or 0
// when AbortFlag got set.
size_t ReceiveVariableHeader(ReceiveSession& s) {
  if (s.MachineId() == MID_TI82) {
    if (!s.Receive(kTi82VarHeaderSize + kChecksumSize, kHeaderSize)) return 0;
    return kTi82HeaderLength;
  }
  if (!s.Receive(kTi92FixedPart, kHeaderSize)) return 0;
  const size_t n = s.At(kTi92NameLengthAt);
  if (!s.Receive(n + kChecksumSize, kHeaderSize + kTi92FixedPart)) return 0;
  return kHeaderSize + kTi92FixedPart + n + kChecksumSize;
}

// The variable header's data, between its 4 header bytes and its checksum.
VarHeader HeaderAt0(const ReceiveSession& s, size_t headerLength) {
  const auto data = s.Bytes(headerLength).subspan(kHeaderSize, headerLength - kHeaderSize - kChecksumSize);
  // The lengths received above always fit the model's layout.
  return ParseVarHeader(s.MachineId(), data).value_or(VarHeader{});
}

// The data length that the header announces: the TI-92 counts the contents and their size word
// in its header, and sends four zero bytes before them.
size_t AnnouncedDataLength(uint8_t machineId, const VarHeader& header) {
  return machineId == MID_TI92 ? size_t{header.size} + 4 : header.size;
}

// One variable whose header begins at 0, up to and including the header that follows its data
// (at 0 again). False once AbortFlag is set.
bool ReceiveVariable(ReceiveSession& s, StreamStorage& storage, const std::string& extension) {
  size_t headerLength = 0;
  for (int badCopies = 0;;) {
    headerLength = ReceiveVariableHeader(s);
    if (headerLength == 0) return false;
    if (s.ChecksumMatches(kHeaderSize, headerLength - kHeaderSize - kChecksumSize)) break;
    if (!s.AskAgain(badCopies, "variable header", HeaderAt0(s, headerLength).name)) return false;
    if (!s.Receive(kHeaderSize, 0)) return false;  // the copy's header
  }
  const VarHeader header = HeaderAt0(s, headerLength);

  const bool ti82 = s.MachineId() == MID_TI82;
  // The TI-82 name comes with its echo, one line per character; the name itself is then shown
  // without a line end, so the next variable's echo continues that line.
  const std::string name = formats::VariableNameFromHeader(
      s.MachineId(), s.Bytes(headerLength), ti82 ? s.Lines() : formats::LineSink{});
  if (ti82)
    s.Show(name);
  else
    s.ShowLine(name);
  std::string fileName;
  if (!s.ToGroupFile()) {
    const std::string own = formats::FileNameForVariable(name);
    fileName = s.DistinctFileName(own, extension);
    if (fileName != own + extension) s.ShowLine("  stored as " + fileName);
    storage.BeginFile(fileName, s.Earlier());
  }
  const size_t announced = AnnouncedDataLength(s.MachineId(), header);
  s.Observer().VariableStarted(
      {header.name, header.type,
       static_cast<uint32_t>(s.MachineId() == MID_TI92 && header.size >= 2 ? header.size - 2
                                                                            : header.size)});

  // The header and the empty block wait for the data: only a whole variable goes to disk.
  storage.Hold(s.Bytes(headerLength));
  if (!s.Reply(CMD_ACK)) return false;
  storage.Hold({});
  if (!s.Reply(CMD_CTS)) return false;

  // The acknowledgement and the data header's command are not examined; the length counts. A
  // copy sent again after a checksum error is the data packet alone.
  if (!s.Receive(kHeaderSize, kAckAt)) return false;
  uint16_t length = 0;
  for (int badCopies = 0;;) {
    if (!s.Receive(kHeaderSize, kDataHeaderAt)) return false;
    length = s.Le16(kDataLengthAt);
    if (!s.ReceiveData(length, kDataAt)) return false;
    if (s.ChecksumMatches(kDataAt, length)) break;
    if (!s.AskAgain(badCopies, "data", name)) return false;
  }
  if (!s.LengthAsAnnounced(name, announced, length)) return false;
  // The variable is with the system before the calculator hears that it arrived.
  const std::string kept =
      storage.StoreVariable(s.Bytes(size_t{length} + kDataBlockExtra), s.MachineId());
  if (!s.ToGroupFile()) s.Stored(fileName, kept);
  if (!s.Reply(CMD_ACK)) return false;
  s.Observer().VariableDone();

  return s.Receive(kHeaderSize, 0);
}

}  // namespace

void ReceiveStreamVariables(ReceiveSession& s) {
  const std::string extension = formats::PacketStreamExtension(s.MachineId());
  const std::string groupFile = s.GroupName() + extension;
  StreamStorage storage;
  if (s.ToGroupFile()) {
    const std::string part = KeptPartName(s.GroupName(), extension);
    const std::string kept = storage.BeginGroup(groupFile, part, s.Earlier());
    if (!kept.empty()) s.Observer().EarlierKept(part, kept);
  }
  try {
    for (;;) {
      if (!ReceiveVariable(s, storage, extension)) break;
      // Only the header after a variable's data is examined, and only for the end of
      // transmission; anything else starts the next variable.
      if (s.At(1) == CMD_EOT) {
        if (s.ToGroupFile()) s.Stored(groupFile, storage.EndGroup(s.Bytes(kHeaderSize)));
        s.Reply(CMD_ACK);
        return;
      }
    }
  } catch (...) {
    std::optional<std::string> kept;
    try {
      kept = storage.EndEarly(s.MachineId());
    } catch (...) {
      // The failure that ended the transfer is the one to report.
    }
    if (kept) s.KeptPart(groupFile, *kept);
    throw;
  }
  if (const std::optional<std::string> kept = storage.EndEarly(s.MachineId()))
    s.KeptPart(groupFile, *kept);
}

}  // namespace calcport::receive
