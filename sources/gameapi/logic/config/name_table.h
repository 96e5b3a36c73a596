// Enumerations named in configs: a value's name and the value of a name, by exact,
// case-sensitive comparison in value order. A miss reports the caller's assertion text (configs
// and scripts supply the values, so it never stops the program) and gives the fallback.
#pragma once

#include <span>

namespace gameAPI {

typedef const char* (*NameOfValue)(int value); // "" or null outside the names

// The value of name; count after reporting failure for a null or unknown name.
int valueOfName(std::span<const char* const> names, const char* name, const char* failure);
int valueOfName(NameOfValue nameOf, int count, const char* name, const char* failure);
// The name of value; "" after reporting failure (the caller's range check) outside 0..count-1.
const char* nameOfValue(std::span<const char* const> names, int value, const char* failure);

} // namespace gameAPI
