// Receiving the variables of the TI-83, TI-83 Plus/TI-84 Plus, TI-86, TI-89, TI-92 Plus and
// Voyage 200 into their standard variable files: one file per variable, named by the spelled
// name and the type's extension, or one group file with every variable of the transfer. A file
// takes its name only once it is whole, before the calculator hears that its variable arrived.
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/file_names.h"
#include "formats/standard_files.h"
#include "formats/ti68k_file.h"
#include "formats/variable_names.h"
#include "formats/z80_file.h"
#include "formats/z80_names.h"
#include "packet/models.h"
#include "packet/packets.h"
#include "platform/files/replaced_file.h"
#include "platform/os/errors.h"
#include "receive/receive_session.h"

namespace calcport::receive {
namespace {

using namespace calcport::packet;

// PacketBuffer layout: the variable header from 0, its data from 4; then the calculator's
// acknowledgement at 0, the data packet's header at 4 and its data and checksum from 8.
constexpr size_t kVarDataAt = 4;
constexpr size_t kDataAt = 8;
// The longest variable header of any layout: a 68k one with a name of 255 bytes.
constexpr size_t kLongestVarHeader = 7 + 255;
// The 68k data packet puts four zero bytes and the big-endian size before the contents.
constexpr size_t kTi68kDataPrefix = 6;

// The refusal code of a variable that the receiver skips; the calculator goes on with the next.
constexpr uint8_t kSkipVariable = 2;

// A variable of the transfer, in the form of the model's files.
struct Received {
  VarHeader header;
  std::string name;    // as the calculator sent it, without a 68k folder
  std::string folder;  // the 68k folder that the name carried, empty when none
  std::string spelled;  // as its users spell it ("L1")
  std::string shown;    // as the window shows it: spelled, with the folder
  formats::Z80Variable z80;
  formats::Ti92Variable ti68k;
};

class StandardReceiver {
 public:
  StandardReceiver(ReceiveSession& session, const ModelInfo& model)
      : s_(session), model_(model), z80_(model.files == FileLayout::kZ80),
        groupExtension_(GroupExtension(model)), groupFile_(s_.GroupName() + groupExtension_) {}

  void Run() {
    s_.ShowLine(model_.name);
    try {
      for (;;) {
        if (!ReceiveVariable()) break;
        if (s_.At(1) == CMD_EOT) {
          if (s_.ToGroupFile()) StoreGroup(groupFile_, s_.Earlier(), true);
          s_.Reply(CMD_ACK);
          return;
        }
      }
    } catch (...) {
      try {
        KeepPart();
      } catch (...) {
        // The failure that ended the transfer is the one to report.
      }
      throw;
    }
    KeepPart();
  }

 private:
  // One variable whose header's first 4 bytes stand at 0, up to and including the header that
  // follows it. False once AbortFlag is set.
  bool ReceiveVariable() {
    std::optional<Received> v = ReceiveHeader();
    if (!v) return false;
    if (const char* why = NotCarried(v->header.type)) {
      s_.ShowLine(v->shown);
      return Skip(*v, why);
    }

    std::string fileName;
    if (!s_.ToGroupFile()) {
      const std::string own = *formats::StandardFileName(model_, v->header.type, v->name);
      const std::string extension(*VariableExtension(model_, v->header.type));
      const std::string base = own.substr(0, own.size() - extension.size());
      fileName = s_.DistinctFileName(base, extension);
      // The line shows the file's name; a name that the file system could not take as it is,
      // or that was already stored, shows the name the file took on a line of its own.
      if (v->folder.empty() && base == v->spelled && fileName == own) {
        s_.ShowLine(fileName);
      } else {
        s_.ShowLine(v->shown);
        s_.ShowLine("  stored as " + fileName);
      }
    } else {
      s_.ShowLine(v->shown);
    }
    if (!Storable(*v)) return false;
    const uint32_t contents = z80_ ? v->header.size : v->header.size - 2;
    const std::string shown =
        z80_ ? formats::SpelledName(model_, v->header.type, v->header.name) : v->header.name;
    s_.Observer().VariableStarted({shown, v->header.type, contents});
    if (!s_.Reply(CMD_ACK)) return false;
    if (!s_.Reply(CMD_CTS)) return false;

    const std::optional<uint16_t> length = s_.ReceiveAckAndData(kDataAt, v->shown);
    if (!length) return false;
    if (!TakeData(*v, *length)) return false;
    // The variable is with the system before the calculator hears that it arrived.
    if (s_.ToGroupFile()) {
      received_.push_back(std::move(*v));
    } else {
      files::ReplacedFile file(fileName, s_.Earlier());
      file.File().Write(FileBytes(std::span<const Received>(&*v, 1), false));
      s_.Stored(fileName, file.Commit());
    }
    if (!s_.Reply(CMD_ACK)) return false;
    s_.Observer().VariableDone();
    return s_.Receive(kHeaderSize, 0);
  }

