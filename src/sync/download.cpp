#include "sync/download.h"

#include "host/error_log.h"
#include "platform/file_metadata.h"
#include "platform/file_stream.h"
#include "sync/file_hash.h"
#include "sync/sha256.h"
#include "sync/sync_messages.h"

#include <variant>

namespace kovalt {

namespace {

// Writes the answer's body into the partial file: appended after `offset` for a 206 answer to a Range
// request, from the start for any other accepted answer.
class PartialFileSink : public ResponseSink {
 public:
  PartialFileSink(const std::filesystem::path& partial, std::uint64_t offset, BuildCheck& check, ModFetch& fetch)
      : partial_(partial), offset_(offset), check_(check), fetch_(fetch) {}

  bool on_status(long status) override {
    if (status < 200 || status > 299) return false;
    if (status == 206 && offset_ > 0) {
      failure_ = as_error(out_.open(partial_, platform::FileStream::Mode::append));
      if (failure_) return false;
      written_ = offset_;
      hashing_ = false;
      count_fetched(check_, fetch_, offset_);
    } else {
      failure_ = as_error(out_.open(partial_, platform::FileStream::Mode::create_truncate));
      if (failure_) return false;
    }
    failure_ = stop_check();
    return !failure_;
  }

  bool on_body(std::span<const unsigned char> bytes) override {
    failure_ = as_error(out_.write(bytes));
    if (failure_) return false;
    if (hashing_) hasher_.update(bytes);
    written_ += bytes.size();
    count_fetched(check_, fetch_, bytes.size());
    count_download_speed(check_.progress, bytes.size());
    emit_sync_progress(check_.progress, false);
    failure_ = stop_check();
    return !failure_;
  }

  // Set when the sink itself ended the transfer with an error (a file failure or a stop).
  const std::optional<ErrorText>& failure() const { return failure_; }
  std::uint64_t written() const { return written_; }
  void close() { out_.close(); }

  // The digest of the received data; after a resume the whole partial file is read again.
  std::variant<std::string, ErrorText> digest() { return hashing_ ? hasher_.hex_digest() : hash_file(partial_, {}, written_); }

 private:
  static std::optional<ErrorText> as_error(const std::optional<std::string>& text) {
    return text ? std::optional<ErrorText>(ErrorText{*text}) : std::nullopt;
  }

  const std::filesystem::path& partial_;
  const std::uint64_t offset_;
  BuildCheck& check_;
  ModFetch& fetch_;
  platform::FileStream out_;
  Sha256 hasher_;
  bool hashing_ = true;
  std::uint64_t written_ = 0;
  std::optional<ErrorText> failure_;
};

// The length of a partial file worth resuming; a missing one, or one that is not shorter than the file
// (left by a transfer that brought too much), counts as 0 and the latter is deleted.
std::uint64_t resume_offset(const std::filesystem::path& partial, std::uint64_t size) {
  const auto meta = platform::file_metadata(partial);
  if (!meta) return 0;
  if (meta->size < size) return meta->size;
  std::error_code ignored;
  std::filesystem::remove(partial, ignored);
  return 0;
}

ErrorText message(std::string_view text) { return ErrorText{std::string(text)}; }

}  // namespace

std::optional<ErrorText> download_file(HttpClient& client, const std::string& base_url, const ManifestFile& file,
                                       BuildCheck& check, ModFetch& fetch) {
  const std::string address = base_url + "/" + file.asset;
  const auto target = target_path(check, file);
  const auto partial = partial_path(target);
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) return ErrorText{io_error_text(error)};

  const std::uint64_t offset = resume_offset(partial, file.size);
  std::vector<std::string> headers;
  if (offset > 0) headers.push_back("Range: bytes=" + std::to_string(offset) + "-");
  PartialFileSink sink(partial, offset, check, fetch);
  const GetOutcome outcome = client.get(address, headers, std::nullopt, sink);
  sink.close();

  if (sink.failure()) return sink.failure();
  if (outcome.status == 0) {
    log_error(file.asset, outcome.error.value_or("no answer"));
    return message(sync_messages::no_storage_connection);
  }
  if (outcome.status < 200 || outcome.status > 299) {
    log_error(file.asset, status_text(outcome.status));
    return message(sync_messages::storage_refused_file);
  }
  if (outcome.error) {
    log_error(file.asset, *outcome.error);
    return message(sync_messages::connection_broke);
  }
  if (sink.written() != file.size) return ErrorText{with_argument(sync_messages::arrived_incomplete, file.asset)};

  const auto digest = sink.digest();
  if (const auto* failure = std::get_if<ErrorText>(&digest)) return *failure;
  if (std::get<std::string>(digest) != file.sha256) {
    std::filesystem::remove(partial, error);
    return ErrorText{with_argument(sync_messages::arrived_corrupt, file.asset)};
  }
  std::filesystem::rename(partial, target, error);
  if (error) return ErrorText{io_error_text(error)};
  remember_placed_file(check, file, std::get<std::string>(digest));
  return std::nullopt;
}

}  // namespace kovalt
