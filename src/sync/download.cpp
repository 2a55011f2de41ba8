#include "sync/download.h"

#include "host/error_log.h"
#include "host/messages.h"
#include "platform/file_metadata.h"
#include "platform/file_stream.h"
#include "sync/file_hash.h"
#include "sync/hash_pipeline.h"
#include "sync/sync_messages.h"

#include <algorithm>
#include <variant>
#include <vector>

namespace kovalt {

namespace {

// Writes the answer's body into the partial file: appended after `offset` for a 206 answer to a Range
// request, from the start for any other accepted answer. The body's pieces are gathered into whole chunks,
// so that the file gets few large writes; a fresh download is hashed on the way by a thread of its own.
class PartialFileSink : public ResponseSink {
 public:
  PartialFileSink(const FetchPlace& place, std::uint64_t offset, const ManifestFile& file, BuildCheck& check,
                  ModFetch& fetch)
      : place_(place), offset_(offset), file_(file), check_(check), fetch_(fetch) {}

  bool on_status(long status) override {
    if (status < 200 || status > 299) return false;
    const bool resumed = status == 206 && offset_ > 0;
    auto opened = place_.folder().open_file(place_.partial_name, resumed ? platform::FileStream::Mode::append
                                                                         : platform::FileStream::Mode::create_truncate);
    if (!opened) {
      failure_ = ErrorText{opened.error()};
      return false;
    }
    out_ = std::move(*opened);
    if (resumed) {
      written_ = offset_;
      count_fetched(check_, fetch_, offset_);
    } else {
      hasher_.emplace();
    }
    chunk_.reserve(kBodyChunkSize);
    failure_ = stop_check();
    return !failure_;
  }

  bool on_body(std::span<const unsigned char> bytes) override {
    // A body longer than the file is cut at the file's size, so that a storage that keeps sending cannot
    // fill the disk; what came is kept like any partial file of the wrong length.
    const std::uint64_t room = file_.size - std::min<std::uint64_t>(file_.size, written_ + chunk_.size());
    const bool too_long = bytes.size() > room;
    if (too_long) bytes = bytes.first(static_cast<std::size_t>(room));
    while (!bytes.empty()) {
      const std::size_t taken = std::min(bytes.size(), kBodyChunkSize - chunk_.size());
      chunk_.insert(chunk_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
      bytes = bytes.subspan(taken);
      if (chunk_.size() == kBodyChunkSize && !write_chunk()) return false;
    }
    failure_ = too_long ? ErrorText{with_argument(sync_messages::arrived_incomplete, file_.asset)} : stop_check();
    return !failure_;
  }

  // Writes what was gathered last, also after a stop or a broken transfer (the resume starts after it).
  // The file stays open until it is put in place or the sink goes.
  void finish() {
    if (!chunk_.empty()) write_chunk();
  }

  platform::FileStream& partial_file() { return out_; }

  // Set when the sink itself ended the transfer with an error (a file failure or a stop).
  const std::optional<ErrorText>& failure() const { return failure_; }
  std::uint64_t written() const { return written_; }

  // The digest of the received data; after a resume the whole partial file, the one written to, is read again.
  std::variant<std::string, ErrorText> digest() {
    if (hasher_) return hasher_->hex_digest();
    auto again = place_.folder().open_file(place_.partial_name);
    if (!again) return ErrorText{again.error()};
    const auto written = out_.metadata();
    const auto read = again->metadata();
    if (!written || !read || written->identity != read->identity)
      return ErrorText{with_argument(sync_messages::arrived_incomplete, file_.asset)};
    return hash_stream(*again, {}, written_);
  }

 private:
  static std::optional<ErrorText> as_error(const platform::Result<void>& done) {
    return done ? std::nullopt : std::optional<ErrorText>(ErrorText{done.error()});
  }

  // Writes the gathered chunk, hands it to the hasher and counts it; false when the write failed.
  bool write_chunk() {
    if (auto error = as_error(out_.write(chunk_))) {
      if (!failure_) failure_ = std::move(error);  // a stop that came first stays the reason
      chunk_.clear();
      return false;
    }
    const std::size_t count = chunk_.size();
    if (hasher_)
      chunk_ = hasher_->hash(std::move(chunk_));
    else
      chunk_.clear();
    chunk_.reserve(kBodyChunkSize);
    written_ += count;
    count_fetched(check_, fetch_, count);
    count_download_speed(check_.progress, count);
    emit_sync_progress(check_.progress, false);
    return true;
  }

  const FetchPlace& place_;
  const std::uint64_t offset_;
  const ManifestFile& file_;
  BuildCheck& check_;
  ModFetch& fetch_;
  platform::FileStream out_;
  std::vector<unsigned char> chunk_;
  std::optional<HashPipeline> hasher_;  // only while receiving a file from its start
  std::uint64_t written_ = 0;
  std::optional<ErrorText> failure_;
};

// The length of a partial file worth resuming; a missing one, or one that is not shorter than the file
// (left by a transfer that brought too much), counts as 0 and the latter is deleted.
std::uint64_t resume_offset(const FetchPlace& place, const ManifestFile& file) {
  const auto meta = place.folder().metadata(place.partial_name);
  if (!meta) return 0;
  if (meta->size < file.size) return meta->size;
  remove_partial_file(place);
  return 0;
}

ErrorText message(std::string_view text) { return ErrorText{std::string(text)}; }

}  // namespace

std::optional<ErrorText> download_file(HttpClient& client, const std::string& base_url, const ManifestFile& file,
                                       BuildCheck& check, ModFetch& fetch) {
  const std::string address = base_url + "/" + std::string(file.asset);
  auto prepared = prepare_fetch_place(check, file);
  if (auto* refused = std::get_if<ErrorText>(&prepared)) return *refused;
  const auto& place = std::get<FetchPlace>(prepared);

  const std::uint64_t offset = resume_offset(place, file);
  std::vector<std::string> headers;
  if (offset > 0) headers.push_back("Range: bytes=" + std::to_string(offset) + "-");
  PartialFileSink sink(place, offset, file, check, fetch);
  const GetOutcome outcome = client.get(address, headers, std::nullopt, sink);
  sink.finish();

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
    sink.partial_file().close();
    remove_partial_file(place);
    return ErrorText{with_argument(sync_messages::arrived_corrupt, file.asset)};
  }
  return place_verified_file(check, file, std::get<std::string>(digest), place, sink.partial_file());
}

}  // namespace kovalt
