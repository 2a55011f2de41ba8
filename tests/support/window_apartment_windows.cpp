/*
 * Makes the calling thread join a single-threaded COM apartment through CoInitializeEx.
 */
#include "support/window_apartment.h"

#include <objbase.h>

namespace kovalt::test {

void enter_window_apartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

}  // namespace kovalt::test
