// The simulated calculator: the receiving and the sending side of a transfer, packet by packet.
#include "sim/calculator.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "platform/os/errors.h"
#include "sim/memory_folder.h"

namespace calcport::sim {
namespace {

// The calculator's own command bytes, kept apart from the program's so that each checks the
// other.
constexpr uint8_t kVar = 0x06;
constexpr uint8_t kCts = 0x09;
constexpr uint8_t kData = 0x15;
constexpr uint8_t kSkip = 0x36;
constexpr uint8_t kAck = 0x56;
constexpr uint8_t kEot = 0x92;
constexpr uint8_t kChecksumError = 0x5A;  // the receiver's "send that packet again"

// Decides the shape of a packet for reading and for the wrong reply: these commands are followed
// by the data and two checksum bytes, while any other is its four header bytes alone, whatever its
// length field says.
bool CarriesData(uint8_t command) { return command == kVar || command == kData || command == kSkip; }

// At least two digits, more when needed: 5 gives "0x05", a checksum of 0x1234 gives "0x1234". The
// longest result, with eight digits, takes 11 of the 12 bytes including the final zero.
std::string Hex(unsigned value) {
  char text[12];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

// The sum wraps at 65536: 300 bytes of 0xFF add up to 76500 and give 10964.
uint16_t Sum(const std::vector<uint8_t>& bytes) {
  uint16_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint16_t>(sum + b);
  return sum;
}

void PutLe16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// The caller answers for the bounds: at + 1 must lie inside the vector.
uint16_t Le16(const std::vector<uint8_t>& in, size_t at) {
  return static_cast<uint16_t>(in[at] | in[at + 1] << 8);
}

// The header of a variable as the calculator understands it.
struct Header {
  std::string name;
  uint8_t type = 0;
  // Bytes of the contents alone; on the 68k models the size word that the header field counts is
  // already taken off.
  uint32_t contentsSize = 0;
};

}  // namespace

// One transfer: byte I/O with the fault modes applied, packets in and out.
class Calculator::Exchange {
 public:
  Exchange(Calculator& calc, std::stop_token stop) : calc_(calc), stop_(std::move(stop)) {}

  // Each call starts a new deadline, so the time-out applies to each byte and not to a packet as a
  // whole.
  Deadline Wait() const { return Deadline::In(stop_, calc_.behaviour_.timeout); }
  const std::stop_token& Stop() const { return stop_; }
  uint8_t Mid() const {
    return calc_.behaviour_.machineId.value_or(MachineIdOf(calc_.model_));
  }

  // A byte is counted once it is through. The byte that reaches the limit of silentAfterBytes
  // still returns true, and the next call is the first to fail.
  bool Put(uint8_t value) {
    if (calc_.Silent()) return false;
    if (!calc_.link_->Send(value, Wait())) return false;
    Count();
    if (calc_.behaviour_.bytePause.count() > 0) std::this_thread::sleep_for(calc_.behaviour_.bytePause);
    return true;
  }

  std::optional<uint8_t> Get(const Deadline& deadline) {
    if (calc_.Silent()) return std::nullopt;
    auto b = calc_.link_->Receive(deadline);
    if (b) Count();
    return b;
  }

  bool Send(const std::vector<uint8_t>& bytes) {
    const Behaviour& b = calc_.behaviour_;
    // The flag lives in the calculator, not in the exchange, so this happens once in its life and
    // not once per transfer. The calculator is silent afterwards, and the caller sees a send that
    // failed.
    if (b.randomBytes > 0 && !calc_.randomDone_) {
      calc_.randomDone_ = true;
      for (size_t i = 0; i < b.randomBytes; ++i)
        if (!Put(static_cast<uint8_t>(calc_.random_() & 0xFF))) break;
      GoSilent();
      return false;
    }
    for (uint8_t v : bytes)
      if (!Put(v)) return false;
    return true;
  }

  bool SendShort(uint8_t command, uint16_t length) {
    std::vector<uint8_t> bytes = {Mid(), command};
    PutLe16(bytes, length);
    return Send(bytes);
  }

