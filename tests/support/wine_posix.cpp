/*
 * A program built for this system is not run under wine, so the answer is always false.
 */
#include "support/wine.h"

namespace kovalt::test {

bool running_under_wine() { return false; }

}  // namespace kovalt::test
