// upd_install: installers downloaded from a real nginx on loopback, signed by the real minisign tool and
// handed to the system: on Linux to a desktop handler that the test registers, on Windows to the shell, which
// starts a recording stand-in program as the installer.
#include "update/pending_update.h"
#include "update/upd_install.h"
#include "update/update_fixture.h"

#include "platform/os_error.h"
#include "platform/utf8_path.h"
#include "support/recording_app.h"
#include "support/stand_in.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

namespace kovalt {
namespace {

using Clock = std::chrono::steady_clock;
using test::write_file;

constexpr const char* kNoUpdate = "Обновления нет";
constexpr const char* kDownloadFailed = "Не вышло скачать новую версию лаунчера";
constexpr const char* kInstallFailed = "Не вышло обновить лаунчер";

// The installation folder that the launcher hands over, in the system's form.
#ifdef _WIN32
constexpr const char* kInstallFolderArg = "/D=C:\\Games\\Kovalt";
#else
constexpr const char* kInstallFolderArg = "/D=/opt/kovalt";
#endif

// The download location insists on the installer's Accept header; /slow/ trickles; /chunked/ sends no
// Content-Length (the substitution filter drops it) and trickles too.
constexpr const char* kHostRules = R"(
    location /dl/ { if ($http_accept != "application/octet-stream") { return 406; } }
    location /slow/ { limit_rate 64k; }
    location /chunked/ { sub_filter_types *; sub_filter 'no-such-text' ''; limit_rate 64k; }
)";

// A Debian package as its first bytes tell it (an ar archive whose first member is debian-binary).
std::string deb_package(std::size_t size) {
  std::string bytes = "!<arch>\ndebian-binary   1714557600  0     0     100644  4         `\n2.0\n";
  for (std::size_t i = 0; bytes.size() < size; ++i) bytes += static_cast<char>('a' + i % 26);
  return bytes;
}

// An installer of the other system, by its first bytes.
std::string other_systems_installer() {
#ifdef _WIN32
  return deb_package(4096);
#else
  return std::string("MZ\x90\x00 windows installer", 23);
#endif
}

class TimedApp : public test::RecordingApp {
 public:
  void emit(const std::string& event, const nlohmann::json& payload) override {
    RecordingApp::emit(event, payload);
    std::lock_guard lock(mutex);
    times.push_back(Clock::now());
  }
  std::vector<Clock::time_point> times;
};

class UpdInstall : public test::UpdateEnvTest {
 protected:
  UpdInstall() : UpdateEnvTest(kHostRules) {}

  // Serves the bytes at `path` and offers them as release `version` with this signature.
  void offer(const std::string& path, const std::string& bytes, const std::string& version,
             const std::string& signature, std::chrono::seconds timeout = std::chrono::seconds(900)) {
    write_file(home_ / "www" / path.substr(1), bytes);
    put_pending_update(UpdateOffer{.version = version,
                                   .download_url = nginx->url(path),
                                   .signature = signature,
                                   .download_timeout = timeout,
                                   .pubkey = key->pubkey_base64(),
                                   .install_mode = "quiet",
                                   .installer_args = {kInstallFolderArg}});
  }

  // Registers `exec` as the desktop's handler of Debian packages for this test's environment.
  void register_package_handler(const std::string& exec) {
    write_file(home_ / "data" / "applications" / "kovalt-test-installer.desktop",
               "[Desktop Entry]\nType=Application\nName=Test installer\nExec=" + exec +
                   " %f\nMimeType=application/vnd.debian.binary-package;\n");
    write_file(home_ / "config" / "mimeapps.list",
               "[Default Applications]\napplication/vnd.debian.binary-package=kovalt-test-installer.desktop\n");
  }

  std::vector<double> fractions(TimedApp& app) {
    std::vector<double> out;
    for (const auto& [event, payload] : app.events) {
      EXPECT_EQ(event, "upd");
      out.push_back(payload.get<double>());
    }
    return out;
  }

