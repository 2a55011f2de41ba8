// The launcher's small JSON files: read leniently, written so that a reader never sees half a file.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kovalt {

// The file's JSON value, or null when it is missing, unreadable, longer than `max_bytes` (judged before it is
// read), not UTF-8 or not one strict JSON document (a leading byte-order mark counts as broken).
nlohmann::json read_json_file(const std::filesystem::path& file, std::uint64_t max_bytes);

// Writes the value pretty-printed (two spaces, keys sorted, no final line feed) to a temporary sibling of
// this call's own (the file's name with a random part and the extension "tmp") and moves it over the
// target. Nothing on success, else the error text; on failure the target keeps its previous content and the
// temporary is removed. A successful save also removes the temporaries of the same target that saves which
// never finished (the process ended during them) left behind an hour or more ago.
std::optional<std::string> save_json_atomic(const std::filesystem::path& file, const nlohmann::json& value);

// The same write for a value already in that text form.
std::optional<std::string> save_text_atomic(const std::filesystem::path& file, const std::string& text);

}  // namespace kovalt
