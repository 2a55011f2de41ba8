/*
 * Parses an endpoint's release document with nlohmann::json after a nesting-depth check, validates
 * its fields, and picks the entry that matches the running build. read_release_document yields the
 * version and the raw platforms object. platform_keys names the build from most to least specific,
 * and release_entry takes the first of those keys that is present.
 */
#include "update/release_document.h"

#include "platform/build_target.h"
#include "platform/json_nesting.h"

namespace kovalt {

namespace {

bool optional_text(const nlohmann::json& document, const char* key) {
  // An absent key or a null passes, and any other non-text value fails. contains is tested first
  // because the const operator[] needs the key to exist.
  return !document.contains(key) || document[key].is_null() || document[key].is_string();
}

}  // namespace

std::variant<ReleaseDocument, std::string> read_release_document(std::string_view body) {
  // Depth is checked on the raw text before parsing, so deeply nested input is rejected before the
  // parser recurses into it.
  if (!platform::json_nesting_within_limit(body))
    return "the release document is not JSON: it is nested deeper than " +
           std::to_string(platform::kMaxJsonNesting) + " levels";
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(body);
  } catch (const nlohmann::json::parse_error& e) {
    return std::string("the release document is not JSON: ") + e.what();
  }
  if (!document.is_object()) return std::string("the release document is not a JSON object");
  if (!document.contains("version") || !document["version"].is_string())
    return std::string("the release document has no `version` text");
  const std::string text = document["version"];
  const auto version = parse_release_version(text);
  // A leading v is accepted here, so "v1.2.0" reads as 1.2.0.
  if (!version) return "the release version `" + text + "` is not a semantic version";
  if (!optional_text(document, "notes") || !optional_text(document, "pub_date"))
    return std::string("the release document's `notes` and `pub_date` must be texts");
  if (!document.contains("platforms") || !document["platforms"].is_object())
    return std::string("the release document has no `platforms` object");
  return ReleaseDocument{*version, document["platforms"]};
}

std::vector<std::string> platform_keys() {
  const auto target = platform::build_target();
  const std::string base = std::string(target.os) + "-" + std::string(target.arch);
  // With os linux, arch x86_64 and kind deb, this gives linux-x86_64-deb and then linux-x86_64.
  return {base + "-" + std::string(target.installer_kind), base};
}

std::variant<ReleaseEntry, std::string> release_entry(const ReleaseDocument& document,
                                                      const std::vector<std::string>& keys) {
  for (const auto& key : keys) {
    // A key that is present ends the search even when its entry is broken, so a later, broader key
    // is not tried.
    if (!document.platforms.contains(key)) continue;
    const auto& entry = document.platforms[key];
    const auto field = [&](const char* name) -> const nlohmann::json* {
      // A non-object entry fails the same way as one that lacks the field.
      return entry.is_object() && entry.contains(name) && entry[name].is_string() ? &entry[name] : nullptr;
    };
    if (!field("url")) return std::string("the `url` field was not set on the updater response");
    if (!field("signature")) return std::string("the `signature` field was not set on the updater response");
    return ReleaseEntry{*field("url"), *field("signature")};
  }
  // A single key gets its own message; otherwise every tried key is listed in quotes, as in "a",
  // "b".
  if (keys.size() == 1) return "the platform `" + keys.front() + "` was not found in the response `platforms` object";
  std::string listed;
  for (const auto& key : keys) listed += (listed.empty() ? "\"" : ", \"") + key + "\"";
  return "None of the fallback platforms `[" + listed + "]` were found in the response `platforms` object";
}

}  // namespace kovalt
