#include "support/account_without_entry.h"

#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kovalt::test {

namespace {

bool has_entry(uid_t id) {
  std::vector<char> buffer(1 << 16);
  passwd entry{};
  passwd* found = nullptr;
  return getpwuid_r(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found;
}

// The system call itself: the C library's wrapper changes the ids of every thread of the process.
void set_effective_user(uid_t id) {
  if (syscall(SYS_setresuid, -1, id, -1) != 0)
    throw std::runtime_error("cannot act for user id " + std::to_string(id) + " on this thread");
}

}  // namespace

unsigned AccountWithoutEntry::unknown_user_id() {
  // Far above the ranges that systems give accounts, or make entries for on the fly.
  for (uid_t id = 2000000000; id < 2000001000; ++id)
    if (!has_entry(id)) return id;
  throw std::runtime_error("every user id tried has an account entry");
}

AccountWithoutEntry::AccountWithoutEntry() : saved_(geteuid()) { set_effective_user(unknown_user_id()); }

AccountWithoutEntry::~AccountWithoutEntry() { set_effective_user(saved_); }

}  // namespace kovalt::test
