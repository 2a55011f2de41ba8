// Reads a command's arguments from the page's argument object, in the order the command asks for them.
// The first missing or mistyped argument ends the reading with the error text the page is shown.
#pragma once

#include "host/command_result.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace kovalt {

class CommandArgs {
 public:
  CommandArgs(std::string command, const nlohmann::json& args) : command_(std::move(command)), args_(args) {}

  std::optional<std::string> text(const std::string& key);
  std::optional<bool> boolean(const std::string& key);
  std::optional<nlohmann::json> any(const std::string& key);

  // True while every argument read so far was present and of its type.
  explicit operator bool() const { return !error_; }
  ErrorText error() const { return *error_; }

 private:
  const nlohmann::json* member(const std::string& key);
  void fail(const std::string& key, const std::string& detail);

  std::string command_;
  const nlohmann::json& args_;
  std::optional<ErrorText> error_;
};

}  // namespace kovalt
