// The calculators of the link port, one table: their machine ids, the layout of their variable
// headers, their type codes with the names and file letters of each, and the signature and
// extensions of their variable files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "packet/packets.h"

namespace calcport::packet {

enum class Model : uint8_t {
  kTi82,
  kTi83,
  kTi83Plus,  // and the TI-84 Plus, which is the same calculator on the link port
  kTi85,
  kTi86,
  kTi89,  // and the TI-89 Titanium
  kTi92,
  kTi92Plus,
  kV200,
};

// How the data of a variable header (CMD_VAR) is laid out.
enum class HeaderLayout : uint8_t {
  kNameField,         // TI-82, TI-83: LE16 size, type, name in 8 zero-padded bytes (11)
  kNameFieldVersion,  // TI-83 Plus: the same, then version and flag, bit 7 archived (13)
  kCountedName,       // TI-85, TI-86: LE16 size, type, name length n, name (4 + n)
  kLongSize,          // TI-92: LE32 s + 2, type, name length n, name (6 + n)
  kLongSizeExtra,     // TI-89, TI-92 Plus, V200: the TI-92 layout, then one more byte (7 + n)
};

// How the model's variable files are laid out: the Z80 calculators' data section of entries, or
// the 68k calculators' entry table and data blocks.
enum class FileLayout : uint8_t { kZ80, kTi68k };

// What a type code is to a model.
enum class TypeClass : uint8_t {
  kVariable,  // a variable that a link transfer carries
  kFolder,    // a folder of a 68k calculator: an entry of a file's table, never a variable
  kBackup,    // a memory backup: travels by another exchange
  kFlash,     // an operating system, application or certificate: travels by another exchange
  kUnknown,   // no code of the model
};

struct TypeCode {
  uint8_t code;
  char letter;       // the letter behind the model's prefix in a file name (".8xp": 'p')
  const char* name;  // as the calculator's manual names the type
};

struct ModelInfo {
  Model model;
  const char* name;        // "TI-83 Plus/TI-84 Plus"
  const char* option;      // "ti83p": the short name that command lines take
  const char* alias;       // another short name for the same model ("ti84p"), or nullptr
  MachineId calculatorId;  // on the packets the calculator sends
  MachineId pcId;          // on the packets a PC sends it
  // Calculator ids of older models whose packets this one also takes (the TI-83 takes a
  // TI-82's); zeros fill the rest.
  MachineId alsoTakes[2];
  HeaderLayout header;
  FileLayout files;
  const char* prefix;     // ".8x": the extensions of its files begin with it
  const char* signature;  // the first 8 bytes of its variable files
  std::span<const TypeCode> types;
  uint8_t backupType;  // the type code of a memory backup (0 when the model has none)
  uint8_t firstFlashType;  // flash objects are this code and up (0 when the model has none)
};

// Every model, in the order above.
std::span<const ModelInfo> Models();
const ModelInfo& InfoOf(Model model);

// The model that sends packets with this machine id; 0x88 is told as the TI-92 Plus, since a
// Voyage 200 sends the same id and writes the same files.
const ModelInfo* ModelOfCalculatorId(MachineId id);

// The model whose short name (or alias) this is, letter case ignored.
const ModelInfo* ModelOfOption(std::string_view option);

// The model whose file prefix begins the extension (".8XP" or ".8xp": the TI-83 Plus), letter
// case ignored; nullptr when none does or the extension is not prefix and one letter.
const ModelInfo* ModelOfExtension(std::string_view extension);

const TypeCode* FindType(const ModelInfo& model, uint8_t code);
TypeClass ClassOfType(const ModelInfo& model, uint8_t code);
// "real", "program", ...; "backup", "flash object", "folder", or "other" for a code of no type.
const char* TypeName(const ModelInfo& model, uint8_t code);

// The extension of a single-variable file of the type (".8xp"), in lower case; nothing when the
// type is no variable of the model.
std::optional<std::string_view> VariableExtension(const ModelInfo& model, uint8_t code);
// The extension of a group file of the model (".8xg").
std::string_view GroupExtension(const ModelInfo& model);

// The fields of a variable header that a builder takes.
struct VarHeaderFields {
  uint32_t size = 0;  // the model's size field: data length (Z80), or s + 2 (68k)
  uint8_t type = 0;
  std::span<const uint8_t> name;  // without padding
  uint8_t version = 0;            // TI-83 Plus
  bool archived = false;          // TI-83 Plus
};

// Parses the data of a CMD_VAR by a layout; nullopt when the bytes are too few for it. A short
// form that the calculators also send is taken: 11 bytes for the TI-83 Plus, 6 + n for the
// 68k models; the TI-86's padded 12-byte form reads as 4 + n with padding behind.
std::optional<VarHeader> ParseVarHeader(HeaderLayout layout, std::span<const uint8_t> data);

// Writes the data of a CMD_VAR at out[0] by a layout; returns its length, or 0 when it does not
// fit, the name is longer than the layout holds (8 bytes in a name field, 255 counted), a name
// field's name is empty, or the size does not fit the field.
size_t BuildVarHeader(HeaderLayout layout, std::span<uint8_t> out, const VarHeaderFields& fields);

}  // namespace calcport::packet
