// The hook through which the assertion report asks for the script call stack. The core holds one
// provider; the script host installs it with its state and removes it with it, so the core does
// not depend on the script host.
#pragma once

#include "native/tools/simple_string.h"

namespace luaKiv {

typedef SimpleString<2048, char> TracebackText;

typedef void (*TracebackProvider)(TracebackText& out);
void setTracebackProvider(TracebackProvider provider);
TracebackProvider getTracebackProvider(); // null while no script state exists

} // namespace luaKiv
