// Sets (or unsets) an environment variable for the lifetime of the object, restoring it afterwards.
#pragma once

#include <optional>
#include <string>

namespace kovalt::test {

class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace kovalt::test
