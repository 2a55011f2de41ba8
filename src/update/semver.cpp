/*
 * Parses, prints and orders semantic versions. parse_semver peels the build metadata off at the
 * first plus and the pre-release at the first dash, then reads exactly three dotted numbers.
 * identifiers splits the dotted lists, and precedence compares the core numbers first, then the
 * pre-release lists through compare_identifier.
 */
#include "update/semver.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace kovalt {

namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A numeric part: digits without a leading zero (except "0" itself), fitting 64 bits.
std::optional<std::uint64_t> number(std::string_view s) {
  // Leading zeros are rejected before conversion, and from_chars reports an error past 2^64 − 1.
  // So "007" and "18446744073709551616" both give nothing.
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::optional<std::vector<std::string>> identifiers(std::string_view s, bool numeric_without_leading_zero) {
  std::vector<std::string> parts;
  for (;;) {
    const auto dot = s.find('.');
    const std::string_view part = s.substr(0, dot);
    if (!is_identifier(part)) return std::nullopt;
    // Build metadata may hold numbers like 007, but pre-release numbers may not.
    if (numeric_without_leading_zero && is_digits(part) && !number(part)) return std::nullopt;
    parts.emplace_back(part);
    if (dot == std::string_view::npos) return parts;
    s.remove_prefix(dot + 1);
  }
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : ".") + part;
  return text;
}

// Pre-release identifiers: numbers compare numerically and sort before alphanumeric ones.
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_num = is_digits(a), b_num = is_digits(b);
  if (a_num && b_num) {
    // Parsed pre-release numbers have no leading zeros, so the longer one is larger and equal
    // lengths compare as text: "9" < "10" and "12" < "13".
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a <=> b;
  }
  // A number sorts before any identifier containing a letter or dash, so "1" < "alpha".
  if (a_num != b_num) return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  // Otherwise byte order applies, so "Beta" < "alpha".
  return a <=> b;
}

}  // namespace

std::string SemVer::text() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) out += "-" + joined(pre);
  if (!build.empty()) out += "+" + joined(build);
  return out;
}

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  // The plus is found first, so a dash inside the build metadata, as in 1.0.0+a-b, is not taken
  // for a pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    auto build = identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    version.build = std::move(*build);
    text = text.substr(0, plus);
  }
  // The first dash starts the pre-release and later dashes belong to it, so 1.0.0-rc-1 has the
  // single identifier rc-1.
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    auto pre = identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    version.pre = std::move(*pre);
    text = text.substr(0, dash);
  }
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return std::nullopt;
    const auto value = number(text.substr(0, dot));
    if (!value) return std::nullopt;
    *fields[i] = *value;
    text = i < 2 ? text.substr(dot + 1) : std::string_view();
  }
  return version;
}

std::string_view without_v_prefix(std::string_view text) {
  // All leading v characters go, so "vv1.0.0" gives "1.0.0", and a text of only v's becomes empty.
  return text.substr(std::min(text.find_first_not_of('v'), text.size()));
}

std::optional<SemVer> parse_release_version(std::string_view text) { return parse_semver(without_v_prefix(text)); }

std::strong_ordering precedence(const SemVer& a, const SemVer& b) {
  if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
  // When either lacks a pre-release, the one without it is greater because true compares above
  // false, so 1.0.0 > 1.0.0-rc. If both lack one, they are equal.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() <=> b.pre.empty();  // the release wins
  for (std::size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i)
    if (auto c = compare_identifier(a.pre[i], b.pre[i]); c != 0) return c;
  // When the shared identifiers are equal, the longer list is greater, so 1.0.0-alpha <
  // 1.0.0-alpha.1.
  return a.pre.size() <=> b.pre.size();
}

}  // namespace kovalt
