// Reading and building the variable files of the Z80 calculators.
#include "formats/z80_file.h"

#include <algorithm>
#include <string>

#include "formats/standard_files.h"
#include "packet/byte_order.h"

namespace calcport::formats {

using namespace calcport::packet;
namespace {

constexpr size_t kSignatureLength = 8;
constexpr uint8_t kFormatBytes[] = {0x1A, 0x0A, 0x00};
constexpr size_t kCommentLength = 42;
constexpr size_t kNameField = 8;

// The entry header's own length field: the bytes from L to the end of the name (or flag).
uint16_t HeaderLengthOf(const ModelInfo& model) {
  switch (model.header) {
    case HeaderLayout::kNameFieldVersion: return 13;
    case HeaderLayout::kCountedName: return 12;
    default: return 11;
  }
}

bool CountedName(const ModelInfo& model) { return model.header == HeaderLayout::kCountedName; }


}  // namespace

os::FileError Z80FileReader::Damaged(const std::string& what) const {
  return DamagedFile(file_->Path(), what);
}

void Z80FileReader::ReadHeader() {
  uint8_t signature[kSignatureLength];
  file_->Read(signature);
  CheckSignature(file_->Path(), *model_, signature);
  file_->Skip(sizeof kFormatBytes + kCommentLength);
  left_ = ReadLe16(*file_);
}

std::optional<Z80Variable> Z80FileReader::Next() {
  if (!started_) {
    started_ = true;
    ReadHeader();
  }
  if (done_) return std::nullopt;
  if (left_ == 0) {
    // The checksum stands right behind the data section.
    done_ = true;
    if (ReadLe16(*file_) != sum_) throw Damaged("the checksum does not match the data");
    return std::nullopt;
  }
  const std::string entry = "entry " + std::to_string(++entries_);
  // Header length, L and type code come first in every model's entry.
  uint8_t fixed[5];
  if (left_ < sizeof fixed) throw Damaged(entry + " runs past the data length");
  file_->Read(fixed);
  sum_ = AddToSum(sum_, fixed);
  left_ -= sizeof fixed;
  const uint16_t headerLength = Le16At(fixed, 0);
  const uint16_t length = Le16At(fixed, 2);
  Z80Variable variable;
  variable.type = fixed[4];
  // A backup is laid out otherwise behind its type code; it is refused before that matters.
  RefuseBackupOrFlash(file_->Path(), *model_, variable.type);
  const uint16_t expected = HeaderLengthOf(*model_);
  // A TI-83 Plus also takes the TI-83's entries, without version and flag.
  const bool shortForm = model_->header == HeaderLayout::kNameFieldVersion && headerLength == 11;
  if (headerLength != expected && !shortForm)
    throw Damaged(entry + " has a header of " + std::to_string(headerLength) + " bytes, not " +
                  std::to_string(expected));
  // The rest of the header behind the type code, the repeated L and the data.
  const size_t rest = headerLength - 3u;
  if (left_ < rest + 2 + length) throw Damaged(entry + " runs past the data length");
  left_ -= rest + 2 + length;
  uint8_t header[12];
  const auto fields = std::span<uint8_t>(header).first(rest + 2);
  file_->Read(fields);
  sum_ = AddToSum(sum_, fields);
  if (Le16At(fields, rest) != length) throw Damaged("the two lengths of " + entry + " differ");
  if (CountedName(*model_)) {
    const uint8_t n = fields[0];
    if (n == 0 || n > kNameField) throw Damaged(entry + " has a name of " + std::to_string(n) + " bytes");
    variable.name.assign(fields.begin() + 1, fields.begin() + 1 + n);
  } else {
    if (std::all_of(fields.begin(), fields.begin() + kNameField, [](uint8_t b) { return b == 0; }))
      throw Damaged(entry + " has no name");
    // The first byte is always part of the name; the name ends at the first zero among the
    // other seven.
    size_t n = 1;
    while (n < kNameField && fields[n] != 0) ++n;
    variable.name.assign(fields.begin(), fields.begin() + static_cast<std::ptrdiff_t>(n));
    if (headerLength == 13) {
      variable.version = fields[8];
      variable.archived = (fields[9] & 0x80) != 0;
    }
  }
  variable.data = file_->Read(length);
  sum_ = AddToSum(sum_, variable.data);
  return variable;
}

std::optional<std::vector<uint8_t>> Z80FileBytes(const ModelInfo& model,
                                                 std::span<const Z80Variable> variables) {
  const uint16_t headerLength = HeaderLengthOf(model);
  // Signature, format bytes, the comment zero-filled, and D once the entries are there.
  std::vector<uint8_t> bytes(kZ80HeaderLength, 0);
  std::copy(model.signature, model.signature + kSignatureLength, bytes.begin());
  std::copy(std::begin(kFormatBytes), std::end(kFormatBytes), bytes.begin() + kSignatureLength);
  std::copy(kStandardFileComment.begin(), kStandardFileComment.end(),
            bytes.begin() + kSignatureLength + sizeof kFormatBytes);
  for (const Z80Variable& variable : variables) {
    const size_t n = variable.name.size();
    if (n == 0 || n > kNameField || variable.data.size() > kZ80MaxDataSection ||
        (!CountedName(model) && OnlyZeros(variable.name)))
      return std::nullopt;
    const auto length = static_cast<uint16_t>(variable.data.size());
    AppendLe16(bytes, headerLength);
    AppendLe16(bytes, length);
    bytes.push_back(variable.type);
    const uint8_t pad = CountedName(model) ? ' ' : 0;
    if (CountedName(model)) bytes.push_back(static_cast<uint8_t>(n));
    for (size_t i = 0; i < kNameField; ++i)
      bytes.push_back(i < n ? static_cast<uint8_t>(variable.name[i]) : pad);
    if (model.header == HeaderLayout::kNameFieldVersion) {
      bytes.push_back(variable.version);
      bytes.push_back(variable.archived ? 0x80 : 0x00);
    }
    AppendLe16(bytes, length);
    bytes.insert(bytes.end(), variable.data.begin(), variable.data.end());
    if (bytes.size() - kZ80HeaderLength > kZ80MaxDataSection) return std::nullopt;
  }
  const auto section = std::span<const uint8_t>(bytes).subspan(kZ80HeaderLength);
  PutLe16(bytes, kZ80HeaderLength - 2, static_cast<uint16_t>(section.size()));
  AppendLe16(bytes, Checksum(section));
  return bytes;
}

}  // namespace calcport::formats
