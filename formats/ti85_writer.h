// The two writers of TI-85 files: a whole group gathered in the work file, or one file per
// variable. Both take the bytes as the receive exchange hands them over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "formats/line_sink.h"
#include "formats/ti85_file.h"
#include "platform/files/byte_file.h"
#include "platform/files/replaced_file.h"

namespace calcport::formats {

// A group is gathered in the work file (front part without D, then the entries as they come)
// and copied into "<group name>.85G" once the calculator has ended the transfer. The work file
// is left on disk. Both are new files: what stood at their names is replaced, never written
// through, and the group file takes its name only once it is whole. The data section is copied
// through in pieces, so it may be as long as the 16-bit D can count.
class Ti85GroupWriter {
 public:
  explicit Ti85GroupWriter(std::string workFile = kTi85WorkFile);

  // Creates (or replaces) the group file "<groupName>.85G" at once and keeps it open for
  // WriteGroupFile, so that a name that cannot be used fails before anything is received.
  // `earlier` says what becomes of an earlier group file of that name once the new one is whole.
  void ReserveGroupFile(const std::string& groupName,
                        files::Earlier earlier = files::Earlier::kReplaced);
  // The transfer ended early: the reserved group file is dropped unwritten, so the name keeps
  // what it held before the transfer.
  void DropReservedGroupFile();
  // Creates (or replaces) the work file and writes its 53 bytes.
  void Begin();
  // Append to the work file and count the bytes in D. They return false once the data section
  // has grown beyond what D can hold: the group can no longer be written and the caller ends the
  // transfer. The bytes are in the work file all the same.
  [[nodiscard]] bool AppendEntryHeader(std::span<const uint8_t> header);
  [[nodiscard]] bool AppendData(std::span<const uint8_t> data);
  // The calculator has ended the transfer: closes the work file and writes "Save All ...".
  void CloseWorkFile(const LineSink& lines);
  // Writes "<groupName>.85G" (the reserved file, when there is one) from the work file, with
  // "Calculate checksum ..." on the way. Returns false, and writes nothing, when the data
  // section is too big for D.
  [[nodiscard]] bool WriteGroupFile(const std::string& groupName, const LineSink& lines);
  // The name the earlier group file was kept under by WriteGroupFile; empty when none was.
  const std::string& EarlierKeptAs() const { return earlierKeptAs_; }
  // Hands what the work file holds to the system.
  void Flush();

  size_t DataLength() const { return dataLength_; }
  bool TooBig() const { return dataLength_ > kTi85MaxDataSection; }
  const std::string& WorkFile() const { return workFile_; }

 private:
  bool Append(std::span<const uint8_t> bytes);

  std::string workFile_;
  std::optional<files::ByteFile> work_;
  std::optional<files::ReplacedFile> group_;
  files::Earlier earlier_ = files::Earlier::kReplaced;
  std::string earlierKeptAs_;
  size_t dataLength_ = 0;
};

// One variable in a file of its own: front part with D = n + 8 + L, the entry header, the data
// and the checksum of the entry header and data.
class Ti85SingleWriter {
 public:
  // Creates (or replaces) the file and writes the front part. Returns false, creating nothing,
  // when n + 8 + L does not fit the 16-bit D. `earlier` says what becomes of an earlier file of
  // that name once the new one is whole.
  [[nodiscard]] bool Begin(const std::string& fileName, uint8_t nameLength, uint16_t dataLength,
                           files::Earlier earlier = files::Earlier::kReplaced);
  void WriteEntryHeader(std::span<const uint8_t> header);
  void WriteData(std::span<const uint8_t> data);
  // Writes the checksum.
  void Finish();
  // Hands what the file holds to the system.
  void Flush();
  // Closes the file, which then takes its name. Until then the name keeps what it held.
  // Returns the name the earlier file was kept under, empty when none was.
  std::string Close();
  // Drops a file cut short: the name keeps what it held. Never throws.
  void Drop() noexcept;

 private:
  void Write(std::span<const uint8_t> bytes);

  std::string path_;
  std::optional<files::ReplacedFile> file_;
  uint16_t checksum_ = 0;
};

}  // namespace calcport::formats
