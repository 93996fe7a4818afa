// Reading and building the variable files of the 68k calculators.
#include "formats/ti68k_file.h"

#include <algorithm>
#include <string>

#include "formats/standard_files.h"
#include "packet/byte_order.h"

namespace calcport::formats {

using namespace calcport::packet;
namespace {

constexpr size_t kSignatureLength = 8;
// The offsets follow from the widths in front of them: 8 signature bytes and 2 format bytes put
// the folder at 10, its 8 bytes and the 40 of the comment put the count at 58, and the 2-byte
// count puts the first entry at 60.
constexpr uint64_t kFolderAt = 10;
constexpr uint64_t kCountAt = 58;
constexpr uint64_t kFirstEntry = 60;
constexpr size_t kEntryLength = 16;
constexpr size_t kNameField = 8;
constexpr size_t kCommentLength = 40;
constexpr uint8_t kFileFormat[] = {0x01, 0x00};
constexpr uint8_t kTableEnd[] = {0xA5, 0x5A};
constexpr size_t kBlockFrame = 4 + 2 + 2;  // zeros, size, checksum

// The name in an 8-byte field: the first byte always, then up to the first zero.
std::string NameInField(std::span<const uint8_t> field) {
  // Starting at 1 keeps a leading zero byte as part of the name: the field 00 41 00 ... gives the
  // two bytes 00 41. Next has already refused a field of eight zeros.
  size_t length = 1;
  while (length < kNameField && field[length] != 0) ++length;
  return std::string(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(length));
}

// The folder in an 8-byte field: up to the first zero, so that a zero-filled field names none.
std::string FolderInField(std::span<const uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return std::string(field.begin(), end);
}

// Pads with zeros up to the width and drops whatever is longer, so the fields behind it keep their
// offsets. Names and folders must be checked for length beforehand, or they would be cut silently.
void AppendField(std::vector<uint8_t>& out, std::string_view text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

void AppendLe32(std::vector<uint8_t>& out, uint32_t value) {
  AppendLe16(out, static_cast<uint16_t>(value & 0xFFFF));
  AppendLe16(out, static_cast<uint16_t>(value >> 16));
}

}  // namespace

void Ti68kFileReader::ReadHeader() {
  file_->Seek(0);
  uint8_t header[kCountAt + 2];
  file_->Read(header);
  // For Model::kTi92 the first eight bytes are read but not compared.
  if (model_->model != Model::kTi92)
    CheckSignature(file_->Path(), *model_, std::span<const uint8_t>(header).first(kSignatureLength));
  folder_ = FolderInField(std::span<const uint8_t>(header).subspan(kFolderAt, kNameField));
  count_ = Le16At(header, kCountAt);
}

// Each call returns one variable, and nothing once the table is used up. The header is read on the
// first call, because the count and the starting folder come from it.
std::optional<Ti92Variable> Ti68kFileReader::Next() {
  if (!started_) {
    started_ = true;
    ReadHeader();
  }
  while (next_ < count_) {
    // Each entry is sought afresh, since reading the previous variable left the file position in
    // its data block. The index moves on here, so the entry numbers in the messages below count
    // from 1.
    file_->Seek(kFirstEntry + kEntryLength * next_++);
    uint8_t entry[kEntryLength];
    file_->Read(entry);
    const uint32_t offset = Le32At(entry, 0);
    const auto nameField = std::span<const uint8_t>(entry).subspan(4, kNameField);
    Ti92Variable variable;
    variable.typeCode = entry[12];
    // A folder entry yields no variable and its offset is not followed. It replaces the header's
    // folder for the entries behind it, until the next folder entry.
    if (variable.typeCode == kTi92FolderType) {
      folder_ = FolderInField(nameField);
      continue;
    }
    RefuseBackupOrFlash(file_->Path(), *model_, variable.typeCode);
    // A field of eight zeros holds no name at all.
    if (std::all_of(nameField.begin(), nameField.end(), [](uint8_t b) { return b == 0; }))
      throw DamagedFile(file_->Path(), "entry " + std::to_string(next_) + " has no name");
    variable.name = NameInField(nameField);
    variable.folder = folder_;
    file_->Seek(offset);
    file_->Skip(4);
    uint8_t sizeField[2];
    file_->Read(sizeField);
    const uint16_t size = Be16At(sizeField, 0);
    // Charged before the contents are read, so a file over the budget is refused before memory is
    // taken for them.
    budget_.TakeVariable(file_->Path(), size);
    variable.contents = file_->Read(size);
    // Behind the contents, the checksum that the calculator checks: the sum of the size field
    // and the contents.
    const uint16_t sum = AddToSum(AddToSum(0, sizeField), variable.contents);
    // The size is stored high byte first but the checksum low byte first. Contents 01 02 have the
    // size field 00 02, the sum 5 and the stored checksum 05 00.
    if (ReadLe16(*file_) != sum)
      throw DamagedFile(file_->Path(), "the checksum of entry " + std::to_string(next_) +
                                           " does not match its data");
    return variable;
  }
  return std::nullopt;
}

// Works in two passes: the first checks the variables and lists the table entries, the second
// writes the table and the data blocks side by side. The offsets need the number of entries, which
// is known only after the first. One variable that does not fit the format makes the whole result
// nothing.
std::optional<std::vector<uint8_t>> Ti68kFileBytes(const ModelInfo& model,
                                                   std::span<const Ti92Variable> variables,
                                                   bool group) {
  auto folderOf = [](const Ti92Variable& v) -> std::string_view {
    return v.folder.empty() ? kDefaultFolder : std::string_view(v.folder);
  };
  struct Entry {
    std::string_view name;
    uint8_t type;
    uint16_t count;                // of a folder: the variables behind it
    // Points into the caller's variables, not into the entry list, so it stays valid while that
    // list grows.
    const Ti92Variable* variable;  // nullptr for a folder
  };
  std::vector<Entry> entries;
  size_t folderAt = 0;  // the entry of the folder of the last variable, in a group
  for (const Ti92Variable& variable : variables) {
    // Names and folders have 8-byte fields and the size field has 16 bits, hence the limit of
    // 65535 bytes of contents.
    if (variable.name.empty() || OnlyZeros(variable.name) || variable.name.size() > kNameField ||
        folderOf(variable).size() > kNameField || variable.contents.size() > 0xFFFF)
      return std::nullopt;
    // A folder entry opens each run of neighbouring variables with the same folder. The test for
    // an empty list comes first, as entries[0] does not exist yet for the first variable.
    if (group && (entries.empty() || entries[folderAt].name != folderOf(variable))) {
      folderAt = entries.size();
      entries.push_back({folderOf(variable), kTi92FolderType, 0, nullptr});
    }
    if (group) ++entries[folderAt].count;
    entries.push_back({variable.name, variable.typeCode, 0, &variable});
  }
  // The count field has 16 bits. This also covers the folder counts, which cannot pass 65535
  // unless the list does.
  if (entries.size() > 0xFFFF) return std::nullopt;
  const std::string_view headerFolder =
      !group && !variables.empty() ? folderOf(variables.front()) : kDefaultFolder;

  std::vector<uint8_t> bytes(model.signature, model.signature + kSignatureLength);
  bytes.insert(bytes.end(), std::begin(kFileFormat), std::end(kFileFormat));
  AppendField(bytes, headerFolder, kNameField);
  AppendField(bytes, kStandardFileComment, kCommentLength);
  AppendLe16(bytes, static_cast<uint16_t>(entries.size()));
  // The first block follows the table, the 4-byte file length and the 2-byte end mark: with one
  // entry, 60 + 16 + 4 + 2 = 82.
  size_t blockAt = kFirstEntry + kEntryLength * entries.size() + 4 + sizeof kTableEnd;
  std::vector<uint8_t> blocks;
  for (const Entry& entry : entries) {
    // A folder points at the block of its first variable.
    AppendLe32(bytes, static_cast<uint32_t>(blockAt));
    AppendField(bytes, entry.name, kNameField);
    bytes.push_back(entry.type);
    bytes.push_back(0);  // attribute
    AppendLe16(bytes, entry.count);
    // A folder has no block, so blockAt stays put and the next variable gets the same offset.
    if (!entry.variable) continue;
    const std::vector<uint8_t>& contents = entry.variable->contents;
    blocks.insert(blocks.end(), 4, 0);
    const size_t sizeAt = blocks.size();
    blocks.push_back(static_cast<uint8_t>(contents.size() >> 8));
    blocks.push_back(static_cast<uint8_t>(contents.size() & 0xFF));
    blocks.insert(blocks.end(), contents.begin(), contents.end());
    // The sum starts at the size field and leaves out the four zeros, as the check in Next does.
    AppendLe16(blocks, Checksum(std::span<const uint8_t>(blocks).subspan(sizeAt)));
    blockAt += kBlockFrame + contents.size();
  }
  // After the last block blockAt is the length of the whole file: one variable of 10 bytes gives
  // 82 + 8 + 10 = 100.
  AppendLe32(bytes, static_cast<uint32_t>(blockAt));
  bytes.insert(bytes.end(), std::begin(kTableEnd), std::end(kTableEnd));
  bytes.insert(bytes.end(), blocks.begin(), blocks.end());
  return bytes;
}

}  // namespace calcport::formats
