// Directory paths and names as the dialogs show and order them.
#include "ui/path_names.h"

#include <algorithm>
#include <cctype>

namespace calcport::ui {

// Gives paths one display form and names a case-blind order; a file system error is not reported
// but leads to a purely lexical clean-up, and the root keeps its only slash.
std::string NormalPath(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  if (ec) p = path.lexically_normal();
  std::string text = p.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // The casts keep bytes above 0x7F from reaching tolower as negative values, for which it is
    // undefined.
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace calcport::ui