  // The rest of the variable header, asked for again while its checksum does not match; its
  // length field counts its bytes, which the model's layout must take.
  std::optional<Received> ReceiveHeader() {
    for (int badCopies = 0;;) {
      const uint16_t length = s_.Le16(2);
      if (length > kLongestVarHeader) {
        s_.StopWith({"The calculator announced a variable header of " + std::to_string(length) +
                         " bytes,",
                     std::string("more than one of a ") + model_.name + " holds.",
                     NothingMore()});
        return std::nullopt;
      }
      if (!s_.ReceiveData(length, kVarDataAt)) return std::nullopt;
      const std::span<const uint8_t> data = s_.Bytes(kVarDataAt + length).subspan(kVarDataAt);
      const std::optional<VarHeader> header = ParseVarHeader(model_.header, data);
      if (s_.ChecksumMatches(kVarDataAt, length)) {
        if (header && (z80_ || header->size >= 2)) return Named(*header);
        s_.StopWith({"The calculator sent a variable header of " + std::to_string(length) +
                         " bytes",
                     std::string("that is not one of a ") + model_.name + ".", NothingMore()});
        return std::nullopt;
      }
      if (!s_.AskAgain(badCopies, "variable header", header ? header->name : ""))
        return std::nullopt;
      if (!s_.Receive(kHeaderSize, 0)) return std::nullopt;  // the copy's header
    }
  }

  // The names of a variable by its header: a 68k name may carry its folder ("main\x").
  Received Named(const VarHeader& header) const {
    Received v;
    v.header = header;
    v.name = header.name;
    if (!z80_) {
      if (const size_t slash = v.name.rfind('\\'); slash != std::string::npos) {
        v.folder = v.name.substr(0, slash);
        v.name.erase(0, slash + 1);
      }
    }
    v.spelled = formats::SpelledName(model_, header.type, v.name);
    v.shown = v.folder.empty() ? v.spelled : v.folder + "\\" + v.spelled;
    return v;
  }

  // Why a variable of the type cannot go into the model's files, or nullptr when it can.
  const char* NotCarried(uint8_t type) const {
    switch (ClassOfType(model_, type)) {
      case TypeClass::kVariable: return nullptr;
      case TypeClass::kBackup: return "a memory backup, which travels by another exchange";
      case TypeClass::kFlash: return "a flash object, which travels by another exchange";
      case TypeClass::kFolder: return "a folder, which is no variable";
      case TypeClass::kUnknown: break;
    }
    return "of a type code that no variable file of the model has";
  }

  // A variable that the files cannot hold is refused; the calculator goes on with the next
  // one. Ends with the next header at 0.
  bool Skip(const Received& v, const char* why) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", v.header.type);
    s_.ShowLine(std::string("  skipped: ") + code + " is " + why);
    return s_.Refuse(kSkipVariable);
  }

