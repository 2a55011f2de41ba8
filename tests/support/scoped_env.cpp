#include "support/scoped_env.h"

#include <cstdlib>

#ifdef _WIN32
#include "platform/windows/wide_text.h"

#include <windows.h>
#endif

namespace kovalt::test {

namespace {

#ifdef _WIN32
// The C runtime passes the change on to the process environment, which the system calls read.
void set_or_unset(const std::string& name, const std::optional<std::string>& value) {
  _wputenv_s(platform::windows::to_wide(name).c_str(), value ? platform::windows::to_wide(*value).c_str() : L"");
}
#else
void set_or_unset(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name.c_str());
}
#endif

}  // namespace

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  set_or_unset(name_, value);
}

ScopedEnv::~ScopedEnv() { set_or_unset(name_, previous_); }

}  // namespace kovalt::test
