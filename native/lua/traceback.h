// The script call stack as text, for assertion reports.
#pragma once

#include "native/tools/simple_string.h"

namespace luaKiv {

typedef SimpleString<2048, char> TracebackText;

// Fills out with the current script call stack; empty when no script state exists or no script runs.
void getTraceback(TracebackText& out);

} // namespace luaKiv
