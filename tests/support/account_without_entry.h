// Lets the calling thread act for an account that the system's account database does not know, as a
// process started under a user id without an entry does: while the object lives, the thread's effective
// user id is one that has no entry. Needs the right to change user ids (the tests run as root); without it
// the constructor throws.
#pragma once

namespace kovalt::test {

class AccountWithoutEntry {
 public:
  AccountWithoutEntry();
  ~AccountWithoutEntry();
  AccountWithoutEntry(const AccountWithoutEntry&) = delete;
  AccountWithoutEntry& operator=(const AccountWithoutEntry&) = delete;

  // A user id without an entry in the account database.
  static unsigned unknown_user_id();

 private:
  unsigned saved_ = 0;
};

}  // namespace kovalt::test
