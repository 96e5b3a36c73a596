#include "native/lua/traceback.h"

namespace luaKiv {

// No script state exists before the script host is started, so there is no call stack to give.
void getTraceback(TracebackText& out) {
    out.clear();
}

} // namespace luaKiv
