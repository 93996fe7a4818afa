// One receive exchange in progress: the link, the name window, the packet buffer at its fixed
// offsets and the transfer machine id, shared by the model loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/line_sink.h"
#include "link/link.h"
#include "link/packets.h"
#include "platform/terminal/console.h"

namespace calcport::receive {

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
                 bool toGroupFile);
  ReceiveSession(const ReceiveSession&) = delete;
  ReceiveSession& operator=(const ReceiveSession&) = delete;

  link::Link& Link() { return *link_; }
  const std::string& GroupName() const { return *groupName_; }
  bool ToGroupFile() const { return toGroupFile_; }

  // Every packet is received into this buffer; nothing is ever received past its end.
  std::span<uint8_t> Buffer() { return buffer_; }
  std::span<const uint8_t> Bytes(size_t count) const {
    return std::span<const uint8_t>(buffer_).first(count);
  }
  uint8_t At(size_t offset) const { return buffer_[offset]; }
  uint16_t Le16(size_t offset) const { return link::Le16At(buffer_, offset); }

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

  // The program ends the exchange: AbortFlag is set and the reason kept for the notice.
  void StopWith(Stop stop);
  const std::optional<Stop>& Stopped() const { return stop_; }

  // The name window: text without a line end, a whole line, and a sink for the file code.
  void Show(std::string_view text);
  void ShowLine(std::string_view text);
  const formats::LineSink& Lines() const { return lines_; }

 private:
  link::Link* link_;
  terminal::Console* console_;
  const std::string* groupName_;
  bool toGroupFile_;
  std::vector<uint8_t> buffer_;
  uint8_t machineId_ = 0;
  std::optional<Stop> stop_;
  formats::LineSink lines_;
};

// The model loops, entered once the first packet header stands at offsets 0 to 3.
void ReceiveStreamVariables(ReceiveSession& session);  // TI-82 and TI-92: packet-stream files
void ReceiveTi85Variables(ReceiveSession& session);    // TI-85: TI-85 files

}  // namespace calcport::receive
