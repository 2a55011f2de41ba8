// What a command answers: a JSON value, or an error text that rejects the page's call. Values keep the
// order of their object keys as built: sorted for plain JSON values, declared for ordered ones.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <variant>

namespace kovalt {

struct ErrorText {
  std::string text;
};

class CommandResult {
 public:
  CommandResult(const nlohmann::json& value) : result_(nlohmann::ordered_json(value)) {}  // NOLINT: a success
  CommandResult(nlohmann::ordered_json value) : result_(std::move(value)) {}              // NOLINT: a success
  CommandResult(ErrorText error) : result_(std::move(error)) {}                           // NOLINT: a failure

  bool ok() const { return std::holds_alternative<nlohmann::ordered_json>(result_); }
  const nlohmann::ordered_json& value() const { return std::get<nlohmann::ordered_json>(result_); }
  const std::string& error() const { return std::get<ErrorText>(result_).text; }

 private:
  std::variant<nlohmann::ordered_json, ErrorText> result_;
};

}  // namespace kovalt
