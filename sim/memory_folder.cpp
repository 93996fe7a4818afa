// The memory folder: reversible file names and the variable files.
#include "sim/memory_folder.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "platform/os/errors.h"

namespace calcport::sim {
namespace {

// Turns a variable into a file name and back, and saves and loads its contents under that name.
// MemoryFileName and ParseMemoryFileName share the hex digits and the Plain test, so a change to
// the format in one must be matched in the other. The name and type live only in the file name;
// the file itself holds nothing but contents. LoadMemoryFolder therefore parses names first to
// choose files, then again to rebuild each variable.
constexpr char kHex[] = "0123456789ABCDEF";

bool Plain(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string MemoryFileName(const Variable& variable) {
  std::string out;
  for (char c : variable.name) {
    // Unsigned, so that a byte such as 0xAA shifts to 10 and gives "%AA"; a negative char would
    // index outside kHex.
    const auto b = static_cast<unsigned char>(c);
    if (Plain(b)) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  out.push_back('.');
  out.push_back(kHex[variable.type >> 4]);
  out.push_back(kHex[variable.type & 15]);
  out += ".var";
  return out;
}

std::optional<Variable> ParseMemoryFileName(const std::string& fileName) {
  // name "." TT ".var"
  if (fileName.size() < 7 || !fileName.ends_with(".var")) return std::nullopt;
  // Two type digits and ".var" take the last six characters: "A.00.var" has size 8, so typeAt is 2
  // and the dot is at 1. The minimum of 7 keeps typeAt - 1 from wrapping and admits an empty name.
  const size_t typeAt = fileName.size() - 6;
  if (fileName[typeAt - 1] != '.') return std::nullopt;
  const int high = HexValue(fileName[typeAt]);
  const int low = HexValue(fileName[typeAt + 1]);
  if (high < 0 || low < 0) return std::nullopt;
  Variable v;
  v.type = static_cast<uint8_t>(high << 4 | low);
  const std::string encoded = fileName.substr(0, typeAt - 1);
  for (size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '%') {
      if (i + 2 >= encoded.size()) return std::nullopt;
      const int h = HexValue(encoded[i + 1]);
      const int l = HexValue(encoded[i + 2]);
      if (h < 0 || l < 0) return std::nullopt;
      v.name.push_back(static_cast<char>(h << 4 | l));
      // Skips the two digits; the loop's own step passes the "%".
      i += 2;
    } else if (Plain(static_cast<unsigned char>(c))) {
      v.name.push_back(c);
    } else {
      return std::nullopt;
    }
  }
  return v;
}

void WriteMemoryFile(const std::filesystem::path& folder, const Variable& variable) {
  const std::filesystem::path path = folder / MemoryFileName(variable);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw os::FileErrorFromErrno(path.string(), errno ? errno : EIO);
  out.write(reinterpret_cast<const char*>(variable.contents.data()),
            static_cast<std::streamsize>(variable.contents.size()));
  // Closing flushes buffered bytes, so a failed last write shows in the check below.
  out.close();
  if (!out) throw os::FileErrorFromErrno(path.string(), errno ? errno : EIO);
}

std::vector<Variable> LoadMemoryFolder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!entry.is_regular_file()) continue;
    if (ParseMemoryFileName(entry.path().filename().string())) files.push_back(entry.path());
  }
  // A folder that cannot be opened yields an end iterator, so the loop is skipped and the error
  // surfaces here.
  if (error) throw os::FileError(folder.string(), error.message());
  // Directory iteration has no specified order.
  std::sort(files.begin(), files.end());
  std::vector<Variable> variables;
  for (const auto& path : files) {
    Variable v = *ParseMemoryFileName(path.filename().string());
    std::ifstream in(path, std::ios::binary);
    if (!in) throw os::FileErrorFromErrno(path.string(), errno ? errno : EIO);
    v.contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw os::FileErrorFromErrno(path.string(), EIO);
    variables.push_back(std::move(v));
  }
  return variables;
}

}  // namespace calcport::sim
