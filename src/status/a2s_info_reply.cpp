#include "status/a2s_info_reply.h"

#include "status/read_nul_string.h"
#include "status/time_token.h"

namespace kovalt {

namespace {

constexpr std::size_t kStringsStart = 6;  // after the header, the type and the protocol byte
constexpr std::size_t kFixedBlock = 9;    // application id, players, max players, bots, type, OS, visibility, VAC

// Extra-data flags and the fields that they announce.
constexpr std::uint8_t kGamePort = 0x80;     // 2 bytes
constexpr std::uint8_t kSteamId = 0x10;      // 8 bytes
constexpr std::uint8_t kSpectator = 0x40;    // 2-byte port, then the spectator name
constexpr std::uint8_t kKeywords = 0x20;     // a string

}  // namespace

UdpResult parse_info_reply(std::span<const std::uint8_t> reply, std::uint32_t ping) {
  ServerStatus status;
  status.ok = true;
  status.ping = ping;
  std::size_t cursor = kStringsStart;
  status.name = read_nul_string(reply, cursor);
  status.map = read_nul_string(reply, cursor);
  read_nul_string(reply, cursor);  // game folder
  read_nul_string(reply, cursor);  // game description
  if (cursor + kFixedBlock > reply.size()) return std::string("short reply");
  status.players = reply[cursor + 2];
  status.max = reply[cursor + 3];
  cursor += kFixedBlock;
  read_nul_string(reply, cursor);  // version
  if (cursor < reply.size()) {
    const std::uint8_t flags = reply[cursor];
    cursor += 1 + ((flags & kGamePort) ? 2 : 0) + ((flags & kSteamId) ? 8 : 0);
    if (flags & kSpectator) {
      cursor += 2;
      read_nul_string(reply, cursor);  // spectator name
    }
    if ((flags & kKeywords) && cursor < reply.size()) status.time = find_time_token(read_nul_string(reply, cursor));
  }
  return status;
}

}  // namespace kovalt
