/*
 * Splits the argument string on spaces and looks for two switches: the exact autoplay switch, and
 * the port switch whose tail port_of parses.
 */
#include "platform/browser_options.h"

#include <algorithm>
#include <charconv>

namespace kovalt::platform {

namespace {

constexpr std::string_view kAutoplay = "--autoplay-policy=no-user-gesture-required";
constexpr std::string_view kPortSwitch = "--remote-debugging-port=";

std::optional<unsigned> port_of(std::string_view digits) {
  unsigned port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // Only a whole, nonempty decimal number counts: for "9222x", end stops short, so the result is
  // nothing.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // Zero and numbers above 65535 fail as well.
  if (port == 0 || port > 65535) return std::nullopt;
  return port;
}

}  // namespace

BrowserOptions browser_options_of(std::string_view args) {
  BrowserOptions options;
  while (!args.empty()) {
    // Leading spaces are skipped; when only spaces remain, start clamps to the size, giving an
    // empty word and ending the loop.
    const auto start = std::min(args.find_first_not_of(' '), args.size());
    const auto end = std::min(args.find(' ', start), args.size());
    const std::string_view word = args.substr(start, end - start);
    args.remove_prefix(end);
    if (word == kAutoplay) options.autoplay = true;
    // A later port switch replaces an earlier one, and one with a bad value clears it.
    if (word.starts_with(kPortSwitch)) options.debugging_port = port_of(word.substr(kPortSwitch.size()));
  }
  return options;
}

}  // namespace kovalt::platform
