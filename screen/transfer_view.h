// What the user sees of a transfer: one progress line for the variable on the link, drawn from
// what the transfer tells its observer, and what happened gathered for the summary afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/transfer_observer.h"
#include "platform/terminal/console.h"

namespace calcport::screen {

enum class TransferDirection { kSend, kReceive };

// Where the progress line goes, in screen columns and rows.
struct ProgressPlace {
  int column;
  int row;
  int width;
  uint8_t attribute;  // DOS colour byte: background << 4 | foreground
};

// Send: row 1, white on blue, where the TI-85 sender writes "Sending : NAME"; the figure
// follows the name, and "Press a key to abort" is on row 2. Receive: the last row inside the
// receive window, light grey on black, below the names.
ProgressPlace PlaceFor(TransferDirection direction);

// Under the receive window, while the calculator is awaited: "Start Send on the calculator.",
// the link in use, and that a key cancels. The first line goes once a variable is on its way.
void DrawReceiveHint(terminal::TextScreen& screen, const std::string& link);

struct RefusedVariable {
  std::string name;
  uint8_t code;
};

// What happened in one transfer.
struct TransferRecord {
  std::vector<std::string> done{};      // variables that went whole, in order
  std::vector<RefusedVariable> refused{};
  std::vector<std::string> stored{};    // files written, by their names in the directory
  std::vector<std::string> keptEarlier{};  // the names earlier files at those names went to
  std::vector<std::string> faults{};    // in words
  std::optional<std::string> unfinished{};  // the variable on the link when the transfer ended
};

// The summary lines of a transfer, each at most `width` characters: how many variables went
// and which, what was refused and with which code, where received files went and under which
// names, and the faults met. `directory` is where a receive stored its files; `stopped` says why
// a transfer ended early, when it did.
std::vector<std::string> SummaryLines(TransferDirection direction, const TransferRecord& record,
                                      const std::string& directory, const std::string& stopped,
                                      size_t width);

class TransferView final : public link::TransferObserver {
 public:
  // The screen is brought up to date at most this often while a block goes; the start and the
  // end of a variable are always drawn.
  static constexpr int64_t kRedrawIntervalMs = 250;
  // The rate is shown once the variable's data has been on the link this long.
  static constexpr int64_t kRateAfterMs = 500;

  TransferView(terminal::Console& console, TransferDirection direction);

  void VariableStarted(const link::VariableInfo& info) override;
  void BlockProgress(size_t done, size_t total) override;
  void VariableDone() override;
  void VariableRefused(uint8_t code) override;
  void FileStored(const std::string& fileName) override;
  void EarlierKept(const std::string& fileName, const std::string& keptAs) override;
  void Fault(const std::string& what) override;

  const TransferRecord& Record() const { return record_; }
  TransferDirection Direction() const { return direction_; }

 private:
  void Draw();

  terminal::Console* console_;
  TransferDirection direction_;
  ProgressPlace place_;
  TransferRecord record_;
  std::optional<link::VariableInfo> current_;
  size_t bytesDone_ = 0;
  std::optional<int64_t> dataStartMs_;
  int64_t lastDrawMs_ = 0;
  bool waiting_ = true;  // no variable has started yet
};

// Makes a view the link's observer for as long as it lives; the one before comes back after.
class ObserverScope {
 public:
  ObserverScope(link::TransferObserver*& slot, link::TransferObserver& observer)
      : slot_(&slot), before_(slot) {
    slot = &observer;
  }
  ~ObserverScope() { *slot_ = before_; }
  ObserverScope(const ObserverScope&) = delete;
  ObserverScope& operator=(const ObserverScope&) = delete;

 private:
  link::TransferObserver** slot_;
  link::TransferObserver* before_;
};

}  // namespace calcport::screen