  // Whether the variable's name, folder and size fit the model's files; the exchange stops
  // before the calculator sends what could not be stored.
  bool Storable(const Received& v) {
    Received probe = v;
    probe.z80 = {v.header.type, v.name, {}, v.header.version, v.header.archived};
    probe.ti68k = {v.header.type, v.name, {}, v.folder};
    const bool fits = z80_ ? v.header.size <= formats::kZ80MaxDataSection
                           : v.header.size - 2 <= 0xFFFF;
    if (fits && BuildFile(std::span<const Received>(&probe, 1), false)) return true;
    s_.StopWith({"The variable " + formats::ShownName(v.shown) + " cannot be stored in a " +
                     model_.name + " file:",
                 "its name, folder or size does not fit one.", NothingMore()});
    return false;
  }

  // The data packet as the announced variable: the Z80 models send the bytes of the file's
  // entry, the 68k ones four zero bytes and the size in front of the contents.
  bool TakeData(Received& v, uint16_t length) {
    const std::span<const uint8_t> data = s_.Bytes(kDataAt + length).subspan(kDataAt);
    if (z80_) {
      if (!s_.LengthAsAnnounced(v.name, v.header.size, length)) return false;
      v.z80 = {v.header.type, v.name, {data.begin(), data.end()}, v.header.version,
               v.header.archived};
      return true;
    }
    if (!s_.LengthAsAnnounced(v.name, size_t{v.header.size} + 4, length)) return false;
    const size_t size = size_t{data[4]} << 8 | data[5];
    if (!s_.LengthAsAnnounced(v.name, length - kTi68kDataPrefix, size)) return false;
    v.ti68k = {v.header.type, v.name, {data.begin() + kTi68kDataPrefix, data.end()}, v.folder};
    return true;
  }

  std::optional<std::vector<uint8_t>> BuildFile(std::span<const Received> variables,
                                                bool group) const {
    if (z80_) {
      std::vector<formats::Z80Variable> entries;
      for (const Received& v : variables) entries.push_back(v.z80);
      return formats::Z80FileBytes(model_, entries);
    }
    std::vector<formats::Ti92Variable> entries;
    for (const Received& v : variables) entries.push_back(v.ti68k);
    return formats::Ti68kFileBytes(model_, entries, group);
  }

  // A file of variables that have each been checked by Storable, which a whole group of them
  // may still outgrow (a Z80 data section holds 64 KB).
  std::vector<uint8_t> FileBytes(std::span<const Received> variables, bool group) {
    std::optional<std::vector<uint8_t>> bytes = BuildFile(variables, group);
    if (!bytes)
      throw os::FileError(group ? groupFile_ : variables.front().name,
                          std::string("the variables do not fit one ") + model_.name + " file");
    return std::move(*bytes);
  }

  // The group file takes its name with every variable that arrived; an earlier file there is
  // kept as the session says.
  void StoreGroup(const std::string& path, files::Earlier earlier, bool whole) {
    files::ReplacedFile file(path, earlier);
    file.File().Write(FileBytes(received_, true));
    const std::string kept = file.Commit();
    if (whole) {
      s_.Stored(path, kept);
    } else if (!kept.empty()) {
      s_.Observer().EarlierKept(path, kept);
    }
  }

  // A group cut short: the group file stays as it was, and the variables that arrived whole
  // are kept in a file of their own, which the user hears of.
  void KeepPart() {
    if (!s_.ToGroupFile() || received_.empty()) return;
    const std::string part = KeptPartName(s_.GroupName(), groupExtension_);
    StoreGroup(part, s_.Earlier(), false);
    s_.KeptPart(groupFile_, part);
  }

  std::string NothingMore() const {
    return s_.ToGroupFile() ? "No group file was written."
                            : "The files keep what arrived before it.";
  }

  ReceiveSession& s_;
  const ModelInfo& model_;
  bool z80_;
  std::string groupExtension_;
  std::string groupFile_;
  std::vector<Received> received_;
};

}  // namespace

void ReceiveStandardVariables(ReceiveSession& session, const ModelInfo& model) {
  StandardReceiver(session, model).Run();
}

}  // namespace calcport::receive
