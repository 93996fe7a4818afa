// The table of the link port's calculators and the variable header layouts of each.
#include "packet/models.h"

#include <array>

namespace calcport::packet {
namespace {

// Holds one constant table of calculators, answers lookups in it by machine id, option name, file
// extension or type code, and turns variable headers into bytes and back. Each row of kModels
// points at a type table and names a HeaderLayout, which picks the case in ParseVarHeader and
// BuildVarHeader. The rows must stand in the order of the Model enum, because InfoOf and the
// extension lookups index by the enum's value. Extension strings are built on first use and then
// only read.
constexpr TypeCode kTi82Types[] = {
    {0x00, 'n', "real"},           {0x01, 'l', "list"},
    {0x02, 'm', "matrix"},         {0x03, 'y', "Y-var"},
    {0x05, 'p', "program"},        {0x06, 'p', "protected program"},
    {0x07, 'i', "picture"},        {0x08, 'd', "graph database"},
    {0x0B, 'w', "window settings"}, {0x0C, 'z', "zoom"},
    {0x0D, 't', "table setup"},
};

// A code means something only together with its model: 0x0C is the zoom on the TI-82 but a complex
// number here, so it gives ".82z" there and ".83c" here.
constexpr TypeCode kTi83Types[] = {
    {0x00, 'n', "real"},           {0x01, 'l', "list"},
    {0x02, 'm', "matrix"},         {0x03, 'y', "Y-var"},
    {0x04, 's', "string"},         {0x05, 'p', "program"},
    {0x06, 'p', "protected program"}, {0x07, 'i', "picture"},
    {0x08, 'd', "graph database"}, {0x0C, 'c', "complex"},
    {0x0F, 'w', "window settings"}, {0x10, 'z', "zoom"},
    {0x11, 't', "table setup"},
};

// Several codes share a letter (0x05, 0x06 and 0x16 all give ".8xp"), so an extension cannot be
// turned back into a type code. Backup and flash codes stay out of the table, because ClassOfType
// takes a listed code for a variable before it looks at those.
constexpr TypeCode kTi83PlusTypes[] = {
    {0x00, 'n', "real"},           {0x01, 'l', "list"},
    {0x02, 'm', "matrix"},         {0x03, 'e', "equation"},
    {0x04, 's', "string"},         {0x05, 'p', "program"},
    {0x06, 'p', "protected program"}, {0x07, 'i', "picture"},
    {0x08, 'd', "graph database"}, {0x0B, 'e', "equation"},
    {0x0C, 'c', "complex"},        {0x0D, 'l', "complex list"},
    {0x0F, 'w', "window settings"}, {0x10, 'z', "zoom"},
    {0x11, 't', "table setup"},    {0x15, 'v', "application variable"},
    {0x16, 'p', "temporary program"}, {0x17, 'o', "group"},
    {0x1A, 'a', "image"},
};

// The TI-85's letters are those of its upper-case extensions (".85N"); 'r' collects the kinds
// of no letter of their own.
constexpr TypeCode kTi85Types[] = {
    {0, 'n', "real"},
    {1, 'n', "complex"},
    {2, 'v', "real vector"},
    {3, 'v', "complex vector"},
    {4, 'l', "real list"},
    {5, 'l', "complex list"},
    {6, 'm', "real matrix"},
    {7, 'm', "complex matrix"},
    {8, 'k', "real constant"},
    {9, 'k', "complex constant"},
    {10, 'e', "equation"},
    {11, 'r', "other"},
    {12, 's', "string"},
    {13, 'd', "function graph database"},
    {14, 'd', "polar graph database"},
    {15, 'd', "parametric graph database"},
    {16, 'd', "differential equation graph database"},
    {17, 'i', "picture"},
    {18, 'p', "program"},
    {19, 'r', "other"},
    {25, 'r', "other"},
    {26, 'r', "other"},
    {27, 'r', "other"},
    {28, 'r', "other"},
    {29, 'r', "other"},
};

constexpr TypeCode kTi86Types[] = {
    {0x00, 'n', "real"},
    {0x01, 'c', "complex"},
    {0x02, 'v', "real vector"},
    {0x03, 'v', "complex vector"},
    {0x04, 'l', "real list"},
    {0x05, 'l', "complex list"},
    {0x06, 'm', "real matrix"},
    {0x07, 'm', "complex matrix"},
    {0x08, 'k', "real constant"},
    {0x09, 'k', "complex constant"},
    {0x0A, 'y', "equation"},
    {0x0C, 's', "string"},
    {0x0D, 'd', "function graph database"},
    {0x0E, 'd', "polar graph database"},
    {0x0F, 'd', "parametric graph database"},
    {0x10, 'd', "differential equation graph database"},
    {0x11, 'i', "picture"},
    {0x12, 'p', "program"},
    {0x13, 'r', "range"},
    {0x17, 'w', "function window"},
    {0x18, 'w', "polar window"},
    {0x19, 'w', "parametric window"},
    {0x1A, 'w', "differential equation window"},
    {0x1B, 'w', "window"},
};

// The 68k calculators share their types. A folder has no letter: it is never a file of its own.
constexpr TypeCode kTi68kTypes[] = {
    {0x00, 'e', "expression"}, {0x04, 'l', "list"},     {0x06, 'm', "matrix"},
    {0x0A, 'c', "data"},       {0x0B, 't', "text"},     {0x0C, 's', "string"},
    {0x0D, 'd', "graph database"}, {0x0E, 'a', "figure"}, {0x10, 'i', "picture"},
    {0x12, 'p', "program"},    {0x13, 'f', "function"}, {0x14, 'x', "macro"},
    {0x1C, 'y', "other"},      {0x1F, '\0', "folder"},  {0x21, 'z', "assembly program"},
};

// Must equal the code of the folder row in kTi68kTypes: TypeName looks that row up and uses it
// without a null check.
constexpr uint8_t kFolderType = 0x1F;

// The TI-92's files and streams have always been taken whatever their type codes: it has no
// backup or flash code here.
constexpr std::array<ModelInfo, 9> kModels = {{
    {Model::kTi82, "TI-82", "ti82", nullptr, 0x82, 0x02, {}, HeaderLayout::kNameField,
     FileLayout::kZ80, ".82", "**TI82**", kTi82Types, 0x0F, 0},
    {Model::kTi83, "TI-83", "ti83", nullptr, 0x83, 0x03, {0x82}, HeaderLayout::kNameField,
     FileLayout::kZ80, ".83", "**TI83**", kTi83Types, 0x13, 0},
    {Model::kTi83Plus, "TI-83 Plus/TI-84 Plus", "ti83p", "ti84p", 0x73, 0x23, {0x82, 0x83},
     HeaderLayout::kNameFieldVersion, FileLayout::kZ80, ".8x", "**TI83F*", kTi83PlusTypes, 0x13,
     0x23},
    {Model::kTi85, "TI-85", "ti85", nullptr, 0x85, 0x05, {}, HeaderLayout::kCountedName,
     FileLayout::kZ80, ".85", "**TI85**", kTi85Types, 0, 0},
    {Model::kTi86, "TI-86", "ti86", nullptr, 0x86, 0x06, {0x85}, HeaderLayout::kCountedName,
     FileLayout::kZ80, ".86", "**TI86**", kTi86Types, 0x1D, 0},
    {Model::kTi89, "TI-89/TI-89 Titanium", "ti89", "ti89t", 0x98, 0x08, {},
     HeaderLayout::kLongSizeExtra, FileLayout::kTi68k, ".89", "**TI89**", kTi68kTypes, 0x1D,
     0x23},
    {Model::kTi92, "TI-92", "ti92", nullptr, 0x89, 0x09, {}, HeaderLayout::kLongSize,
     FileLayout::kTi68k, ".92", "**TI92**", kTi68kTypes, 0, 0},
    {Model::kTi92Plus, "TI-92 Plus", "ti92p", nullptr, 0x88, 0x08, {},
     HeaderLayout::kLongSizeExtra, FileLayout::kTi68k, ".9x", "**TI92P*", kTi68kTypes, 0x1D,
     0x23},
    {Model::kV200, "Voyage 200", "v200", nullptr, 0x88, 0x08, {}, HeaderLayout::kLongSizeExtra,
     FileLayout::kTi68k, ".v2", "**TI92P*", kTi68kTypes, 0x1D, 0x23},
}};

// Maps ASCII letters only, whatever the locale; other characters pass unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // Unequal lengths end it here, which keeps the loop inside both views and stops "ti83" from
  // matching "ti83p".
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// The extension strings of every model and type, built once: ".8xp" and ".8xg" stand in static
// storage so that the lookups can hand out views of them.
struct Extensions {
  // Indexed by the type code itself, so 256 slots cover every uint8_t without a range check. A
  // slot holds four characters and a closing zero; a zero first character marks a code without an
  // extension.
  std::array<std::array<char, 5>, 256> byType;
};

const Extensions& ExtensionsOf(const ModelInfo& model) {
  static const std::array<Extensions, kModels.size()> all = [] {
    // The empty braces zero every slot; VariableExtension relies on that to recognise codes that
    // were not filled in.
    std::array<Extensions, kModels.size()> built{};
    for (size_t m = 0; m < kModels.size(); ++m) {
      for (const TypeCode& type : kModels[m].types) {
        // Leaves the folder's slot empty, so a folder gets no extension although it has a row in
        // the type table.
        if (type.letter == '\0') continue;
        std::array<char, 5>& slot = built[m].byType[type.code];
        // Prefixes are exactly three characters long. For the TI-83 Plus and code 0x05 this copies
        // ".8x", and the letter 'p' completes ".8xp".
        for (size_t i = 0; i < 3; ++i) slot[i] = kModels[m].prefix[i];
        slot[3] = type.letter;
      }
    }
    return built;
  }();
  return all[static_cast<size_t>(model.model)];
}

// Copies the name into a name field of `width` bytes, `pad` behind it.
void PutNameField(std::span<uint8_t> out, std::span<const uint8_t> name, size_t width,
                  uint8_t pad) {
  // A name longer than width would be cut silently, so BuildVarHeader checks lengths first. A
  // two-byte name in an 8-byte field gets six pad bytes; the counted layouts pass the name's own
  // length and get none.
  for (size_t i = 0; i < width; ++i) out[i] = i < name.size() ? name[i] : pad;
}

}  // namespace

std::span<const ModelInfo> Models() { return kModels; }

// There is no range check: the value must be one of the enumerators.
const ModelInfo& InfoOf(Model model) { return kModels[static_cast<size_t>(model)]; }

const ModelInfo* ModelOfCalculatorId(MachineId id) {
  // The first match wins. Two rows carry 0x88, so kTi92Plus has to stay ahead of kV200. The ids in
  // pcId and alsoTakes are not compared.
  for (const ModelInfo& model : kModels)
    if (model.calculatorId == id) return &model;
  return nullptr;
}

const ModelInfo* ModelOfOption(std::string_view option) {
  // The alias is tested for null before the comparison, since a string_view must not be made from
  // a null pointer.
  for (const ModelInfo& model : kModels)
    if (SameIgnoringCase(option, model.option) ||
        (model.alias && SameIgnoringCase(option, model.alias)))
      return &model;
  return nullptr;
}

const ModelInfo* ModelOfExtension(std::string_view extension) {
  // Demands a letter behind the prefix but does not check which one: ".8xq" still finds the TI-83
  // Plus, while ".8x" alone finds nothing.
  if (extension.size() != 4) return nullptr;
  for (const ModelInfo& model : kModels)
    if (SameIgnoringCase(extension.substr(0, 3), model.prefix)) return &model;
  return nullptr;
}

// Finds folder rows too, so a non-null result alone does not mean a variable; ClassOfType makes
// that distinction.
const TypeCode* FindType(const ModelInfo& model, uint8_t code) {
  for (const TypeCode& type : model.types)
    if (type.code == code) return &type;
  return nullptr;
}

TypeClass ClassOfType(const ModelInfo& model, uint8_t code) {
  // Has to come before the table lookup, which also holds the folder and would class it as a
  // variable.
  if (model.files == FileLayout::kTi68k && code == kFolderType) return TypeClass::kFolder;
  if (FindType(model, code)) return TypeClass::kVariable;
  if (model.backupType != 0 && code == model.backupType) return TypeClass::kBackup;
  // Open-ended upwards, hence last. On the TI-89, 0x21 is a listed variable, 0x1D the backup, 0x22
  // unknown and 0x23 or above flash. The TI-92 has zeros in both fields, so its unlisted codes all
  // end as unknown.
  if (model.firstFlashType != 0 && code >= model.firstFlashType) return TypeClass::kFlash;
  return TypeClass::kUnknown;
}

const char* TypeName(const ModelInfo& model, uint8_t code) {
  switch (ClassOfType(model, code)) {
    case TypeClass::kVariable:
    // The pointer is never null here: a variable was classed by this same lookup, and every 68k
    // model uses the table with the folder row.
    case TypeClass::kFolder: return FindType(model, code)->name;
    case TypeClass::kBackup: return "backup";
    case TypeClass::kFlash: return "flash object";
    case TypeClass::kUnknown: break;
  }
  return "other";
}

std::optional<std::string_view> VariableExtension(const ModelInfo& model, uint8_t code) {
  const std::array<char, 5>& slot = ExtensionsOf(model).byType[code];
  if (slot[0] == '\0') return std::nullopt;
  // The view leaves out the closing zero and points into static storage, so it stays valid after
  // the call.
  return std::string_view(slot.data(), 4);
}

std::string_view GroupExtension(const ModelInfo& model) {
  static const std::array<std::array<char, 5>, kModels.size()> groups = [] {
    std::array<std::array<char, 5>, kModels.size()> built{};
    for (size_t m = 0; m < kModels.size(); ++m) {
      for (size_t i = 0; i < 3; ++i) built[m][i] = kModels[m].prefix[i];
      // No type table uses the letter 'g', so a group's extension never equals that of a single
      // variable.
      built[m][3] = 'g';
    }
    return built;
  }();
  return std::string_view(groups[static_cast<size_t>(model.model)].data(), 4);
}

std::optional<VarHeader> ParseVarHeader(HeaderLayout layout, std::span<const uint8_t> data) {
  VarHeader header;
  // Copies without a bounds check; each case verifies the data's length before calling it.
  auto name = [&](size_t at, size_t n) {
    header.name.assign(reinterpret_cast<const char*>(data.data() + at), n);
  };
  switch (layout) {
    case HeaderLayout::kNameFieldVersion:
      // With 11 or 12 bytes the version stays 0 and archived false; the shared case below then
      // reads the rest or rejects data under 11 bytes.
      if (data.size() >= 13) {
        header.version = data[11];
        header.archived = (data[12] & 0x80) != 0;
      }
      [[fallthrough]];
    case HeaderLayout::kNameField: {
      if (data.size() < 11) return std::nullopt;
      header.size = Le16At(data, 0);
      header.type = data[2];
      // The first byte is always part of the name, even a zero; the name ends at the first
      // zero among the other seven. The tokens of the built-in names (L1 is 5D 00) end in the
      // padding, which gives them back.
      size_t n = 1;
      while (n < 8 && data[3 + n] != 0) ++n;
      name(3, n);
      return header;
    }
    case HeaderLayout::kCountedName: {
      // The first test guards the read of data[3]. A name length of 3 needs 7 bytes; bytes beyond
      // that are ignored.
      if (data.size() < 4 || data.size() < size_t{4} + data[3]) return std::nullopt;
      header.size = Le16At(data, 0);
      header.type = data[2];
      name(4, data[3]);
      return header;
    }
    case HeaderLayout::kLongSize:
    // Both layouts read alike: the extra byte behind the name is neither required nor looked at.
    case HeaderLayout::kLongSizeExtra: {
      if (data.size() < 6 || data.size() < size_t{6} + data[5]) return std::nullopt;
      // Returned as sent, so the 2 added for the size word is still included.
      header.size = Le32At(data, 0);
      header.type = data[4];
      name(6, data[5]);
      return header;
    }
  }
  return std::nullopt;
}

size_t BuildVarHeader(HeaderLayout layout, std::span<uint8_t> out, const VarHeaderFields& fields) {
  const size_t n = fields.name.size();
  switch (layout) {
    case HeaderLayout::kNameField:
    case HeaderLayout::kNameFieldVersion: {
      const size_t total = layout == HeaderLayout::kNameField ? 11 : 13;
      // Every case checks before it writes, so a result of 0 leaves out untouched. Without the
      // size limit the cast would turn 65536 into 0. Empty names are refused because the parser
      // always takes at least one byte as the name.
      if (n == 0 || n > 8 || fields.size > 0xFFFF || out.size() < total) return 0;
      PutLe16(out, 0, static_cast<uint16_t>(fields.size));
      out[2] = fields.type;
      PutNameField(out.subspan(3), fields.name, 8, 0);
      if (layout == HeaderLayout::kNameFieldVersion) {
        out[11] = fields.version;
        out[12] = fields.archived ? 0x80 : 0x00;
      }
      return total;
    }
    case HeaderLayout::kCountedName: {
      // The length must fit the single byte at out[3]. An empty name is accepted here and gives 4
      // bytes.
      if (n > 255 || fields.size > 0xFFFF || out.size() < 4 + n) return 0;
      PutLe16(out, 0, static_cast<uint16_t>(fields.size));
      out[2] = fields.type;
      out[3] = static_cast<uint8_t>(n);
      PutNameField(out.subspan(4), fields.name, n, 0);
      return 4 + n;
    }
    case HeaderLayout::kLongSize:
    case HeaderLayout::kLongSizeExtra: {
      // A 4-byte name gives 10 bytes, or 11 with the extra one. The size needs no limit, as the
      // field holds all 32 bits.
      const size_t total = 6 + n + (layout == HeaderLayout::kLongSizeExtra ? 1 : 0);
      if (n > 255 || out.size() < total) return 0;
      PutLe32(out, 0, fields.size);
      out[4] = fields.type;
      out[5] = static_cast<uint8_t>(n);
      PutNameField(out.subspan(6), fields.name, n, 0);
      // The byte behind the name: 0 from a calculator.
      if (layout == HeaderLayout::kLongSizeExtra) out[6 + n] = 0;
      return total;
    }
  }
  return 0;
}

}  // namespace calcport::packet
