// Lets file permissions bind the calling thread even when the tests run as root: while the object lives,
// the thread's effective capabilities lack the overrides of file permission checks.
#pragma once

namespace kovalt::test {

class PermissionsBind {
 public:
  PermissionsBind();
  ~PermissionsBind();
  PermissionsBind(const PermissionsBind&) = delete;
  PermissionsBind& operator=(const PermissionsBind&) = delete;

 private:
  unsigned effective_[2] = {0, 0};
};

}  // namespace kovalt::test
