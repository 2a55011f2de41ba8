/*
 * Decides whether the owner that an open file's or link's security descriptor names is the local
 * system, the Administrators group or the user this process runs as. Any owner that cannot be read
 * or matched gives false.
 */
#include "platform/windows/trusted_owner.h"

#include "platform/windows/entry_open.h"

#include <aclapi.h>

#include <vector>

namespace kovalt::platform::windows {

namespace {

bool is_process_user(PSID sid) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  const ScopedHandle held(token);
  DWORD size = 0;
  // This first call, with no buffer, only reports how many bytes TokenUser needs; if even that
  // fails, size stays 0 and the check below gives false.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  return size != 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
         EqualSid(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, sid);
}

}  // namespace

bool owned_by_user_or_system(HANDLE opened) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The owner pointer points into descriptor, so descriptor is freed only after every comparison
  // has read the owner.
  if (GetSecurityInfo(opened, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &descriptor) != ERROR_SUCCESS)
    return false;
  const bool trusted = owner && (IsWellKnownSid(owner, WinLocalSystemSid) ||
                                 IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || is_process_user(owner));
  LocalFree(descriptor);
  return trusted;
}

}  // namespace kovalt::platform::windows
