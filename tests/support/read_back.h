// A standard variable file read back with the file readers, as the calculator's variables.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "formats/ti68k_file.h"
#include "formats/z80_file.h"
#include "packet/models.h"
#include "platform/files/byte_file.h"
#include "sim/model.h"

namespace calcport::testing {

// Each variable of the file; a 68k variable's folder goes to `folders` when given.
inline std::vector<sim::Variable> ReadBack(const std::filesystem::path& path,
                                           const packet::ModelInfo& model,
                                           std::vector<std::string>* folders = nullptr) {
  files::ByteFile file = files::ByteFile::OpenForReading(path.string());
  std::vector<sim::Variable> out;
  if (model.files == packet::FileLayout::kZ80) {
    formats::Z80FileReader reader(file, model);
    while (auto v = reader.Next()) out.push_back({v->name, v->type, v->data});
  } else {
    formats::Ti68kFileReader reader(file, model);
    while (auto v = reader.Next()) {
      out.push_back({v->name, v->typeCode, v->contents});
      if (folders) folders->push_back(v->folder);
    }
  }
  return out;
}

}  // namespace calcport::testing
