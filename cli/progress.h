// What a transfer on the command line tells on standard error: each variable with its type and
// size, a bar of the bytes done and the rate when standard error is a terminal (plain lines
// otherwise), refusals by name and code; and what was done, for the results and the last line.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/transfer_observer.h"

namespace calcport::cli {

// A variable name, a file name or a message that holds one, as bytes the shell shows: every byte
// outside printable ASCII becomes \xHH. A name's bytes are the calculator's own codes, not the
// terminal's, and a byte such as 0x9B (CSI to a terminal that takes 8-bit controls) or ESC would
// act on the terminal instead of being shown. Text made of it is printable ASCII, so escaping it
// again changes nothing.
std::string PrintableName(std::string_view name);

class ProgressReport final : public link::TransferObserver {
 public:
  using Sink = std::function<void(std::string_view)>;
  struct Refusal {
    std::string name;
    uint8_t code;
  };

  // `write` takes every piece of text; `activity` is told of every sign of life of the
  // calculator. Quiet leaves out everything but refusals.
  ProgressReport(Sink write, bool terminal, bool quiet, std::function<void()> activity = {});

  void VariableStarted(const link::VariableInfo& variable) override;
  void BlockProgress(size_t done, size_t total) override;
  void VariableDone() override;
  void VariableRefused(uint8_t code) override;
  void FileStored(const std::string& fileName) override;
  void EarlierKept(const std::string& fileName, const std::string& keptAs) override;
  void Fault(const std::string& what) override;

  // Told of each variable that went whole and of each file stored, as it happens: the results
  // that a command writes on standard output (stored files are not told on standard error).
  void OnResults(std::function<void(const link::VariableInfo&)> variableDone,
                 std::function<void(const std::string&)> fileStored);

  // Ends a bar line still open, so that a message can follow on a line of its own.
  void EndLine();

  size_t VariablesDone() const { return finished_.size(); }
  const std::vector<link::VariableInfo>& Finished() const { return finished_; }
  const std::vector<Refusal>& Refusals() const { return refusals_; }
  const std::vector<std::string>& FilesStored() const { return stored_; }
  const std::vector<std::string>& EarlierFilesKept() const { return keptEarlier_; }

 private:
  using Clock = std::chrono::steady_clock;

  void Say(std::string_view text);
  void Line(const std::string& text);
  void DrawBar(size_t done, size_t total);

  Sink write_;
  bool terminal_;
  bool quiet_;
  std::function<void()> activity_;
  std::optional<link::VariableInfo> current_;
  Clock::time_point started_;
  Clock::time_point lastBar_;
  bool dataStarted_ = false;
  bool barOpen_ = false;
  std::vector<link::VariableInfo> finished_;
  std::function<void(const link::VariableInfo&)> variableDone_;
  std::function<void(const std::string&)> fileStored_;
  std::vector<Refusal> refusals_;
  std::vector<std::string> stored_;
  std::vector<std::string> keptEarlier_;
};

// What a refusal code says, for the message: "skipped", "out of memory", ...
std::string RefusalReason(uint8_t code);

}  // namespace calcport::cli
