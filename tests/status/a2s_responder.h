// A game server stand-in on a loopback UDP port: answers each request with the next scripted datagram and
// records what it was sent.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kovalt::test {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text);

// An A2S_INFO reply; the extra-data flag byte and its fields follow the version when flags is set.
struct InfoReply {
  std::string name = "KOVALT ORSKA";
  std::string map = "chernarusplus";
  std::string folder = "dayz";
  std::string game = "DayZ";
  std::uint8_t players = 17;
  std::uint8_t max = 60;
  std::string version = "1.26.159040";
  std::optional<std::uint8_t> flags;
  std::string spectator_name = "tv";
  std::string keywords = "battleye,no3rd,14:05";

  Bytes bytes() const;
};

Bytes challenge_reply(std::uint32_t challenge);

// One scripted answer: a datagram sent after a delay, or silence.
struct Answer {
  Answer(Bytes datagram, std::chrono::milliseconds delay = {}) : datagram(std::move(datagram)), delay(delay) {}
  Answer(std::nullopt_t) {}

  std::optional<Bytes> datagram;
  std::chrono::milliseconds delay{};
};

class A2sResponder {
 public:
  // Each request gets the next answer; once the script runs out it stays silent.
  explicit A2sResponder(std::vector<Answer> script);
  ~A2sResponder();

  std::uint16_t port() const { return port_; }
  std::vector<Bytes> requests() const;

 private:
  void receive_next();

  asio::io_context io_;
  asio::ip::udp::socket socket_;
  asio::ip::udp::endpoint peer_;
  std::vector<Answer> script_;
  std::size_t answered_ = 0;
  Bytes incoming_;
  mutable std::mutex mutex_;
  std::vector<Bytes> requests_;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace kovalt::test
