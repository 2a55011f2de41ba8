// What a command answers: a JSON value, or an error text that rejects the page's call.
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
  CommandResult(nlohmann::json value) : result_(std::move(value)) {}  // NOLINT: a value is a success
  CommandResult(ErrorText error) : result_(std::move(error)) {}       // NOLINT: an error text is a failure

  bool ok() const { return std::holds_alternative<nlohmann::json>(result_); }
  const nlohmann::json& value() const { return std::get<nlohmann::json>(result_); }
  const std::string& error() const { return std::get<ErrorText>(result_).text; }

 private:
  std::variant<nlohmann::json, ErrorText> result_;
};

}  // namespace kovalt
