#include "sync/partial_file.h"

#include "host/unicode_text.h"
#include "platform/file_name_limit.h"
#include "platform/utf8_path.h"
#include "sync/sha256.h"

#include <string>

namespace kovalt {

namespace {

constexpr std::string_view kPartialEnding = ".part";
constexpr std::size_t kNameDigestDigits = 16;

bool fits(const std::filesystem::path& name) { return name.native().size() <= platform::kMaxFileNameUnits; }

// Drops the last character (not merely its last byte) of UTF-8 text.
void drop_last_character(std::string& text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  if (!text.empty()) text.pop_back();
}

}  // namespace

std::filesystem::path partial_path(const std::filesystem::path& target) {
  auto partial = target;
  partial += kPartialEnding;
  if (fits(partial.filename())) return partial;
  std::string name = platform::utf8_of(target.filename());
  Sha256 hasher;
  hasher.update({reinterpret_cast<const unsigned char*>(name.data()), name.size()});
  const std::string ending = "~" + hasher.hex_digest().substr(0, kNameDigestDigits) + std::string(kPartialEnding);
  while (!name.empty() && !fits(platform::path_from_utf8(name + ending))) drop_last_character(name);
  return target.parent_path() / platform::path_from_utf8(name + ending);
}

// No character but an ASCII letter lower-cases to one of the ending's letters, so comparing the ending's
// bytes case-blind is the same as comparing the lower-cased name, without making a copy for every file.
bool is_partial_name(std::string_view name) {
  return name.size() >= kPartialEnding.size() &&
         equal_ascii_case_blind(name.substr(name.size() - kPartialEnding.size()), kPartialEnding);
}

}  // namespace kovalt
