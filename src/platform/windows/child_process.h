// Short-lived helper programs of the system (tasklist, clip.exe): started without a console window, fed or
// read through pipes, and waited for.
#pragma once

#include "platform/result.h"

#include <string>
#include <string_view>

namespace kovalt::platform {

// `program` is the file name of a program in the system folder, which runs with `command_line` (whose
// first word names it as a user would) and inherits its three standard handles and nothing else.

// Runs the program with no input and gives what it wrote to its standard output once it has exited. Its
// standard error is read and dropped; its exit code is not looked at.
Result<std::string> run_for_output(std::wstring_view program, std::wstring command_line);

// Runs the program with the bytes as its whole standard input and waits until it has exited; its standard
// output and error are the launcher's own.
Result<void> run_with_input(std::wstring_view program, std::wstring command_line, std::string_view input);

}  // namespace kovalt::platform
