/*
 * Builds the byte images of A2S replies and runs a loopback UDP server that records each datagram
 * and answers it from a script. InfoReply::bytes and challenge_reply assemble replies with the
 * local append helpers. A2sResponder binds port 0 so the system picks a free port, queues its
 * first receive before io_.run starts on its own thread, and each receive handler queues the next.
 * Handlers run only on that thread, so answered_ and script_ need no lock, while requests_ is
 * shared with requests() under mutex_.
 */
#include "status/a2s_responder.h"

#include <asio/buffer.hpp>

namespace kovalt::test {

namespace {

// Appends the text's bytes and, unless nul is false, a terminating zero byte, since the reply's
// strings are NUL-terminated.
void append(Bytes& out, std::string_view text, bool nul = true) {
  out.insert(out.end(), text.begin(), text.end());
  if (nul) out.push_back(0);
}

// Writes the low size bytes of value, least significant first; e.g. 2302 with size 2 gives 0xFE,
// 0x08.
void append_le(Bytes& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes InfoReply::bytes() const {
  Bytes out{0xFF, 0xFF, 0xFF, 0xFF, 'I', 17};
  append(out, name);
  append(out, map);
  append(out, folder);
  append(out, game);
  // application id (2 bytes), players, max, bots, server type, environment, visibility, VAC
  out.insert(out.end(), {0xAC, 0x5C, players, max, 0, 'd', 'w', 0, 1});
  append(out, version);
  // Without flags the reply ends at the version; with flags the flag byte follows, and each set
  // bit adds its field in this fixed order.
  if (!flags) return out;
  out.push_back(*flags);
  if (*flags & 0x80) append_le(out, 2302, 2);
  if (*flags & 0x10) append_le(out, 90071992547409920ull, 8);
  // Bit 0x40 adds a two-byte number followed by spectator_name.
  if (*flags & 0x40) {
    append_le(out, 27020, 2);
    append(out, spectator_name);
  }
  if (*flags & 0x20) append(out, keywords);
  if (*flags & 0x01) append_le(out, 221100, 8);
  return out;
}

Bytes challenge_reply(std::uint32_t challenge) {
  Bytes out{0xFF, 0xFF, 0xFF, 0xFF, 'A'};
  append_le(out, challenge, 4);
  return out;
}

A2sResponder::A2sResponder(std::vector<Answer> script)
    : socket_(io_, asio::ip::udp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      script_(std::move(script)),
      incoming_(65536),
      port_(socket_.local_endpoint().port()) {
  receive_next();
  thread_ = std::thread([this] { io_.run(); });
}

A2sResponder::~A2sResponder() {
  io_.stop();
  thread_.join();
}

std::vector<Bytes> A2sResponder::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void A2sResponder::receive_next() {
  // incoming_ holds 65536 bytes, so a datagram up to that size is kept whole; on an error the
  // handler returns without queueing another receive, which ends the chain.
  socket_.async_receive_from(asio::buffer(incoming_), peer_, [this](std::error_code error, std::size_t length) {
    if (error) return;
    {
      std::lock_guard lock(mutex_);
      requests_.emplace_back(incoming_.begin(), incoming_.begin() + static_cast<std::ptrdiff_t>(length));
    }
    // A script entry without a datagram, or a request past the end of the script, still counts as
    // answered, so the next request takes the following entry. The delay sleeps on the io thread,
    // so no other request is read meanwhile.
    if (answered_ < script_.size() && script_[answered_].datagram) {
      std::this_thread::sleep_for(script_[answered_].delay);
      socket_.send_to(asio::buffer(*script_[answered_].datagram), peer_);
    }
    ++answered_;
    receive_next();
  });
}

}  // namespace kovalt::test
