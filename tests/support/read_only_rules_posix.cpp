#include "support/read_only_rules.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace kovalt::test {

namespace {

// Saves the effective set and drops the overrides, or puts the saved set back.
void transfer(unsigned (&effective)[2], bool restore) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) throw std::runtime_error("capget failed");
  if (restore) {
    data[0].effective = effective[0];
    data[1].effective = effective[1];
  } else {
    effective[0] = data[0].effective;
    effective[1] = data[1].effective;
    const unsigned overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
    data[0].effective &= ~overrides;
  }
  // Capabilities belong to the thread, so this affects only the caller.
  if (syscall(SYS_capset, &header, data) != 0) throw std::runtime_error("capset failed");
}

}  // namespace

PermissionsBind::PermissionsBind() { transfer(effective_, false); }

PermissionsBind::~PermissionsBind() { transfer(effective_, true); }

}  // namespace kovalt::test