  const test::MinisignKey* key = &test::release_key();
  const test::MinisignKey* other_key = &test::other_key();
};

TEST_F(UpdInstall, WithoutAnOfferThereIsNoUpdate) {
  TimedApp app;
  const auto result = upd_install(app);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), kNoUpdate);
  EXPECT_TRUE(app.events.empty());
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(UpdInstall, DownloadFailuresAreLoggedAndUseTheOfferUp) {
  const std::string bytes = deb_package(256 * 1024);
  const std::string signature = key->signature_base64(bytes, "file:k_0.2.2_.deb");
  struct Case {
    const char* name;
    std::string url_path;
    std::chrono::seconds timeout;
    std::string log_prefix;
  } cases[] = {
      {"not found", "/dl/missing.deb", std::chrono::seconds(900),
       "update download: Download request failed with status: 404 Not Found"},
      // The 900-second limit, shortened: a slower download fails the same way.
      {"too slow", "/slow/setup.deb", std::chrono::seconds(1), "update download: Timeout was reached"},
      // A host that sends without end is cut off instead of filling the memory.
      {"endless", "/dl/huge.deb", std::chrono::seconds(900),
       "update download: the response is longer than 268435456 bytes"},
  };
  write_file(home_ / "www" / "slow" / "setup.deb", bytes);
  write_file(home_ / "www" / "dl" / "huge.deb", "");
  std::filesystem::resize_file(home_ / "www" / "dl" / "huge.deb", 300ull << 20);  // sparse: no disk space taken
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_log();
    put_pending_update(UpdateOffer{.version = "0.2.2", .download_url = nginx->url(c.url_path), .signature = signature,
                                   .download_timeout = c.timeout, .pubkey = key->pubkey_base64(),
                                   .install_mode = "quiet", .installer_args = {}});
    TimedApp app;
    const auto result = upd_install(app);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), kDownloadFailed);
    const auto log = log_lines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with(c.log_prefix)) << log[0];
    for (double fraction : fractions(app)) EXPECT_LT(fraction, 1.0) << "no final event after a failed download";

    const auto again = upd_install(app);
    EXPECT_EQ(again.error(), kNoUpdate);
    EXPECT_EQ(log_lines().size(), 1u);
  }
  EXPECT_TRUE(update_folders().empty());
}

TEST_F(UpdInstall, NothingIsWrittenOrStartedUnlessTheInstallerVerifies) {
  register_package_handler((home_ / "never-run.sh").string());
  const std::string bytes = deb_package(4096);
  const std::string signed_for_0_2_2 = "timestamp:1714557600\tfile:k_0.2.3_.deb\tversion:0.2.2";
  struct Case {
    const char* name;
    std::string bytes, signature, log;
  } cases[] = {
      {"another key", bytes, other_key->signature_base64(bytes, "file:k_0.2.3_.deb"),
       "update install: The signature was created with a different key than the one provided"},
      {"other bytes", bytes + "x", key->signature_base64(bytes, "file:k_0.2.3_.deb"),
       "update install: The signature verification failed"},
      {"signed for another version", bytes, key->signature_base64(bytes, signed_for_0_2_2),
       "update install: The update was signed for version 0.2.2 but the update endpoint announced version 0.2.3. "
       "The endpoint response may have been tampered with to force installing a different release."},
      {"not Base64", bytes, "%%%",
       "update install: The signature %%% could not be decoded, please check if it is a valid base64 string."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_log();
    offer("/dl/setup.deb", c.bytes, "0.2.3", c.signature);
    TimedApp app;
    const auto result = upd_install(app);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), kInstallFailed);
    EXPECT_EQ(log_lines(), std::vector<std::string>{c.log});
    EXPECT_EQ(fractions(app).back(), 1.0) << "the download itself completed";
    EXPECT_EQ(upd_install(app).error(), kNoUpdate);
  }
  EXPECT_TRUE(update_folders().empty());
  EXPECT_FALSE(std::filesystem::exists(home_ / "handed"));
}

TEST_F(UpdInstall, OnlyThisSystemsInstallerKindIsAccepted) {
  for (const std::string& bytes : {other_systems_installer(), std::string("hello")}) {
    clear_log();
    offer("/dl/setup.bin", bytes, "0.2.3", key->signature_base64(bytes, "file:k_0.2.3_"));
    TimedApp app;
    EXPECT_EQ(upd_install(app).error(), kInstallFailed);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"update install: invalid updater binary format"});
  }
  EXPECT_TRUE(update_folders().empty());
}

