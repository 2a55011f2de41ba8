// Loopback TCP sockets for tests that stand up their own little servers.
#pragma once

namespace kovalt::test {

// A listening socket on 127.0.0.1 at a port the system picked; port receives it.
int listen_on_loopback(int& port);
// A port on 127.0.0.1 that was free a moment ago.
int free_loopback_port();

}  // namespace kovalt::test
