// Receiving into the packet buffer, replying, and the name window of a receive exchange.
#include "receive/receive_session.h"

#include <algorithm>
#include <vector>

#include "formats/file_names.h"
#include "formats/variable_names.h"
#include "link/transport.h"
#include "packet/packets.h"
#include "platform/files/directory.h"
#include "screen/transfer_view.h"

namespace calcport::receive {
namespace {
// Bounds the last component of a path, not the whole path; KeptPartName cuts to it.
constexpr size_t kMaxFileName = 255;

// What a stop leaves of the variable on the link: never a part of it in a file of its own, nor
// in a group file.
std::string NothingOfItStored(bool toGroupFile) {
  return toGroupFile ? "Nothing of it was stored; the group file was left as it was."
                     : "Nothing of it was stored; the files keep what came before.";
}
}  // namespace

// Link and console are held by pointer and must outlive the session. The line sink captures this,
// which is one reason the session cannot be copied.
ReceiveSession::ReceiveSession(link::Link& link, terminal::Console& console,
                               const std::string& groupName, bool toGroupFile,
                               files::Earlier earlier)
    : link_(&link),
      console_(&console),
      groupName_(groupName),
      toGroupFile_(toGroupFile),
      earlier_(earlier),
      // Not zero-filled: every byte is received before it is read.
      buffer_(std::make_unique_for_overwrite<uint8_t[]>(packet::kPacketBufferSize)),
      lines_([this](std::string_view line) { ShowLine(line); }) {}

bool ReceiveSession::Receive(size_t count, size_t start) {
  // The header steps ask for at most 4 + 6 + 255 + 2 bytes; data packets come through
  // ReceiveData, which has made sure they fit.
  link::ReceiveBlock(*link_, static_cast<uint16_t>(count), static_cast<uint16_t>(start), Buffer());
  return !link_->AbortFlag;
}

bool ReceiveSession::ReceiveData(uint16_t length, size_t start) {
  // Widened before the addition: a length of 65535 plus the checksum would wrap around in 16 bits
  // and pass the size test below.
  const size_t count = size_t{length} + packet::kChecksumSize;
  if (start + count > packet::kPacketBufferSize) {
    StopWith({"The calculator announced a data packet of " + std::to_string(length) + " bytes;",
              "at most " + std::to_string(packet::kPacketBufferSize - start - packet::kChecksumSize) +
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

bool ReceiveSession::ReplyWithData(uint8_t command, std::span<const uint8_t> data) {
  std::vector<uint8_t> packet(packet::kHeaderSize + data.size() + packet::kChecksumSize);
  // BuildDataPacket reports how many bytes it filled, and only those are sent.
  const size_t length = packet::BuildDataPacket(packet, machineId_, command, data);
  link::SendBlock(*link_, std::span<const uint8_t>(packet).first(length));
  return !link_->AbortFlag;
}

bool ReceiveSession::ChecksumMatches(size_t dataAt, size_t length) const {
  const auto data = Received().subspan(dataAt, length);
  // The checksum is stored low byte first directly behind the data, so it must already have been
  // received along with it.
  return packet::Checksum(data) == Le16(dataAt + length);
}

std::optional<uint16_t> ReceiveSession::ReceiveAckAndData(size_t dataAt,
                                                          std::string_view variable) {
  constexpr size_t kDataHeaderAt = 4;
  // The acknowledgement is read once, outside the loop, because a repeated copy starts at the data
  // header. The header fills offsets 4 to 7, with its length at 6 and 7.
  if (!Receive(packet::kHeaderSize, 0)) return std::nullopt;
  for (int badCopies = 0;;) {
    if (!Receive(packet::kHeaderSize, kDataHeaderAt)) return std::nullopt;
    // Read afresh for each copy, since a damaged copy may have carried a different length.
    const uint16_t length = Le16(kDataHeaderAt + 2);
    if (!ReceiveData(length, dataAt)) return std::nullopt;
    if (ChecksumMatches(dataAt, length)) return length;
    if (!AskAgain(badCopies, "data", variable)) return std::nullopt;
  }
}

// The order is the protocol's turn-taking: acknowledge the header, send the refusal, take the
// calculator's acknowledgement, then wait for the next header. Both receives write to offset 0, so
// the header replaces the acknowledgement and the caller can go on as with a first header.
bool ReceiveSession::Refuse(uint8_t code) {
  const uint8_t data[] = {code};
  if (!Reply(packet::CMD_ACK)) return false;
  if (!ReplyWithData(packet::CMD_SKIP, data)) return false;
  Observer().VariableRefused(code);
  if (!Receive(packet::kHeaderSize, 0)) return false;  // the calculator's acknowledgement
  return Receive(packet::kHeaderSize, 0);
}

bool ReceiveSession::AskAgain(int& badCopies, std::string_view packet, std::string_view variable) {
  // Counted before the test: with kMostBadCopies at 3, the first and second bad copies are asked
  // for again and the third stops the exchange.
  if (++badCopies >= kMostBadCopies) {
    StopWith({"The " + std::string(packet) + " of " + formats::ShownName(variable) + " came " +
                  std::to_string(badCopies) + " times",
              "with a checksum that does not match its data.",
              NothingOfItStored(toGroupFile_)});
    return false;
  }
  Observer().Fault("checksum error in the " + std::string(packet) + " of " + formats::ShownName(variable) +
                   ", asked for it again");
  // Also false when sending the request sets AbortFlag, so callers leave their loop either way.
  return Reply(packet::CMD_ERR);
}

bool ReceiveSession::LengthAsAnnounced(std::string_view variable, size_t announced,
                                       size_t received) {
  // A matching checksum only shows that the packet arrived intact; this catches an intact packet
  // whose size disagrees with the variable's header.
  if (announced == received) return true;
  StopWith({"The header of " + formats::ShownName(variable) + " announced " + std::to_string(announced) +
                " bytes of data,",
            "but its data packet brought " + std::to_string(received) + ".",
            NothingOfItStored(toGroupFile_)});
  return false;
}

std::string ReceiveSession::DistinctFileName(const std::string& base,
                                             const std::string& extension) {
  std::string own = base + extension;
  // The insert both tests and claims the name, so a first use returns without creating a copy
  // counter.
  if (storedNames_.insert(own).second) return own;
  // The copies below the one remembered are all taken already, and stay taken: looking from
  // there on gives the name a look from 2 would, without trying every earlier copy again.
  int& copy = nextCopy_.try_emplace({base, extension}, 2).first->second;
  std::string name;
  // The counter is a reference into nextCopy_, so each increment is remembered for the next
  // repeat. Storing base "v" three times gives copy numbers none, 2 and 3. The loop passes over a
  // candidate that another variable already took as its own name.
  do name = formats::RepeatedFileName(base, copy++, extension.size()) + extension;
  while (storedNames_.contains(name));
  storedNames_.insert(name);
  Observer().Fault(own + " was already stored in this transfer; stored as " + name);
  return name;
}

void ReceiveSession::Stored(const std::string& fileName, const std::string& keptAs) {
  Observer().FileStored(fileName);
  // An empty keptAs means no earlier file was set aside, so only the new file is announced.
  if (!keptAs.empty()) Observer().EarlierKept(fileName, keptAs);
}

void ReceiveSession::KeptPart(const std::string& groupFile, const std::string& kept) {
  // Kept in the session as well as announced, so that KeptPartFile() can still give the name after
  // the exchange.
  keptPart_ = kept;
  Observer().FileStored(kept);
  Observer().Fault("The group was cut short: " + groupFile +
                   " was left as it was, and what arrived of it is in " + kept + ".");
}

std::string KeptPartName(const std::string& groupName, const std::string& extension) {
  const std::string suffix = ".part" + extension;
  const size_t base = files::SplitDirectory(groupName).directory.size();
  // With a four-character extension the suffix takes 9 bytes and leaves 246 for the group name.
  // Only the part behind the directory is shortened, so the file stays in the directory the group
  // name gives.
  const size_t room = kMaxFileName - suffix.size();
  // A name too long for the group file itself is refused before this is used.
  const size_t keep = std::min(groupName.size() - base, room);
  return groupName.substr(0, base + keep) + suffix;
}

void ReceiveSession::StopWith(Stop stop) {
  link_->AbortFlag = true;
  // The first reason wins: later stops set the flag again but neither replace the notice nor reach
  // the observer.
  if (stop_) return;
  // Must come before the move below, which empties the strings. The observer gets what and why;
  // what was left of the files is kept for the notice alone.
  Observer().Fault(stop.what + " " + stop.why);
  stop_ = std::move(stop);
}

void ReceiveSession::Show(std::string_view text) { console_->Screen().Write(text); }

void ReceiveSession::ShowLine(std::string_view text) { console_->Screen().WriteLine(text); }

}  // namespace calcport::receive
