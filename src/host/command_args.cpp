/*
 * Implements the argument reader. Every typed read goes through member, which returns nothing once
 * an error has been recorded, so only the first failure's text is kept and later reads do nothing.
 * A missing key, or an argument value that is not an object, fails as a missing key; a present key
 * of the wrong type fails with its JSON value described.
 */
#include "host/command_args.h"

namespace kovalt {

namespace {

// Names a JSON value the way the reader's type-mismatch messages do: "integer `5`", "boolean `true`" ...
std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string: return "string " + value.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

}  // namespace

const nlohmann::json* CommandArgs::member(const std::string& key) {
  // The first error is kept: later reads neither look at the arguments nor overwrite it.
  if (error_) return nullptr;
  // When the arguments are null, an array or a scalar, every key counts as missing.
  if (!args_.is_object() || !args_.contains(key)) {
    fail(key, "command " + command_ + " missing required key " + key);
    return nullptr;
  }
  return &args_.at(key);
}

void CommandArgs::fail(const std::string& key, const std::string& detail) {
  // For example, command launch without dir gives "invalid args `dir` for command `launch`:
  // command launch missing required key dir".
  error_ = ErrorText{"invalid args `" + key + "` for command `" + command_ + "`: " + detail};
}

std::optional<std::string> CommandArgs::text(const std::string& key) {
  const auto* value = member(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) {
    fail(key, "invalid type: " + describe(*value) + ", expected a string");
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<bool> CommandArgs::boolean(const std::string& key) {
  const auto* value = member(key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) {
    // For example, {"quick": 1} gives "…: invalid type: integer `1`, expected a boolean".
    fail(key, "invalid type: " + describe(*value) + ", expected a boolean");
    return std::nullopt;
  }
  return value->get<bool>();
}

std::optional<nlohmann::json> CommandArgs::any(const std::string& key) {
  const auto* value = member(key);
  if (!value) return std::nullopt;
  return *value;
}

}  // namespace kovalt
