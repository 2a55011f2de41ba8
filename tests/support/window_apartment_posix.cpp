/*
 * Has nothing to prepare on this system, so the call returns at once.
 */
#include "support/window_apartment.h"

namespace kovalt::test {

void enter_window_apartment() {}

}  // namespace kovalt::test
