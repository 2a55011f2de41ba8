/*
 * On Linux the argument text is always empty.
 */
#include "platform/program_arguments.h"

namespace kovalt::platform {

std::string program_arguments() { return {}; }

}  // namespace kovalt::platform