// Each system hands the installer over its own way: Windows to the shell, Linux to the desktop's handler.
#ifdef _WIN32
TEST_F(UpdInstall, AnInstallerThatCannotStartFailsTheInstall) {
  // An executable's first bytes, but no program: the shell refuses it as a bad format.
  const std::string bytes("MZ\x90\x00 windows installer", 23);
  offer("/dl/setup.exe", bytes, "0.2.3", key->signature_base64(bytes, "file:k_0.2.3_"));
  TimedApp app;
  const auto result = upd_install(app);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), kInstallFailed);
  EXPECT_TRUE(app.exit_codes.empty());
  EXPECT_EQ(log_lines(), std::vector<std::string>{"update install: " + platform::os_error_text(ERROR_BAD_FORMAT)});
}
#else
// The tests that reach the desktop's handlers run upd_install in a forked child: the desktop library
// caches the XDG folders for the life of a process, and each test has folders of its own.
TEST_F(UpdInstall, AHandlerThatCannotStartFailsTheInstall) {
  register_package_handler("/nonexistent/kovalt-package-installer");
  const std::string bytes = deb_package(4096);
  offer("/dl/setup.deb", bytes, "0.2.3", key->signature_base64(bytes, "file:k_0.2.3_"));
  EXPECT_EXIT(
      {
        TimedApp app;
        const auto result = upd_install(app);
        std::_Exit(!result.ok() && result.error() == kInstallFailed && app.exit_codes.empty() ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
  const auto log = log_lines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with("update install: ")) << log[0];
}
#endif

TEST_F(UpdInstall, ProgressFollowsTheAnnouncedLengthAtMostEvery120Milliseconds) {
  const std::string bytes = deb_package(160 * 1024);  // about 2.5 s at 64 KiB/s
  write_file(home_ / "www" / "chunked" / "setup.deb", bytes);
  struct Case {
    const char* path;
    bool length_announced;
  } cases[] = {{"/slow/setup.deb", true}, {"/chunked/setup.deb", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    offer(c.path, bytes, "0.2.3", other_key->signature_base64(bytes, "_0.2.3_"));
    TimedApp app;
    const auto start = Clock::now();
    EXPECT_EQ(upd_install(app).error(), kInstallFailed);
    const auto got = fractions(app);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), 1.0);
    if (!c.length_announced) {
      EXPECT_EQ(got.size(), 1u) << "without a length only the final event goes out";
      continue;
    }
    // nginx paces by whole seconds: about one burst of many chunks per second, one event per burst.
    ASSERT_GE(got.size(), 3u);
    EXPECT_GT(app.times[0] - start, std::chrono::milliseconds(120));
    for (std::size_t i = 0; i + 1 < got.size(); ++i) {
      EXPECT_GT(got[i], 0.0);
      EXPECT_LT(got[i], got[i + 1]);
      if (i + 2 < got.size()) {
        EXPECT_GT(app.times[i + 1] - app.times[i], std::chrono::milliseconds(120));
      }
    }
  }
}

#ifdef _WIN32  // the shell's start of an executable installer; the desktop handler's on Linux below
// The shell takes the exit request here; upd_install then waits for the event loop to end the process, so it
// runs on a thread of its own that the test leaves behind, with an application handle that is never freed.
class ExitRequestingApp : public TimedApp {
 public:
  bool request_exit(int code) override {
    exit_code.set_value(code);
    return true;
  }
  std::promise<int> exit_code;
};

// This test program's own arguments, as the system splits its command line.
std::vector<std::string> own_arguments() {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(platform::utf8_of(std::filesystem::path(words[i])));
  LocalFree(words);
  return args;
}

TEST_F(UpdInstall, AVerifiedInstallerIsStartedByTheShellAndTheLauncherEnds) {
  const std::string program = test::read_file(test::stand_in_program());
  // The installer is to start the installed launcher again with the arguments of the running one.
  std::vector<std::string> expected_args = {"/S", "/UPDATE", "/R", "/ARGS"};
  for (const auto& arg : own_arguments()) expected_args.push_back(arg);
  expected_args.push_back(kInstallFolderArg);
  struct Case {
    const char* what;
    std::string download;
  } cases[] = {
      {"executable", program},
      {"zip archive around it", test::zip_of({{"readme.txt", "KOVALT ORSKA"}, {"KOVALT ORSKA/setup.exe", program}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto record = home_ / (std::string("record of ") + c.what);
    test::ScopedEnv recording("KOVALT_STAND_IN_RECORD", platform::utf8_of(record));
    offer("/dl/setup.bin", c.download, "0.2.3",
          key->signature_base64(c.download, "timestamp:1\tfile:k_0.2.3_.exe\tversion:0.2.3"));
    const auto folders_before = update_folders();

    auto* app = new ExitRequestingApp;
    auto exit_code = app->exit_code.get_future();
    std::thread([app] { (void)upd_install(*app); }).detach();
    ASSERT_EQ(exit_code.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the launcher did not end";
    EXPECT_EQ(exit_code.get(), 0);
    EXPECT_TRUE(log_lines().empty());

    const auto started = test::read_record(record);
    ASSERT_TRUE(started.line) << "the installer was not started";
    EXPECT_EQ(started.args, expected_args);
    const auto folders = update_folders();
    ASSERT_EQ(folders.size(), folders_before.size() + 1);
    const auto installer = *std::find_if(folders.begin(), folders.end(), [&](const auto& folder) {
      return std::find(folders_before.begin(), folders_before.end(), folder) == folders_before.end();
    }) / "kovalt-launcher-update.exe";
    EXPECT_EQ(test::read_file(installer), program);
    EXPECT_TRUE(started.line->starts_with("\"" + platform::utf8_of(installer) + "\" /S /UPDATE /R /ARGS "))
        << *started.line;
    EXPECT_TRUE(started.line->ends_with(std::string(" ") + kInstallFolderArg)) << *started.line;
  }
}
#else
TEST_F(UpdInstall, AVerifiedPackageGoesToTheDesktopHandlerAndTheLauncherEnds) {
  const auto handed = home_ / "handed";
  write_file(home_ / "handler.sh", "#!/bin/sh\ncp \"$1\" '" + handed.string() + ".tmp'\necho \"$1\" > '" +
                                       (home_ / "path").string() + "'\nstat -c %a \"$(dirname \"$1\")\" > '" +
                                       (home_ / "mode").string() + "'\nmv '" + handed.string() + ".tmp' '" +
                                       handed.string() + "'\n");
  std::filesystem::permissions(home_ / "handler.sh", std::filesystem::perms::owner_all);
  register_package_handler((home_ / "handler.sh").string());
  const std::string bytes = deb_package(64 * 1024);
  offer("/dl/setup.deb", bytes, "0.2.3", key->signature_base64(bytes, "timestamp:1\tfile:k_0.2.3_.deb\tversion:0.2.3"));

  // The shell cannot take the exit request here, so the process ends at once with code 0, without a reply.
  // The handle and its window thread are made in the process that runs the statement: a thread of the
  // test's own is not copied into it.
  EXPECT_EXIT(
      {
        TimedApp app;
        app.exit_accepted = false;
        upd_install(app);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(log_lines().empty());

  for (int i = 0; i < 100 && !std::filesystem::exists(handed); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(std::filesystem::exists(handed)) << "the handler was not started";
  EXPECT_EQ(test::read_file(handed), bytes);
  const std::filesystem::path path = test::read_file(home_ / "path").substr(0, test::read_file(home_ / "path").size() - 1);
  EXPECT_EQ(path.filename(), "kovalt-launcher-update.deb");
  EXPECT_EQ(path.parent_path().parent_path(), home_ / "tmp");
  EXPECT_TRUE(path.parent_path().filename().string().starts_with("kovalt-update-"));
  EXPECT_EQ(test::read_file(home_ / "mode"), "700\n");
}
#endif

}  // namespace
}  // namespace kovalt
