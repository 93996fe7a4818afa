// Receiving into the packet buffer, replying, and the name window of a receive exchange.
#include "receive/receive_session.h"

#include "link/transport.h"

namespace calcport::receive {

ReceiveSession::ReceiveSession(link::Link& link, terminal::Console& console,
                               const std::string& groupName, bool toGroupFile)
    : link_(&link),
      console_(&console),
      groupName_(&groupName),
      toGroupFile_(toGroupFile),
      buffer_(link::kPacketBufferSize),
      lines_([this](std::string_view line) { ShowLine(line); }) {}

bool ReceiveSession::Receive(size_t count, size_t start) {
  // The header steps ask for at most 4 + 6 + 255 + 2 bytes; data packets come through
  // ReceiveData, which has made sure they fit.
  link::ReceiveBlock(*link_, static_cast<uint16_t>(count), static_cast<uint16_t>(start), buffer_);
  return !link_->AbortFlag;
}

bool ReceiveSession::ReceiveData(uint16_t length, size_t start) {
  const size_t count = size_t{length} + link::kChecksumSize;
  if (start + count > buffer_.size()) {
    StopWith({"The calculator announced a data packet of " + std::to_string(length) + " bytes;",
              "at most " + std::to_string(buffer_.size() - start - link::kChecksumSize) +
                  " bytes of data fit into one packet.",
              "The files keep what arrived before it."});
    return false;
  }
  return Receive(count, start);
}

bool ReceiveSession::Reply(uint8_t command) {
  link::SendHeader(*link_, machineId_, command, 0);
  return !link_->AbortFlag;
}

void ReceiveSession::StopWith(Stop stop) {
  link_->AbortFlag = true;
  if (!stop_) stop_ = std::move(stop);
}

void ReceiveSession::Show(std::string_view text) { console_->Screen().Write(text); }

void ReceiveSession::ShowLine(std::string_view text) { console_->Screen().WriteLine(text); }

}  // namespace calcport::receive
