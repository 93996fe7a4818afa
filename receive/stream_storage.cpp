// Writing received packets as stored blocks.
#include "receive/stream_storage.h"

#include "formats/packet_stream.h"
#include "packet/packets.h"
#include "platform/os/errors.h"

namespace calcport::receive {
namespace {

// Builds a four-byte end packet with a zero length, for files that cannot use the calculator's
// own: one per variable, or a group cut short.
void WriteBuiltEndBlock(files::ByteFile& file, uint8_t machineId) {
  const uint8_t end[] = {machineId, packet::CMD_EOT, 0x00, 0x00};
  formats::WriteStreamBlock(file, end);
}

}  // namespace

std::string StreamStorage::BeginGroup(const std::string& path, const std::string& keptAs,
                                      files::Earlier earlier) {
  group_.reset();
  group_.emplace(path, keptAs, earlier);
  return group_->EarlierPartKeptAs();
}

void StreamStorage::BeginFile(const std::string& path, files::Earlier earlier) {
  single_.reset();
  // Blocks left from a variable that never became whole would otherwise lead the new file.
  held_.clear();
  single_.emplace(path, earlier);
}

// Copies the bytes, because the caller's packet buffer is overwritten by the next packet; an empty
// span still counts as a block.
void StreamStorage::Hold(std::span<const uint8_t> block) {
  held_.emplace_back(block.begin(), block.end());
}

void StreamStorage::WriteHeld(files::ByteFile& file, std::span<const uint8_t> dataBlock) {
  for (const std::vector<uint8_t>& block : held_) formats::WriteStreamBlock(file, block);
  held_.clear();
  formats::WriteStreamBlock(file, dataBlock);
}

std::string StreamStorage::StoreVariable(std::span<const uint8_t> dataBlock, uint8_t machineId) {
  if (group_) {
    WriteHeld(group_->File(), dataBlock);
    // Flushed here because the caller acknowledges the variable as soon as this returns.
    group_->File().Flush();
    return {};
  }
  if (!single_) throw os::FileError("packet-stream file", "file is not open");
  WriteHeld(single_->File(), dataBlock);
  WriteBuiltEndBlock(single_->File(), machineId);
  // Moved out first, so that if Commit throws, single_ is already empty and EndEarly has no file
  // to drop.
  files::ReplacedFile file = std::move(*single_);
  single_.reset();
  return file.Commit();
}

std::string StreamStorage::EndGroup(std::span<const uint8_t> endBlock) {
  if (!group_) throw os::FileError("packet-stream file", "file is not open");
  formats::WriteStreamBlock(group_->File(), endBlock);
  std::string kept;
  try {
    kept = group_->Commit();
  } catch (const os::FileError& error) {
    // The whole group, its end block included, is on disk under the name it grew under.
    const std::string keptAs = group_->KeptAs();
    // With group_ empty, the EndEarly call that follows the rethrow returns nothing and adds no
    // second end block.
    group_.reset();
    throw os::FileError(error.Path(), error.Reason() + "; the whole group is in " + keptAs);
  }
  group_.reset();
  return kept;
}

std::optional<std::string> StreamStorage::EndEarly(uint8_t machineId) {
  held_.clear();
  if (single_) single_->Drop();
  single_.reset();
  if (!group_) return std::nullopt;
  std::optional<std::string> kept;
  // Position 0 means that no variable was stored, so there is no end block to write and no name to
  // report.
  if (group_->File().Position() > 0) {
    WriteBuiltEndBlock(group_->File(), machineId);
    kept = group_->KeptAs();
  }
  const bool stays = group_->Keep();
  group_.reset();
  return stays ? kept : std::nullopt;
}

}  // namespace calcport::receive