  bool SendData(uint8_t command, const std::vector<uint8_t>& data, bool spoilChecksum = false) {
    const Behaviour& b = calc_.behaviour_;
    std::vector<uint8_t> bytes = {Mid(), command};
    // The oversize mode changes the length field alone: the bytes that follow and their checksum
    // are those of the real data, so a receiver that believes the field waits for bytes that do
    // not come.
    PutLe16(bytes, command == kData && b.oversizeData ? 0xFFFF : static_cast<uint16_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    const bool spoil = b.corruptChecksum || spoilChecksum;
    PutLe16(bytes, static_cast<uint16_t>(Sum(data) + (spoil ? 1 : 0)));
    return Send(bytes);
  }

  // Sends a packet with data and reads the answer, which must be an acknowledgement. A checksum
  // error has the packet sent again, as often as the receiver asks.
  std::optional<SeenPacket> SendAcknowledged(uint8_t command, const std::vector<uint8_t>& data) {
    for (int copy = 0;; ++copy) {
      const Behaviour& b = calc_.behaviour_;
      // With badCopies at 2, copies 0 and 1 go out with a wrong checksum and copy 2 with the right
      // one. A badCopiesOf of 0 stands for packets of any command.
      const bool spoil = copy < b.badCopies && (b.badCopiesOf == 0 || b.badCopiesOf == command);
      if (!SendData(command, data, spoil)) return std::nullopt;
      auto answer = Read();
      if (!answer || answer->commandId != kChecksumError) {
        // A wrong answer is noted as an error but still returned. Callers test for nullopt alone,
        // which means that the link failed, so they carry on after an unexpected packet.
        if (answer && answer->commandId != kAck)
          calc_.Error("expected packet " + Hex(kAck) + ", got " + Hex(answer->commandId));
        return answer;
      }
    }
  }

  // Reads one packet; `first` is its first byte when that has already arrived. Checks the
  // checksum of a packet with data.
  std::optional<SeenPacket> Read(std::optional<uint8_t> first = std::nullopt) {
    SeenPacket p;
    uint8_t header[4];
    for (int i = 0; i < 4; ++i) {
      auto b = i == 0 && first ? first : Get(Wait());
      if (!b) {
        if (!calc_.Silent()) calc_.Error("the other side stopped in the middle of a packet header");
        return std::nullopt;
      }
      header[i] = *b;
    }
    p.machineId = header[0];
    p.commandId = header[1];
    p.length = static_cast<uint16_t>(header[2] | header[3] << 8);
    if (CarriesData(p.commandId)) {
      p.data.reserve(p.length);
      // The checksum is read along with the data and cut off afterwards. With a length of 3, five
      // bytes come in, the checksum is taken at index 3, and the data is cut back to 3.
      for (size_t i = 0; i < size_t{p.length} + 2; ++i) {
        auto b = Get(Wait());
        if (!b) {
          if (!calc_.Silent())
            calc_.Error("the other side stopped after " + std::to_string(i) + " of " +
                        std::to_string(p.length + 2) + " bytes of packet " + Hex(p.commandId));
          return std::nullopt;
        }
        p.data.push_back(*b);
      }
      p.checksum = Le16(p.data, p.length);
      p.data.resize(p.length);
      // A mismatch is noted, and the packet is still returned as read. Checksum error answers are
      // sent by ReadAnswering, on a count that does not depend on this test.
      if (Sum(p.data) != p.checksum)
        calc_.Error("checksum " + Hex(p.checksum) + " received for packet " + Hex(p.commandId) +
                    ", the data sums to " + Hex(Sum(p.data)));
    } else if (p.length != 0) {
      calc_.Error("short packet " + Hex(p.commandId) + " with length " + std::to_string(p.length));
    }
    if (!calc_.Takes(p.machineId))
      calc_.Error("machine id " + Hex(p.machineId) + " on a " + ModelName(calc_.model_) + " link");
    calc_.Seen(p);
    return p;
  }

  // Reads a packet; a packet with data is answered with checksum errors as the fault mode asks,
  // and its next copy read in its place.
  std::optional<SeenPacket> ReadAnswering(std::optional<uint8_t> first = std::nullopt) {
    const Behaviour& b = calc_.behaviour_;
    auto p = Read(first);
    // With checksumErrors at 2, the first and second copies are answered with an error and the
    // third is returned. The count starts afresh for each packet, and a checksumErrorsOf of 0
    // stands for packets of any command.
    for (int copy = 0; p && CarriesData(p->commandId) && copy < b.checksumErrors &&
                       (b.checksumErrorsOf == 0 || b.checksumErrorsOf == p->commandId);
         ++copy) {
      if (!SendShort(kChecksumError, b.shortPacketLength)) return std::nullopt;
      p = Read();
    }
    return p;
  }

  // Sends the reply `which` with `send`, or the wrong reply in its place; false ends the
  // transfer.
  template <typename Right>
  bool Reply(ReceiverReply which, Right right) {
    const std::optional<WrongReply>& wrong = calc_.behaviour_.wrongReply;
    // The right reply is passed as a callable so that nothing of it is sent when the wrong one
    // takes its place.
    if (!wrong || wrong->inPlaceOf != which) return right();
    std::vector<uint8_t> bytes = {wrong->machineId.value_or(Mid()), wrong->command};
    PutLe16(bytes, wrong->length);
    // Data and checksum are all zeros, and zeros sum to zero, so the checksum is still correct. A
    // length of 3 gives 4 + 3 + 2 = 9 bytes.
    if (CarriesData(wrong->command)) bytes.resize(bytes.size() + wrong->length + 2, 0);
    Send(bytes);
    return false;
  }

  // Reads a packet that must be `command`.
  std::optional<SeenPacket> Expect(uint8_t command) {
    // A short packet has no checksum, so the checksum error mode is applied only where a packet
    // with data is due.
    auto p = CarriesData(command) ? ReadAnswering() : Read();
    if (p && p->commandId != command)
      calc_.Error("expected packet " + Hex(command) + ", got " + Hex(p->commandId));
    return p;
  }

  void GoSilent() {
    {
      // The lock is let go before the link is touched, so that readers on other threads do not
      // wait for the cable.
      std::lock_guard lock(calc_.mutex_);
      calc_.silent_ = true;
    }
    calc_.link_->Release();
  }

 private:
  void Count() {
    const auto& limit = calc_.behaviour_.silentAfterBytes;
    // Bytes sent and received count together, across transfers. With a limit of 10 the tenth byte
    // still goes through, and the calculator falls silent right after it.
    if (limit && ++calc_.bytesMoved_ >= *limit) GoSilent();
  }

  Calculator& calc_;
  std::stop_token stop_;
};

namespace {

// The variable header data of each model: the size field counts the contents on the Z80
// models, the contents and their size word on the 68k ones.
std::vector<uint8_t> HeaderData(Model model, const Variable& v) {
  const packet::HeaderLayout layout = InfoOf(model).header;
  const bool nameField = layout == packet::HeaderLayout::kNameField ||
                         layout == packet::HeaderLayout::kNameFieldVersion;
  // A name field has room for 8 characters; a counted name has its length in one byte, hence 255.
  const std::string name = v.name.substr(0, nameField ? 8 : 255);
  packet::VarHeaderFields fields;
  // On a 68k model contents of 10 bytes are announced as 12. ReceiveOne takes the 2 off again.
  fields.size = static_cast<uint16_t>(v.contents.size() + (Is68k(model) ? 2 : 0));
  fields.type = v.type;
  fields.name = {reinterpret_cast<const uint8_t*>(name.data()), name.size()};
  // Room for the longest form, 7 bytes and a name of 255, cut back to the length the builder
  // reports.
  std::vector<uint8_t> out(7 + 255);
  out.resize(packet::BuildVarHeader(layout, out, fields));
  return out;
}

std::vector<uint8_t> DataOf(Model model, const Variable& v, int extraBytes) {
  std::vector<uint8_t> out;
  if (Is68k(model))  // four zero bytes, the size big-endian, the contents
    out = {0, 0, 0, 0, static_cast<uint8_t>(v.contents.size() >> 8),
           static_cast<uint8_t>(v.contents.size() & 0xFF)};
  out.insert(out.end(), v.contents.begin(), v.contents.end());
  // extraBytes may be negative to make the packet too short. The sum is therefore signed and held
  // at 0 before it becomes a size.
  const auto length = static_cast<long>(out.size()) + extraBytes;
  out.resize(static_cast<size_t>(std::max(0L, length)), 0);
  return out;
}

// Whether the data of a variable header has a length that the model's calculator sends: the
// TI-83 Plus also takes the short form of the older models, the TI-86 the padded form of 12
// bytes, and the TI-89 family the TI-92's form without the extra byte.
bool HeaderLengthFits(packet::HeaderLayout layout, const std::vector<uint8_t>& d) {
  using packet::HeaderLayout;
  // In the counted layouts the minimum size is tested first, because the name's length is itself
  // read from the data. A name of 5 characters makes 9 bytes with kCountedName, 11 with kLongSize,
  // and 11 or 12 with kLongSizeExtra.
  switch (layout) {
    case HeaderLayout::kNameField: return d.size() == 11;
    case HeaderLayout::kNameFieldVersion: return d.size() == 11 || d.size() == 13;
    case HeaderLayout::kCountedName: return d.size() >= 4 && d.size() == size_t{4} + d[3];
    case HeaderLayout::kLongSize: return d.size() >= 6 && d.size() == size_t{6} + d[5];
    case HeaderLayout::kLongSizeExtra:
      return d.size() >= 6 && (d.size() == size_t{6} + d[5] || d.size() == size_t{7} + d[5]);
  }
  return false;
}

}  // namespace

// The generator is seeded from the member behaviour_, as the parameter has been moved from by
// then; behaviour_ must therefore be declared before random_ in the class.
Calculator::Calculator(Model model, CalcLink& link, Behaviour behaviour)
    : model_(model), link_(&link), behaviour_(std::move(behaviour)), random_(behaviour_.randomSeed),
      memory_(SampleVariables(model)) {}

bool Calculator::Takes(uint8_t machineId) const {
  const packet::ModelInfo& info = InfoOf(model_);
  if (machineId == info.calculatorId || machineId == info.pcId) return true;
  // A zero in alsoTakes is an unused place in the list, so machine id 0 is not accepted through
  // it.
  for (packet::MachineId older : info.alsoTakes)
    if (older != 0 && older == machineId) return true;
  return false;
}

void Calculator::SetMemory(std::vector<Variable> variables) {
  std::lock_guard lock(mutex_);
  memory_ = std::move(variables);
}

std::vector<Variable> Calculator::Memory() const {
  std::lock_guard lock(mutex_);
  return memory_;
}

void Calculator::SetMemoryFolder(std::filesystem::path folder) {
  std::lock_guard lock(mutex_);
  folder_ = std::move(folder);
}

// Like the other getters this returns a copy made under the lock, so another thread can go through
// it while a transfer adds to the original.
std::vector<Variable> Calculator::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<std::string> Calculator::Errors() const {
  std::lock_guard lock(mutex_);
  return errors_;
}

std::vector<SeenPacket> Calculator::Packets() const {
  std::lock_guard lock(mutex_);
  return packets_;
}

int Calculator::TransfersDone() const {
  std::lock_guard lock(mutex_);
  return transfers_;
}

bool Calculator::Silent() const {
  std::lock_guard lock(mutex_);
  return silent_;
}

bool Calculator::WaitForTransfers(int count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // The count is the running total, not the number of further transfers; when it has been reached
  // already, the call returns at once.
  return changed_.wait_for(lock, limit, [&] { return transfers_ >= count; });
}

void Calculator::Error(std::string message) {
  // Takes the lock itself, so a caller must not hold it; Keep lets go of it before it comes here.
  std::lock_guard lock(mutex_);
  errors_.push_back(std::move(message));
}

void Calculator::Seen(const SeenPacket& packet) {
  std::lock_guard lock(mutex_);
  packets_.push_back(packet);
}

void Calculator::EndTransfer() {
  // The cable is put to rest before the count goes up, so whoever waits for the count finds the
  // link released. Transfers that broke off are counted too.
  link_->Release();
  {
    std::lock_guard lock(mutex_);
    ++transfers_;
  }
  changed_.notify_all();
}

void Calculator::Keep(Variable variable) {
  std::optional<std::filesystem::path> folder;
  {
    std::lock_guard lock(mutex_);
    received_.push_back(variable);
    // A variable of the same name is replaced, whatever its type, and the new one goes to the end.
    // received_ in contrast keeps each arrival, repeats included.
    std::erase_if(memory_, [&](const Variable& v) { return v.name == variable.name; });
    memory_.push_back(variable);
    folder = folder_;
  }
  // The file is written outside the lock, so a slow disk does not hold up the readers. A failed
  // write becomes an error in the list and the variable stays in memory.
  if (!folder) return;
  try {
    WriteMemoryFile(*folder, variable);
  } catch (const os::FileError& error) {
    Error(error.what());
  }
}

bool Calculator::ReceiveOne(std::stop_token stop, std::chrono::milliseconds firstByte) {
  Exchange x(*this, stop);
  // Only this first byte has the short wait. False means that no transfer began and nothing is
  // counted; once a byte is here the result is true, however the transfer ends.
  auto first = x.Get(Deadline::In(stop, firstByte));
  if (!first) return false;
  auto finish = [&] { EndTransfer(); return true; };
  const uint16_t shortLength = behaviour_.shortPacketLength;
  auto packet = x.ReadAnswering(first);
  for (;;) {
    if (!packet) return finish();
    if (packet->commandId == kEot) {
      x.Reply(ReceiverReply::kEndAck, [&] { return x.SendShort(kAck, shortLength); });
      return finish();
    }
    if (packet->commandId != kVar) {
      Error("expected a variable header, got packet " + Hex(packet->commandId));
      return finish();
    }
    // The variable header, by the model's layout.
    Header h;
    const std::vector<uint8_t>& d = packet->data;
    const packet::HeaderLayout layout = InfoOf(model_).header;
    // The padded TI-86 form is 4 bytes and a name field of 8, so 12 bytes, and its name count may
    // not go beyond the field.
    bool layoutOk = HeaderLengthFits(layout, d) ||
                    (model_ == Model::Ti86 && d.size() == 12 && d[3] <= 8);
    if (layoutOk) {
      const std::optional<packet::VarHeader> parsed = packet::ParseVarHeader(layout, d);
      // The 68k size includes the two bytes of the size word; anything below 2 would make the
      // subtraction below wrap round to a huge number.
      layoutOk = parsed && (!Is68k(model_) || parsed->size >= 2);
      if (layoutOk) {
        h.name = parsed->name;
        h.type = parsed->type;
        h.contentsSize = Is68k(model_) ? parsed->size - 2 : parsed->size;
      }
    }
    if (!layoutOk) {
      Error("variable header of " + std::to_string(d.size()) + " bytes does not fit the " +
            ModelName(model_) + " layout");
      return finish();
    }
    if (!x.Reply(ReceiverReply::kHeaderAck, [&] { return x.SendShort(kAck, shortLength); }))
      return finish();

    if (auto refused = behaviour_.refuse.find(h.name); refused != behaviour_.refuse.end()) {
      // The code goes in the first byte and the rest stays zero. A refusal of length 0 carries no
      // code at all, but the refusal table still decides whether the transfer ends.
      const uint16_t length = behaviour_.refusalLength.value_or(Is68k(model_) ? 5 : 1);
      std::vector<uint8_t> data(length, 0);
      if (length > 0) data[0] = refused->second;
      if (!x.Reply(ReceiverReply::kClearance, [&] { return x.SendData(kSkip, data); }))
        return finish();
      if (!x.Expect(kAck)) return finish();
      // Other codes refuse this variable alone: the loop goes on to the next header or the end of
      // transmission.
      if (refused->second == 1) return finish();  // the sender ends the transfer here
    } else {
      // The user looks at the name and decides.
      const auto until = Clock::now() + behaviour_.ctsPause;
      // The pause is slept in steps of 1 ms so that a stop request can cut it short.
      while (Clock::now() < until && !stop.stop_requested())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!x.Reply(ReceiverReply::kClearance, [&] { return x.SendShort(kCts, shortLength); }))
        return finish();
      if (!x.Expect(kAck)) return finish();
      auto data = x.Expect(kData);
      if (!data) return finish();
      Variable v{h.name, h.type, {}};
      const std::vector<uint8_t>& bytes = data->data;
      bool fits = false;
      if (Is68k(model_)) {
        // Contents of 10 bytes need a packet of 16: four zeros, 0 and 10 as the size word, then
        // the contents. The size is compared first, which guarantees that the six bytes looked at
        // exist.
        fits = bytes.size() == h.contentsSize + 6 && bytes[0] == 0 && bytes[1] == 0 &&
               bytes[2] == 0 && bytes[3] == 0 &&
               (bytes[4] << 8 | bytes[5]) == static_cast<int>(h.contentsSize);
        if (fits) v.contents.assign(bytes.begin() + 6, bytes.end());
      } else {
        fits = bytes.size() == h.contentsSize;
        if (fits) v.contents = bytes;
      }
      // Data of the wrong size is noted and then acknowledged all the same, so the transfer goes
      // on; the variable is just not kept.
      if (!fits)
        Error("data packet of " + std::to_string(bytes.size()) + " bytes for variable " + h.name +
              " of " + std::to_string(h.contentsSize) + " bytes");
      if (!x.Reply(ReceiverReply::kDataAck, [&] { return x.SendShort(kAck, shortLength); }))
        return finish();
      // Kept after the acknowledgement has gone out, so a variable whose acknowledgement fails is
      // dropped.
      if (fits) Keep(std::move(v));
    }
    packet = x.ReadAnswering();
  }
}

void Calculator::SendAll(std::stop_token stop) {
  Exchange x(*this, stop);
  // Memory() hands over a copy, so a SetMemory from another thread does not disturb the loop.
  for (const Variable& v : Memory()) {
    if (!x.SendAcknowledged(kVar, HeaderData(model_, v))) return EndTransfer();
    // The receiver answers a header twice: SendAcknowledged has read the acknowledgement, and this
    // reads the decision, a clear-to-send or a refusal.
    auto answer = x.Read();
    if (!answer) return EndTransfer();
    if (answer->commandId == kSkip) {
      if (!x.SendShort(kAck, behaviour_.shortPacketLength)) return EndTransfer();
      // An exit ends the transfer; so does a TI-89 family receiver that is out of memory.
      const bool outOfMemoryEnds = Is68k(model_) && model_ != Model::Ti92;
      // A refusal without data counts as code 0 and skips this variable alone.
      const uint8_t code = answer->data.empty() ? 0 : answer->data[0];
      if (code == 1 || (code == 3 && outOfMemoryEnds)) return EndTransfer();
      continue;
    }
    if (answer->commandId != kCts) {
      Error("expected a clear-to-send or a refusal, got packet " + Hex(answer->commandId));
      return EndTransfer();
    }
    if (!x.SendShort(kAck, behaviour_.shortPacketLength)) return EndTransfer();
    if (!x.SendAcknowledged(kData, DataOf(model_, v, behaviour_.extraDataBytes)))
      return EndTransfer();
  }
  // The final acknowledgement is waited for, but the transfer is ended and counted whether it
  // comes or not.
  if (x.SendShort(kEot, 0)) x.Expect(kAck);
  EndTransfer();
}

void Calculator::Run(std::stop_token stop, std::function<bool()> sendNow) {
  while (!stop.stop_requested()) {
    // Once silent, the calculator just idles here until it is stopped: it neither listens nor asks
    // sendNow.
    if (Silent()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    // Listening comes first, so a transfer the other side has begun goes before a send of its own.
    // sendNow is asked after 20 ms without a byte.
    if (ReceiveOne(stop, std::chrono::milliseconds(20))) continue;
    if (sendNow && sendNow()) SendAll(stop);
  }
  link_->Release();
}

}  // namespace calcport::sim
