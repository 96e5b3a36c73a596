// Names numbered by a format that comes from outside (configs, scripts): plain text, "%%" for a
// percent sign and at most one integer field, "%d" or "%i" with an optional zero flag and a width
// of at most two digits. Anything else is refused, so the text never chooses what a formatter
// reads.
#pragma once

#include <string>

namespace tools {

// Writes the name of `index` to *name and answers the number of integer fields of the format
// (0 or 1); -1, with *name empty, when the format is not of that form or is null.
int formatIndexedName(const char* format, int index, std::string* name);

} // namespace tools
