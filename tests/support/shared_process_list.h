// Whether the test program has a process list of its own (tests/support/programs/own_processes.cpp).
#pragma once

#include <optional>
#include <string>

namespace kovalt::test {

// Why this program sees every process of the machine, when it does (the system refused it a list of its
// own): processes of other test runs, named like Steam and the game, are then in its list.
std::optional<std::string> shared_process_list();

}  // namespace kovalt::test
