// One receive exchange in progress: the link, the name window, the packet buffer at its fixed
// offsets and the transfer machine id, shared by the model loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "formats/line_sink.h"
#include "link/link.h"
#include "packet/models.h"
#include "packet/packets.h"
#include "platform/files/replaced_file.h"
#include "platform/terminal/console.h"

namespace calcport::receive {

// How many copies of one packet may come with a wrong checksum before the exchange gives up.
inline constexpr int kMostBadCopies = 3;

// Why an exchange was ended by the program rather than by the user or the calculator; shown in
// a notice once the files are closed.
struct Stop {
  std::string what;
  std::string why;
  std::string left;
};

class ReceiveSession {
 public:
  ReceiveSession(link::Link& link, terminal::Console& console, const std::string& groupName,
                 bool toGroupFile, files::Earlier earlier = files::Earlier::kKept);
  ReceiveSession(const ReceiveSession&) = delete;
  ReceiveSession& operator=(const ReceiveSession&) = delete;

  link::Link& Link() { return *link_; }
  const std::string& GroupName() const { return groupName_; }
  bool ToGroupFile() const { return toGroupFile_; }
  // What becomes of an earlier file at a name the receive writes.
  files::Earlier Earlier() const { return earlier_; }

  // Every packet is received into this buffer; nothing is ever received past its end. A byte
  // is only looked at once a packet has brought it.
  std::span<uint8_t> Buffer() { return {buffer_.get(), packet::kPacketBufferSize}; }
  std::span<const uint8_t> Bytes(size_t count) const { return Received().first(count); }
  uint8_t At(size_t offset) const { return Received()[offset]; }
  uint16_t Le16(size_t offset) const { return packet::Le16At(Received(), offset); }

  // The machine id of the calculator's first packet, echoed in every reply and built end block.
  uint8_t MachineId() const { return machineId_; }
  void SetMachineId(uint8_t id) { machineId_ = id; }

  // Receives `count` bytes into the buffer from `start`; false once AbortFlag is set.
  bool Receive(size_t count, size_t start);
  // The same for a data packet, whose length the calculator chose: a packet that does not fit
  // the buffer from `start` ends the exchange with AbortFlag set before any of it is read.
  bool ReceiveData(uint16_t length, size_t start);
  // Sends the short packet machine id, `command`, 00 00; false once AbortFlag is set.
  bool Reply(uint8_t command);
  // Sends a data packet of `command`, machine id echoed; false once AbortFlag is set.
  bool ReplyWithData(uint8_t command, std::span<const uint8_t> data);

  // Whether the `length` data bytes from `dataAt` add up to the two checksum bytes behind them.
  bool ChecksumMatches(size_t dataAt, size_t length) const;
  // A copy of a packet came with a wrong checksum and nothing of it is kept. Asks the calculator
  // for the packet again and returns true; at the kMostBadCopies-th bad copy the exchange stops
  // instead, with a notice naming the variable. `badCopies` counts the copies of this packet.
  bool AskAgain(int& badCopies, std::string_view packet, std::string_view variable);
  // The calculator's acknowledgement at 0 and its data packet's header at 4, the data and its
  // checksum from `dataAt`, asked for again while the checksum does not match: the data's
  // length. The acknowledgement and the data header's command are not examined; the length
  // counts. A copy sent again after a checksum error is the data packet alone. Nothing once
  // AbortFlag is set.
  std::optional<uint16_t> ReceiveAckAndData(size_t dataAt, std::string_view variable);
  // Refuses the variable whose header has arrived with CMD_SKIP and `code`; the calculator
  // acknowledges and goes on with the next, whose header then stands at 0. False once AbortFlag
  // is set.
  bool Refuse(uint8_t code);
  // Stops the exchange when a variable's data packet does not hold what its header announced.
  bool LengthAsAnnounced(std::string_view variable, size_t announced, size_t received);

  // The name under which a variable is stored in single-file mode: `base` + `extension`, or,
  // when a variable of this transfer was already stored under that name, a distinct one
  // ("v~2.92_", "v~3.92_", ...), which the observer hears of. Files that existed before the
  // transfer are replaced as ever.
  std::string DistinctFileName(const std::string& base, const std::string& extension);

  link::TransferObserver& Observer() { return *link_->observer; }
  // A file of the receive took its name; `keptAs` is where the earlier file at the name went
  // (empty when there was none). The observer hears of both.
  void Stored(const std::string& fileName, const std::string& keptAs);

  // A group cut short: `groupFile` was left as it was and `kept` holds what arrived of the
  // group. The observer hears of both, and the exchange's caller of `kept`.
  void KeptPart(const std::string& groupFile, const std::string& kept);
  const std::string& KeptPartFile() const { return keptPart_; }

  // The program ends the exchange: AbortFlag is set and the reason kept for the notice.
  void StopWith(Stop stop);
  const std::optional<Stop>& Stopped() const { return stop_; }

  // The name window: text without a line end, a whole line, and a sink for the file code.
  void Show(std::string_view text);
  void ShowLine(std::string_view text);
  const formats::LineSink& Lines() const { return lines_; }

 private:
  std::span<const uint8_t> Received() const { return {buffer_.get(), packet::kPacketBufferSize}; }

  link::Link* link_;
  terminal::Console* console_;
  std::string groupName_;
  bool toGroupFile_;
  files::Earlier earlier_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint8_t machineId_ = 0;
  std::optional<Stop> stop_;
  formats::LineSink lines_;
  std::unordered_set<std::string> storedNames_;
  // For each base name and extension that repeated, the copy number to try next.
  std::map<std::pair<std::string, std::string>, int> nextCopy_;
  std::string keptPart_;
};

// The name under which a TI-82 or TI-92 group cut short keeps what arrived of it:
// "<group>.part" and the extension, the group name cut where a longer file name would not do.
std::string KeptPartName(const std::string& groupName, const std::string& extension);


// The model loops, entered once the first packet header stands at offsets 0 to 3.
void ReceiveStreamVariables(ReceiveSession& session);  // TI-82 and TI-92: packet-stream files
void ReceiveTi85Variables(ReceiveSession& session);    // TI-85: TI-85 files
// The other models: their standard variable files.
void ReceiveStandardVariables(ReceiveSession& session, const packet::ModelInfo& model);

}  // namespace calcport::receive
