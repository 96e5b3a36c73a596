#include "native/core/assert.h"

#include "native/core/log.h"
#include "native/core/log_internal.h"
#include "native/core/platform.h"
#include "native/core/seams.h"
#include "native/core/traceback_provider.h"

// The standard assertion failure stops the program in every build, NDEBUG or not.
#undef NDEBUG
#include <assert.h>
#include <cstring>
#include <thread>

namespace {
// The calling thread writes a report: an assertion raised inside it (by the log, the script host
// or the hook) is not reported again. Another thread's report waits for this one's lines instead.
thread_local bool tReporting = false;
seams::Slot<KivAssertObserver> gObserver({"kiv_setAssertObserver", seams::kNone, seams::kStart,
                                          "a test double: tests capture the assertions"});
seams::Slot<luaKiv::TracebackProvider>
    gTracebackProvider({"luaKiv::setTracebackProvider", seams::kProgram, seams::kStart,
                        "the script host while its state stands (luaKiv::create)"});
// Set before main runs, by the thread that initialises the statics; read-only afterwards.
const std::thread::id gMainThread = std::this_thread::get_id();

constexpr const char* kNoTracebackOffMainThread = "(no script traceback off the main thread)";

// The part after the last '/', searched from the second character on.
const char* shortFileName(const char* file) {
    if (!file || !file[0]) return file ? file : "";
    const char* slash = strrchr(file + 1, '/');
    return slash ? slash + 1 : file;
}
} // namespace

bool kiv_isMainThread() {
    // Asked on every script call: each thread learns its answer once, after the statics are set.
    thread_local signed char known = -1;
    if (known >= 0) return known != 0;
    if (gMainThread == std::thread::id()) return false; // not yet recorded: not kept
    known = std::this_thread::get_id() == gMainThread ? 1 : 0;
    return known != 0;
}

void kiv_setAssertObserver(KivAssertObserver observer) {
    gObserver = observer;
}

namespace luaKiv {
void setTracebackProvider(TracebackProvider provider) {
    gTracebackProvider = provider;
}
TracebackProvider getTracebackProvider() {
    return gTracebackProvider.get();
}
} // namespace luaKiv

namespace {
// The report's lines, the script call stack and the platform's hook. The call stack is built and
// the hook called outside the log lock: neither runs, nor shows a box, while another thread's
// report waits for the lines.
void writeReport(const char* file, int line, const char* expression) {
    luaKiv::TracebackText traceback;
    if (!kiv_isMainThread())
        traceback.assignTruncated(kNoTracebackOffMainThread);
    else if (luaKiv::TracebackProvider provider = gTracebackProvider.get())
        provider(traceback);
    {
        const KivLogHold together;
        kiv_log(elAssert, __FILE__, "__kiv_assert", __LINE__,
                "!!!!!assertion fault in file %s at line %d with expresion '%s'\n", file ? file : "", line,
                expression ? expression : "");
        if (!traceback.empty())
            kiv_log(elInfo, __FILE__, "__kiv_assert", __LINE__, "Additional info:\n%s\n", traceback.c_str());
    }
    platform::reportAssert(shortFileName(file), line, expression ? expression : "", traceback.c_str());
}
} // namespace

void __kiv_assert(const char* file, int line, const char* expression, bool fatal) {
    if (tReporting) {
        kiv_log_holdReport(file, line); // raised inside this thread's own report: counted
    } else {
        // The report is held to its site's rate: a held one builds no call stack and reaches no
        // hook. The observer sees every one. A fatal one is always written.
        tReporting = true;
        const KivLogReport report(file, line, fatal);
        if (report.admitted()) writeReport(file, line, expression);
        tReporting = false;
    }
    if (KivAssertObserver observer = gObserver.get()) {
        observer(file, line, expression, fatal);
        return;
    }
    if (!fatal) return;
    kiv_log_writeHeldCounts(); // what the log held is told before the process stops
    __assert_fail("0", __FILE__, __LINE__, "__kiv_assert");
}
