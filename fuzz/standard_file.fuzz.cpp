// Fuzzes the readers of the standard variable files of the Z80 and 68k calculators. The first
// byte picks the model; the rest is the file. Any input ends in variables or a FileError, and
// what was read is built into a file again that reads back the same.
#include <cstdlib>
#include <vector>

#include "formats/standard_files.h"
#include "formats/ti68k_file.h"
#include "formats/z80_file.h"
#include "fuzz_input.h"
#include "packet/models.h"
#include "platform/os/errors.h"

namespace {

using namespace calcport;

// The models whose files these readers take: all but the TI-85.
const packet::ModelInfo& ModelOf(uint8_t pick) {
  static const std::vector<const packet::ModelInfo*> models = [] {
    std::vector<const packet::ModelInfo*> chosen;
    for (const packet::ModelInfo& model : packet::Models())
      if (model.model != packet::Model::kTi85) chosen.push_back(&model);
    return chosen;
  }();
  return *models[pick % models.size()];
}

template <typename Reader>
auto ReadAll(files::ByteFile& file, const packet::ModelInfo& model) {
  Reader reader(file, model);
  std::vector<std::decay_t<decltype(*reader.Next())>> variables;
  while (auto variable = reader.Next()) variables.push_back(std::move(*variable));
  return variables;
}

void CheckZ80(const uint8_t* data, size_t size, const packet::ModelInfo& model) {
  files::ByteFile file = fuzz::OpenInput(data, size);
  std::vector<formats::Z80Variable> variables;
  try {
    variables = ReadAll<formats::Z80FileReader>(file, model);
  } catch (const os::FileError&) {
    return;
  }
  size_t held = 0;
  bool writable = true;  // a name of zeros alone reads, but is never written
  for (const formats::Z80Variable& v : variables) {
    if (v.name.empty() || v.name.size() > 8) std::abort();
    held += v.data.size();
    if (model.header != packet::HeaderLayout::kCountedName && formats::OnlyZeros(v.name)) writable = false;
  }
  if (held > size) std::abort();  // more than the file holds
  if (!writable) return;
  const auto rebuilt = formats::Z80FileBytes(model, variables);
  if (!rebuilt) {
    // What one file held fits one file, but for TI-83 Plus entries in the TI-83's shorter form,
    // which grow by two bytes each.
    if (model.header == packet::HeaderLayout::kNameFieldVersion) return;
    std::abort();
  }
  files::ByteFile again = fuzz::OpenInput(rebuilt->data(), rebuilt->size());
  if (ReadAll<formats::Z80FileReader>(again, model) != variables) std::abort();
}

void CheckTi68k(const uint8_t* data, size_t size, const packet::ModelInfo& model) {
  files::ByteFile file = fuzz::OpenInput(data, size);
  std::vector<formats::Ti92Variable> variables;
  try {
    variables = ReadAll<formats::Ti68kFileReader>(file, model);
  } catch (const os::FileError&) {
    return;
  }
  for (const formats::Ti92Variable& v : variables)
    if (v.name.empty() || v.name.size() > 8 || v.folder.size() > 8 || v.typeCode == formats::kTi92FolderType)
      std::abort();
  // A variable of no folder is written into the default one, and a name of zeros alone is never
  // written: a file holding either is not rebuilt.
  for (const formats::Ti92Variable& v : variables)
    if (v.folder.empty() || formats::OnlyZeros(v.name)) return;
  const auto rebuilt = formats::Ti68kFileBytes(model, variables, true);
  if (!rebuilt) std::abort();
  files::ByteFile again = fuzz::OpenInput(rebuilt->data(), rebuilt->size());
  const auto back = ReadAll<formats::Ti68kFileReader>(again, model);
  if (back.size() != variables.size()) std::abort();
  for (size_t i = 0; i < back.size(); ++i)
    if (back[i].name != variables[i].name || back[i].folder != variables[i].folder ||
        back[i].typeCode != variables[i].typeCode || back[i].contents != variables[i].contents)
      std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const packet::ModelInfo& model = ModelOf(data[0]);
  if (model.files == packet::FileLayout::kZ80)
    CheckZ80(data + 1, size - 1, model);
  else
    CheckTi68k(data + 1, size - 1, model);
  return 0;
}
