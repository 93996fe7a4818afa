// Writing TI-85 group and single-variable files.
#include "formats/ti85_writer.h"

#include <algorithm>
#include <vector>

#include "packet/byte_order.h"
#include "platform/os/errors.h"

namespace calcport::formats {

using namespace calcport::packet;
namespace {
// The piece in which the data section is copied from the work file to the group file.
constexpr size_t kCopyPiece = 32768;
}  // namespace

Ti85GroupWriter::Ti85GroupWriter(std::string workFile) : workFile_(std::move(workFile)) {}

void Ti85GroupWriter::ReserveGroupFile(const std::string& groupName, files::Earlier earlier) {
  group_.reset();
  earlier_ = earlier;
  // Until the group file is written whole, the name keeps what it holds: an earlier group file
  // of that name is lost only to a complete transfer.
  group_.emplace(groupName + kTi85GroupExtension, earlier);
}

void Ti85GroupWriter::DropReservedGroupFile() {
  if (!group_) return;
  // Nothing was written under the name yet: a group file from an earlier transfer stays as it
  // was, and where there was none, none is left.
  group_->Drop();
  group_.reset();
}

void Ti85GroupWriter::Flush() {
  if (work_) work_->Flush();
}

void Ti85GroupWriter::Begin() {
  work_.reset();
  dataLength_ = 0;
  work_.emplace(files::CreateFresh(workFile_));
  work_->Write(Ti85FrontPart());
}

bool Ti85GroupWriter::Append(std::span<const uint8_t> bytes) {
  if (!work_) throw os::FileError(workFile_, "file is not open");
  work_->Write(bytes);
  dataLength_ += bytes.size();
  return !TooBig();
}

bool Ti85GroupWriter::AppendEntryHeader(std::span<const uint8_t> header) { return Append(header); }

bool Ti85GroupWriter::AppendData(std::span<const uint8_t> data) { return Append(data); }

void Ti85GroupWriter::CloseWorkFile(const LineSink& lines) {
  if (work_) {
    files::ByteFile work = std::move(*work_);
    work_.reset();
    work.Close();
  }
  lines("Save All ...");
}

bool Ti85GroupWriter::WriteGroupFile(const std::string& groupName, const LineSink& lines) {
  if (TooBig()) return false;
  if (work_) {
    files::ByteFile open = std::move(*work_);
    work_.reset();
    open.Close();
  }
  files::ReplacedFile group = group_ ? std::move(*group_)
                                     : files::ReplacedFile(groupName + kTi85GroupExtension, earlier_);
  group_.reset();
  files::ByteFile work = files::ByteFile::OpenForReading(workFile_);

  std::vector<uint8_t> piece(kCopyPiece);
  work.Read(std::span<uint8_t>(piece).first(kTi85FrontLength));
  group.File().Write(std::span<const uint8_t>(piece).first(kTi85FrontLength));
  WriteLe16(group.File(), static_cast<uint16_t>(dataLength_));

  uint16_t checksum = 0;
  for (size_t left = dataLength_; left > 0;) {
    const auto part = std::span<uint8_t>(piece).first(std::min(left, kCopyPiece));
    work.Read(part);
    group.File().Write(part);
    checksum = AddToSum(checksum, part);
    left -= part.size();
  }
  lines("Calculate checksum ...");
  WriteLe16(group.File(), checksum);
  work.Close();
  earlierKeptAs_ = group.Commit();
  return true;
}

bool Ti85SingleWriter::Begin(const std::string& fileName, uint8_t nameLength,
                             uint16_t dataLength, files::Earlier earlier) {
  file_.reset();
  const size_t d = size_t{nameLength} + 8 + dataLength;
  if (d > kTi85MaxDataSection) return false;
  path_ = fileName;
  file_.emplace(fileName, earlier);
  file_->File().Write(Ti85FrontPart());
  WriteLe16(file_->File(), static_cast<uint16_t>(d));
  checksum_ = 0;
  return true;
}

void Ti85SingleWriter::Write(std::span<const uint8_t> bytes) {
  if (!file_) throw os::FileError(path_, "file is not open");
  file_->File().Write(bytes);
  checksum_ = AddToSum(checksum_, bytes);
}

void Ti85SingleWriter::WriteEntryHeader(std::span<const uint8_t> header) { Write(header); }

void Ti85SingleWriter::WriteData(std::span<const uint8_t> data) { Write(data); }

void Ti85SingleWriter::Finish() {
  if (!file_) throw os::FileError(path_, "file is not open");
  WriteLe16(file_->File(), checksum_);
}

void Ti85SingleWriter::Flush() {
  if (file_) file_->File().Flush();
}

std::string Ti85SingleWriter::Close() {
  if (!file_) return {};
  files::ReplacedFile file = std::move(*file_);
  file_.reset();
  return file.Commit();
}

void Ti85SingleWriter::Drop() noexcept {
  if (file_) file_->Drop();
  file_.reset();
}

}  // namespace calcport::formats
