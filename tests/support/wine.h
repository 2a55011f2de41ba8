// Whether the test program runs under wine, which lacks some of what Windows does.
#pragma once

namespace kovalt::test {

bool running_under_wine();

}  // namespace kovalt::test
