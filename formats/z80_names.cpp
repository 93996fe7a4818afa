// Token names of the TI-82, TI-83 and TI-83 Plus, spelled and taken back.
#include "formats/z80_names.h"

#include <optional>

namespace calcport::formats {
namespace {

using packet::Model;

enum class Token : uint8_t { kNone, kList, kMatrix, kFunction, kString, kPicture, kDatabase, kReal };

struct TokenKind {
  Token token;
  uint8_t prefix;
  uint8_t first;  // the second byte of the first token
  const char* spelling;
};

constexpr TokenKind kKinds[] = {
    {Token::kList, 0x5D, 0x00, "L"},       {Token::kMatrix, 0x5C, 0x00, "["},
    {Token::kFunction, 0x5E, 0x10, "Y"},   {Token::kString, 0xAA, 0x00, "Str"},
    {Token::kPicture, 0x60, 0x00, "Pic"},  {Token::kDatabase, 0x61, 0x00, "GDB"},
};

constexpr uint8_t kTheta = 0x5B;
constexpr std::string_view kThetaSpelling = "theta";
constexpr char kListToken = 0x5D;

bool Tokenized(const packet::ModelInfo& model) {
  return model.model == Model::kTi82 || model.model == Model::kTi83 ||
         model.model == Model::kTi83Plus;
}

// The kind of token that names variables of the type.
Token TokenOfType(const packet::ModelInfo& model, uint8_t type) {
  if (!Tokenized(model)) return Token::kNone;
  const bool plus = model.model == Model::kTi83Plus;
  switch (type) {
    case 0x00: return Token::kReal;
    case 0x01: return Token::kList;
    case 0x02: return Token::kMatrix;
    case 0x03: return Token::kFunction;
    case 0x04: return model.model == Model::kTi82 ? Token::kNone : Token::kString;
    case 0x07: return Token::kPicture;
    case 0x08: return Token::kDatabase;
    case 0x0B: return plus ? Token::kFunction : Token::kNone;
    case 0x0C: return model.model == Model::kTi82 ? Token::kNone : Token::kReal;
    case 0x0D: return plus ? Token::kList : Token::kNone;
    default: return Token::kNone;
  }
}

const TokenKind* KindOf(Token token) {
  for (const TokenKind& kind : kKinds)
    if (kind.token == token) return &kind;
  return nullptr;
}

// How many tokens of the kind there are: six lists, ten of every other kind.
int CountOf(Token token) { return token == Token::kList ? 6 : 10; }

// The spelling of token number `index` (from 0) of the kind.
std::string Spelling(const TokenKind& kind, int index) {
  switch (kind.token) {
    case Token::kList: return "L" + std::to_string(index + 1);
    case Token::kMatrix: return std::string("[") + static_cast<char>('A' + index) + "]";
    default: return kind.spelling + std::to_string((index + 1) % 10);  // Y1..Y9, Y0
  }
}

// The token number of a name of 1 or 2 bytes (the padding gives a missing second byte back).
std::optional<int> TokenIndex(const TokenKind& kind, std::string_view name) {
  if (name.empty() || name.size() > 2 || static_cast<uint8_t>(name[0]) != kind.prefix)
    return std::nullopt;
  const uint8_t second = name.size() == 2 ? static_cast<uint8_t>(name[1]) : 0;
  const int index = second - kind.first;
  if (index < 0 || index >= CountOf(kind.token)) return std::nullopt;
  return index;
}

bool SpellsBuiltInList(std::string_view text) {
  const TokenKind& list = *KindOf(Token::kList);
  for (int i = 0; i < CountOf(Token::kList); ++i)
    if (text == Spelling(list, i)) return true;
  return false;
}

}  // namespace

std::string SpelledName(const packet::ModelInfo& model, uint8_t type, std::string_view name) {
  const Token token = TokenOfType(model, type);
  if (token == Token::kReal)
    return name.size() == 1 && static_cast<uint8_t>(name[0]) == kTheta ? std::string(kThetaSpelling)
                                                                       : std::string(name);
  const TokenKind* kind = KindOf(token);
  if (!kind) return std::string(name);
  if (const auto index = TokenIndex(*kind, name)) return Spelling(*kind, *index);
  if (token == Token::kList && name.size() > 1 && name[0] == kListToken) {
    const std::string_view own = name.substr(1);
    if (!SpellsBuiltInList(own) && own[0] != kListToken) return std::string(own);
  }
  return std::string(name);
}

std::string TokenizedName(const packet::ModelInfo& model, uint8_t type, std::string_view spelled) {
  const Token token = TokenOfType(model, type);
  if (token == Token::kReal)
    return spelled == kThetaSpelling ? std::string(1, static_cast<char>(kTheta)) : std::string(spelled);
  const TokenKind* kind = KindOf(token);
  if (!kind) return std::string(spelled);
  for (int i = 0; i < CountOf(token); ++i) {
    if (spelled != Spelling(*kind, i)) continue;
    // The first token's second byte is zero: the name is its first byte, as a name field
    // reads.
    std::string bytes(1, static_cast<char>(kind->prefix));
    const auto second = static_cast<uint8_t>(kind->first + i);
    if (second != 0) bytes += static_cast<char>(second);
    return bytes;
  }
  if (token == Token::kList && !spelled.empty() && spelled[0] != kListToken)
    return kListToken + std::string(spelled);
  return std::string(spelled);
}

}  // namespace calcport::formats
