// SHA-256 fed piece by piece, given as the 64 lower-case hexadecimal digits the manifest uses.
#pragma once

#include <memory>
#include <span>
#include <string>

namespace kovalt {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::span<const unsigned char> bytes);
  // The digest of everything fed so far; the hasher is spent afterwards.
  std::string hex_digest();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace kovalt
