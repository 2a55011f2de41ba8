// Names in the form of the 8.3 short names that Windows gives files with longer names (LONGFI~1.PBO). On
// Windows such a name may reach another file under its long name: one build file listed under both names
// would be fetched again at every check.
#pragma once

#include <string_view>

namespace kovalt {

// Whether the name fits 8.3 (at most 8 characters, then at most one dot and 3 more) and its part before the
// dot ends in "~" and a number that starts with 1 to 9, after at least one character. Letter case does not
// matter, as it does not when Windows looks the name up; file~name.pbo is no such name.
bool has_short_name_form(std::string_view name);

}  // namespace kovalt
