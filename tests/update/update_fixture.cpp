#include "update/update_fixture.h"

#include "update/pending_update.h"

#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace kovalt::test {

namespace {

void run(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // minisign asks nothing with -W, but must not wait on the terminal if it did.
    std::freopen("/dev/null", "r", stdin);
    std::freopen("/dev/null", "w", stdout);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("command failed: " + argv[0] + " " + argv[1]);
}

constexpr const char* kEnvNames[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"};

}  // namespace

std::string base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string with_crlf(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

MinisignKey::MinisignKey() {
  run({"minisign", "-G", "-W", "-p", (dir_ / "key.pub").string(), "-s", (dir_ / "key.sec").string()});
}

std::string MinisignKey::pubkey_base64() const { return base64(read_file(dir_ / "key.pub")); }

std::string MinisignKey::signature_file(const std::string& data, const std::string& trusted_comment,
                                        bool legacy) const {
  write_file(dir_ / "data", data);
  std::vector<std::string> argv = {"minisign", "-S", "-s", (dir_ / "key.sec").string(), "-m", (dir_ / "data").string(),
                                   "-x", (dir_ / "data.minisig").string(), "-t", trusted_comment};
  if (legacy) argv.push_back("-l");
  run(argv);
  return read_file(dir_ / "data.minisig");
}

const MinisignKey& release_key() {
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
  for (const char* name : kEnvNames) {
    const char* value = std::getenv(name);
    saved_env_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  for (const char* folder : {"data", "config", "tmp"}) std::filesystem::create_directories(home_ / folder);
  setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
  setenv("TMPDIR", (home_ / "tmp").c_str(), 1);
  take_pending_update();
  nginx.emplace(home_ / "www", host_rules_);
}

void UpdateEnvTest::TearDown() {
  nginx.reset();
  take_pending_update();
  for (const auto& [name, value] : saved_env_) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
}

std::vector<std::string> UpdateEnvTest::log_lines() const {
  std::vector<std::string> lines;
  std::ifstream log(home_ / "data" / "com.kovaltorska.launcher" / "error.log", std::ios::binary);
  for (std::string line; std::getline(log, line);) lines.push_back(line.substr(line.find(' ') + 1));
  return lines;
}

void UpdateEnvTest::clear_log() const {
  std::filesystem::remove(home_ / "data" / "com.kovaltorska.launcher" / "error.log");
}

std::vector<std::filesystem::path> UpdateEnvTest::update_folders() const {
  std::vector<std::filesystem::path> folders;
  for (const auto& entry : std::filesystem::directory_iterator(home_ / "tmp"))
    if (entry.path().filename().string().starts_with("kovalt-update-")) folders.push_back(entry.path());
  return folders;
}

}  // namespace kovalt::test
