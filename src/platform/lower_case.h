// Unicode's simple lower-case mapping, as the system's own tables give it.
#pragma once

namespace kovalt::platform {

// The lower-case form of one character, or the character itself when it has none.
char32_t lower_case(char32_t c);

}  // namespace kovalt::platform
