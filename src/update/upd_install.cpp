#include "update/upd_install.h"

#include "host/error_log.h"
#include "platform/build_target.h"
#include "platform/file_stream.h"
#include "platform/installer_start.h"
#include "platform/private_temp_dir.h"
#include "platform/program_arguments.h"
#include "update/download_progress.h"
#include "update/failed_update.h"
#include "update/installer_folder.h"
#include "update/installer_kind.h"
#include "update/installer_signature.h"
#include "update/pending_update.h"
#include "update/update_http.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace kovalt {

namespace {

ErrorText failed(const char* context, const std::string& error, const char* reply) {
  log_error(context, error);
  return ErrorText{reply};
}

// The installer is held in memory to be verified; a launcher's installer is a few megabytes.
constexpr std::uint64_t kMaxInstaller = 256ull << 20;

struct DownloadError {
  std::string text;
};

// The installer's bytes, reporting progress as they arrive.
std::variant<std::string, DownloadError> download_installer(platform::AppHandle& app, const UpdateOffer& offer) {
  DownloadProgress progress(DownloadProgress::Clock::now());
  auto reply = update_get({
      .url = offer.download_url,
      .accept = "application/octet-stream",
      .timeout = offer.download_timeout,
      .max_body = kMaxInstaller,
      .on_chunk =
          [&](std::string_view chunk, std::optional<std::uint64_t> total) {
            if (auto fraction = progress.on_chunk(chunk.size(), total, DownloadProgress::Clock::now()))
              emit_update_progress(app, *fraction);
          },
  });
  if (auto* error = std::get_if<std::string>(&reply)) return DownloadError{std::move(*error)};
  auto& response = std::get<UpdateResponse>(reply);
  if (!is_success(response.status)) return DownloadError{"Download request failed with status: " + response.status_line};
  return std::move(response.body);
}

// Writes the verified installer under a private folder, with a name of the launcher's own, and starts it; the
// installer starts the installed launcher again, with the arguments this one got (less the news of a failed
// update, which the new launcher must not hear).
std::optional<std::string> install(platform::AppHandle& app, std::string bytes, const UpdateOffer& offer) {
  const auto installer = installer_in(std::move(bytes), platform::build_target().os, kMaxInstaller);
  if (!installer) return installer.error();
  const auto folder = platform::make_private_temp_dir(kInstallerFolderPrefix);
  if (!folder) return folder.error();
  const auto file = *folder / ("kovalt-launcher-update" + installer_extension(installer->kind));
  const std::string& content = installer->bytes;
  platform::FileStream out;
  auto written = out.open(file, platform::FileStream::Mode::create_truncate);
  if (written) written = out.write({reinterpret_cast<const unsigned char*>(content.data()), content.size()});
  out.close();
  if (!written) return written.error();
  const char* system_root = std::getenv("SYSTEMROOT");
  const auto started = platform::start_installer(
      app,
      installer_command(installer->kind, file,
                        {.install_mode = offer.install_mode,
                         .extra_args = offer.installer_args,
                         .system_root = system_root ? std::optional<std::filesystem::path>(system_root) : std::nullopt,
                         .relaunch_arguments = read_launcher_arguments(platform::program_arguments()).passed_on}));
  if (!started) return started.error();
  return std::nullopt;
}

[[noreturn]] void end_launcher(platform::AppHandle& app) {
  if (!app.request_exit(0)) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  // The event loop ends the process; this task must not reply meanwhile.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace

void emit_update_progress(platform::AppHandle& app, double fraction) { app.emit("upd", fraction); }

CommandResult upd_install(platform::AppHandle& app) {
  auto offer = take_pending_update();
  if (!offer) return ErrorText{"Обновления нет"};
  auto download = download_installer(app, *offer);
  if (const auto* error = std::get_if<DownloadError>(&download))
    return failed("update download", error->text, "Не вышло скачать новую версию лаунчера");
  emit_update_progress(app, 1.0);
  auto& bytes = std::get<std::string>(download);
  auto error = verify_installer(bytes, *offer);
  if (!error) error = install(app, std::move(bytes), *offer);
  if (error) return failed("update install", *error, kUpdateNotInstalled);
  end_launcher(app);
}

}  // namespace kovalt
