// Number checks of the build check's JSON documents.
#pragma once

#include <nlohmann/json.hpp>

namespace kovalt {

// A JSON integer from 0 to 2^64 - 1: not a number with a fraction or exponent (5.0 included), not a text.
inline bool is_unsigned_integer(const nlohmann::json& value) {
  return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

}  // namespace kovalt
