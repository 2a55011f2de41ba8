// Makes the calling thread a window thread as the shell's is: on Windows it enters a single-threaded COM
// apartment, which dialogs and the shell's link opener need; elsewhere there is nothing to do.
#pragma once

namespace kovalt::test {

void enter_window_apartment();

}  // namespace kovalt::test
