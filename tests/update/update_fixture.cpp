/*
 * Sets up the environment for the update tests. A loopback nginx serves each test's home_/www, and
 * temp folders are redirected into home_ through scoped environment variables (on Linux the
 * desktop config folder too), with the launcher's data folder placed in home_. Minisign key pairs
 * and signatures come from running the minisign tool, zip archives from a python3 script, and both
 * go through run_linux_program. SetUp makes the shared keys before the folders are redirected,
 * then empties the pending-update slot and starts nginx last; TearDown stops nginx first and
 * restores the environment last. log_lines and update_folders read the results.
 */
#include "update/update_fixture.h"

#include "update/pending_update.h"

#include "support/linux_programs.h"

#include <openssl/evp.h>

#include <fstream>
#include <stdexcept>

namespace kovalt::test {

namespace {

void run(const std::vector<std::string>& argv) {
  const auto result = run_linux_program(argv);
  // The message quotes argv[0] and argv[1], so every argv needs at least two entries.
  if (result.exit_code != 0) throw std::runtime_error("command failed: " + argv[0] + " " + argv[1] + ": " + result.output);
}

// The variables that name the temporary folder on each system, with the folder they get; on Linux also the
// desktop's configuration, where the tests register their package handlers.
#ifdef _WIN32
const std::pair<const char*, const char*> kEnvFolders[] = {{"TMP", "tmp"}, {"TEMP", "tmp"}};
#else
// Each variable points at a subfolder of home_, such as TMPDIR at home_/tmp.
const std::pair<const char*, const char*> kEnvFolders[] = {{"XDG_CONFIG_HOME", "config"}, {"TMPDIR", "tmp"}};
#endif

}  // namespace

std::string base64(std::string_view bytes) {
  // Room for 4 * ceil(n / 3) characters plus the NUL that EVP_EncodeBlock writes. For 4 bytes that
  // is 9, and the resize trims it to the 8 characters returned.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string with_crlf(std::string_view text) {
  std::string out;
  // Each LF becomes CRLF, and any CR already present is kept.
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

std::string zip_of(const std::vector<ZipMember>& members) {
  TempDir dir;
  // The script takes the archive path and then one name, path and method triple for each member.
  std::vector<std::string> argv = {
      "python3", "-c",
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    for name, path, method in zip(*[iter(sys.argv[2:])] * 3):\n"
      "        z.write(path, name, zipfile.ZIP_DEFLATED if method == 'deflated' else zipfile.ZIP_STORED)\n",
      linux_path(dir / "archive.zip")};
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto file = dir / ("member" + std::to_string(i));
    write_file(file, members[i].bytes);
    argv.insert(argv.end(), {members[i].name, linux_path(file), members[i].deflated ? "deflated" : "stored"});
  }
  run(argv);
  return read_file(dir / "archive.zip");
}

MinisignKey::MinisignKey() {
  // -G generates a key pair and -W leaves the secret key without a password, so signing needs no
  // prompt.
  run({"minisign", "-G", "-W", "-p", linux_path(dir_ / "key.pub"), "-s", linux_path(dir_ / "key.sec")});
}

// This encodes the whole .pub file, comment line included, not just the key line.
std::string MinisignKey::pubkey_base64() const { return base64(read_file(dir_ / "key.pub")); }

std::string MinisignKey::signature_file(const std::string& data, const std::string& trusted_comment,
                                        bool legacy) const {
  // Every signature by this key writes its input to the same data file and its output to the same
  // data.minisig file.
  write_file(dir_ / "data", data);
  std::vector<std::string> argv = {"minisign", "-S", "-s", linux_path(dir_ / "key.sec"), "-m", linux_path(dir_ / "data"),
                                   "-x", linux_path(dir_ / "data.minisig"), "-t", trusted_comment};
  if (legacy) argv.push_back("-l");
  run(argv);
  return read_file(dir_ / "data.minisig");
}

const MinisignKey& release_key() {
  // One key pair per function for the whole process, made on first use.
  static const MinisignKey key;
  return key;
}

const MinisignKey& other_key() {
  static const MinisignKey key;
  return key;
}

void UpdateEnvTest::SetUp() {
  // The keys outlive this test's temporary folder: make them before it is set.
  release_key();
  other_key();
  // Each ScopedEnv is held until TearDown clears env_.
  for (const auto& [name, folder] : kEnvFolders) {
    std::filesystem::create_directories(home_ / folder);
    env_.push_back(std::make_unique<ScopedEnv>(name, (home_ / folder).string()));
  }
  std::filesystem::create_directories(home_ / "data");
  app_data_.emplace(home_ / "data");
  // Empties an offer that a previous test may have left in the slot.
  take_pending_update();
  nginx.emplace(home_ / "www", host_rules_);
}

void UpdateEnvTest::TearDown() {
  nginx.reset();
  take_pending_update();
  app_data_.reset();
  env_.clear();
}

std::vector<std::string> UpdateEnvTest::log_lines() const {
  std::vector<std::string> lines;
  std::ifstream log(home_ / "data" / "com.kovaltorska.launcher" / "error.log", std::ios::binary);
  // Drops everything up to the first space, so "<stamp> update check: x" becomes "update check:
  // x". A line with no space stays whole, since npos + 1 wraps to 0.
  for (std::string line; std::getline(log, line);) lines.push_back(line.substr(line.find(' ') + 1));
  return lines;
}

void UpdateEnvTest::clear_log() const {
  // Removing a log that does not exist is not an error here.
  std::filesystem::remove(home_ / "data" / "com.kovaltorska.launcher" / "error.log");
}

std::vector<std::filesystem::path> UpdateEnvTest::update_folders() const {
  std::vector<std::filesystem::path> folders;
  // Only the folders whose names start with kovalt-update- count.
  for (const auto& entry : std::filesystem::directory_iterator(home_ / "tmp"))
    if (entry.path().filename().string().starts_with("kovalt-update-")) folders.push_back(entry.path());
  return folders;
}

}  // namespace kovalt::test
