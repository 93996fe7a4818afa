// A simulated calculator of any model of the link port at the far end of a link cable. It behaves as the calculator
// does when its user starts a transfer on its link menu: as a receiver it acknowledges each
// variable header and clears it to send (or refuses it), checks every packet and keeps what
// arrives; as a sender it sends its memory in its model's layout and ends with an end of
// transmission. Fault modes let tests see how the program copes with a calculator that goes
// silent or sends nonsense.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <stop_token>
#include <string>
#include <vector>

#include "sim/calc_link.h"
#include "sim/model.h"

namespace calcport::sim {

// The replies of a receiving calculator, by what they answer.
enum class ReceiverReply {
  kHeaderAck,  // the acknowledgement of a variable header
  kClearance,  // the clear-to-send, or the refusal, that follows it
  kDataAck,    // the acknowledgement of a data packet
  kEndAck,     // the acknowledgement of the end of transmission
};

// A packet sent in place of one of the receiver's replies.
struct WrongReply {
  ReceiverReply inPlaceOf = ReceiverReply::kClearance;
  uint8_t command = 0x56;
  // Zero data bytes and their checksum follow when the command carries data.
  uint16_t length = 0;
  std::optional<uint8_t> machineId;  // unset: the calculator's own
};

struct Behaviour {
  // Variables refused (by name) with CMD_SKIP and the given refusal code.
  std::map<std::string, uint8_t> refuse;
  // Data bytes of a refusal: the refusal code, then zeros. Unset: 1, and 5 for a TI-92, which
  // refuses that way.
  std::optional<uint16_t> refusalLength;
  // Length field of the acknowledgements and clear-to-sends it sends; a TI-85 may send 05 00 in
  // a packet that carries no data.
  uint16_t shortPacketLength = 0;
  // Before each clear-to-send: the user deciding whether to take the variable.
  std::chrono::milliseconds ctsPause{0};
  // After each byte it sends: the pace of a real calculator, which moves about 2 KB a second on
  // the two-wire cable (0: as fast as the cable goes).
  std::chrono::microseconds bytePause{0};
  // How long it waits for the other side once a transfer has begun (a calculator gives up).
  std::chrono::milliseconds timeout{2000};

  // Faults.
  std::optional<size_t> silentAfterBytes;  // stops answering after this many bytes in and out
  std::optional<uint8_t> machineId;        // sends this machine id instead of its model's
  bool oversizeData = false;               // data packets claim 65535 bytes
  bool corruptChecksum = false;            // every checksum it sends is off by one
  // As a sender: the first badCopies copies of each packet with data go out with a checksum
  // off by one; the receiver's checksum error (0x5A) asks for the next copy.
  int badCopies = 0;
  uint8_t badCopiesOf = 0;  // only packets of this command (0x06, 0x15); 0: every one
  // As a sender: its data packets carry this many bytes more than the variable header
  // announces (fewer when negative).
  int extraDataBytes = 0;
  // As a receiver: the first checksumErrors copies of each packet with data (a variable header,
  // a data packet) are answered with a checksum error (0x5A), as if they came damaged, and the
  // next copy is read in their place.
  int checksumErrors = 0;
  uint8_t checksumErrorsOf = 0;  // only packets of this command (0x06, 0x15); 0: every one
  // As a receiver: the first time this reply is due, the wrong one goes out in its place, and
  // the calculator gives the transfer up.
  std::optional<WrongReply> wrongReply;
  size_t randomBytes = 0;                  // its first transmission is this many random bytes
  uint32_t randomSeed = 1;
};

// A packet as the calculator received it.
struct SeenPacket {
  uint8_t machineId = 0;
  uint8_t commandId = 0;
  uint16_t length = 0;
  std::vector<uint8_t> data;
  uint16_t checksum = 0;
};

class Calculator {
 public:
  Calculator(Model model, CalcLink& link, Behaviour behaviour = {});

  Model GetModel() const { return model_; }

  // The variables it sends; received variables join them (replacing one of the same name).
  void SetMemory(std::vector<Variable> variables);
  std::vector<Variable> Memory() const;
  // Received variables are also written there (see memory_folder.h).
  void SetMemoryFolder(std::filesystem::path folder);

  // Runs until stop is requested: takes part in every transfer the other side starts, and sends
  // its memory whenever `sendNow` (asked while idle) says its user started a send.
  void Run(std::stop_token stop, std::function<bool()> sendNow = {});

  // One transfer as receiver, waiting up to `firstByte` for it to begin; false when none began.
  bool ReceiveOne(std::stop_token stop, std::chrono::milliseconds firstByte);
  // One transfer as sender, of the whole memory.
  void SendAll(std::stop_token stop);

  // What happened, for tests and the tool. Safe to call from any thread.
  std::vector<Variable> Received() const;
  std::vector<std::string> Errors() const;
  std::vector<SeenPacket> Packets() const;
  int TransfersDone() const;
  // Waits until `count` transfers (in either direction) have ended.
  bool WaitForTransfers(int count, std::chrono::milliseconds limit) const;
  // Whether a fault mode has made it fall silent.
  bool Silent() const;

 private:
  class Exchange;
  // Whether packets with this machine id are meant for it: its own, the one a PC sends it, and
  // those of the older models that it also takes.
  bool Takes(uint8_t machineId) const;
  void EndTransfer();
  void Keep(Variable variable);
  void Error(std::string message);
  void Seen(const SeenPacket& packet);

  Model model_;
  CalcLink* link_;
  Behaviour behaviour_;
  std::mt19937 random_;
  size_t bytesMoved_ = 0;
  bool randomDone_ = false;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Variable> memory_;
  std::optional<std::filesystem::path> folder_;
  std::vector<Variable> received_;
  std::vector<std::string> errors_;
  std::vector<SeenPacket> packets_;
  int transfers_ = 0;
  bool silent_ = false;
};

}  // namespace calcport::sim
