#include "native/core/log.h"

#include "native/core/assert.h"
#include "native/core/critical_section.h"
#include "native/core/log_internal.h"
#include "native/core/script_call_probe.h"
#include "native/core/seams.h"
#include "native/math/random.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

std::atomic<int> gThreshold{numLogLevels}; // lines of a lower level are written
const char* const kTags[numLogLevels] = {"", "", "", "", "", ""};
// ANSI forms of the console attributes: red background, intense red, intense yellow, grey,
// intense cyan, red background.
const char* const kColours[numLogLevels] = {"\x1b[30;101m", "\x1b[91m", "\x1b[93m",
                                            "\x1b[37m",     "\x1b[96m", "\x1b[30;101m"};

// Written under the log lock, like the file and the buffer: worker threads log too.
int gConsole = -1; // 1 when standard output is a terminal, 0 when not, -1 before the first call
FILE* gLogFile = nullptr;
char gBuffer[kLogBufferSize];
std::atomic<task::CriticalSection*> gLogLock{nullptr};
seams::Slot<KivLogSink> gDebugOutput({"kiv_log_setDebugOutput", seams::kNone, seams::kStart,
                                      "a test double: tests capture the log"});
seams::Slot<KivLogClock> gClock({"kiv_log_setClock", seams::kNone, seams::kStart,
                                 "a test clock: the default is the monotonic clock"});
seams::Slot<KivLogSiteSink> gSiteSink({"kiv_log_setSiteSink", seams::kNone, seams::kStart,
                                       "a test double: tests count the held lines"});
seams::Slot<luaKiv::ScriptCallProbe>
    gScriptCallProbe({"luaKiv::setScriptCallProbe", seams::kProgram, seams::kStart,
                      "the script host while its state stands (luaKiv::create)"});

constexpr int64_t kSiteWindowNs = 1000000000; // the second a site's rate is counted over

// A site's window: the lines it wrote since the window began, and those held since the last count
// was written. The table is fixed: logging allocates nothing. Sites hash into buckets of
// kSiteWays; a bucket's way is taken again once its window is over and it holds nothing. The
// scripts' share, script positions (line 0) and the program's sites reached under a script call,
// holds at most kScriptWays of a bucket's ways, and a site of the program's own takes a way of the
// share when it finds no other, so scripts never cost it its room, whatever they call.
constexpr int kSiteWays = 8;
constexpr int kScriptWays = kSiteWays / 2;
constexpr int kSiteBuckets = kLogSites / kSiteWays;
static_assert(kSiteBuckets * kSiteWays == kLogSites, "whole buckets");
static_assert((kSiteBuckets & (kSiteBuckets - 1)) == 0, "the bucket is the hash's top bits");
constexpr int kBucketShift = 64 - __builtin_ctz(kSiteBuckets);
constexpr size_t kSiteTextSize = 128;

struct Site {
    uint64_t hash = 0;      // 0: a free way
    int line = 0;           // 0: a script position
    bool underCall = false; // a site of the program's own reached under a script call
    bool cut = false;       // the text is the first kSiteTextSize - 1 bytes of a longer one
    int64_t windowStart = 0;
    int written = 0;
    uint32_t held = 0;
    char text[kSiteTextSize] = {};
};

// Under the log lock, like the file and the buffer. The last three entries count the sites that
// found no room: the program's own, script positions, and the program's under a script call.
Site gSites[kLogSites + 3];
Site& gOverflow = gSites[kLogSites];
Site& gScriptOverflow = gSites[kLogSites + 1];
Site& gCallOverflow = gSites[kLogSites + 2];
std::atomic<int> gHeldSites{0}; // sites whose held count is not 0: the frame's flush skips none
int gLockUsers = 0;             // prerequisites::init calls not yet shut down (main thread)

// The calling thread's line was held: its appended texts and its end of line go too.
thread_local bool tLineHeld = false;
// The calling thread writes an admitted report: its lines are the report's.
thread_local bool tInReport = false;

void restoreConsoleColour() {
    fputs("\x1b[0m", stdout);
}

void fetchConsole() {
    if (gConsole >= 0) return;
    gConsole = isatty(STDOUT_FILENO) ? 1 : 0;
    if (gConsole) atexit(&restoreConsoleColour);
}

void setConsoleColour(int level) {
    if (gConsole == 1 && level >= 0 && level < numLogLevels) fputs(kColours[level], stdout);
}

// Cuts a formatted text that filled the buffer back to a whole UTF-8 character.
void cutToCharacter(size_t length) {
    size_t end = length;
    while (end > 0 && ((unsigned char)gBuffer[end - 1] & 0xC0) == 0x80)
        --end;
    if (end > 0 && ((unsigned char)gBuffer[end - 1] & 0x80)) {
        unsigned char lead = (unsigned char)gBuffer[end - 1];
        size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length - (end - 1) < need) gBuffer[end - 1] = 0;
    }
}

// Writes one text to the three outputs: standard output gets it whole, the debugger output and
// log.txt get it through the shared buffer. Called under the log lock.
void writeV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    vprintf(format, copy);
    va_end(copy);
    fflush(stdout);

    int length = vsnprintf(gBuffer, sizeof(gBuffer), format, args);
    if (length < 0) {
        gBuffer[0] = 0;
    } else if ((size_t)length >= sizeof(gBuffer)) {
        // A cut line keeps its end, so that the next line is not joined to it.
        const size_t formatLength = strlen(format);
        const bool endsLine = formatLength > 0 && format[formatLength - 1] == '\n';
        const size_t kept = sizeof(gBuffer) - 1 - (endsLine ? 1 : 0);
        gBuffer[kept] = 0;
        cutToCharacter(kept);
        if (endsLine) strcat(gBuffer, "\n");
    }

    if (KivLogSink sink = gDebugOutput.get()) sink(gBuffer);
    if (!gLogFile) gLogFile = fopen("log.txt", "w");
    if (gLogFile) {
        fwrite(gBuffer, 1, strlen(gBuffer), gLogFile);
        fflush(gLogFile);
    }
}

void write(const char* format, ...) __attribute__((format(printf, 1, 2)));
void write(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeV(format, args);
    va_end(args);
}

const char* afterLastBackslash(const char* file) {
    if (!file) return "";
    const char* slash = strrchr(file, '\\');
    return slash ? slash + 1 : file;
}

// Callers pass a qualified name ("app::init") or the compiler's full signature; the signature is
// cut to its qualified name: no return type, no parameter list.
void qualifiedName(const char* function, char* out, size_t outSize) {
    if (!function) function = "";
    const char* open = strchr(function, '(');
    if (!open) {
        snprintf(out, outSize, "%s", function);
        return;
    }
    const char* start = open;
    int depth = 0;
    while (start > function) {
        char c = start[-1];
        if (c == '>')
            ++depth;
        else if (c == '<')
            --depth;
        else if (c == ' ' && depth <= 0)
            break;
        --start;
    }
    // Anonymous namespaces say nothing about where the line comes from.
    static const char kAnonymous[] = "{anonymous}::";
    size_t length = 0;
    for (const char* p = start; p < open && length + 1 < outSize;) {
        if (strncmp(p, kAnonymous, sizeof(kAnonymous) - 1) == 0) {
            p += sizeof(kAnonymous) - 1;
            continue;
        }
        out[length++] = *p++;
    }
    out[length] = 0;
}

void writePrefix(int level, const char* file, const char* function, int line) {
    if (level == elPrint) {
        write(" > %s:  ", file ? file : "");
        return;
    }
    char name[256];
    qualifiedName(function, name, sizeof(name));
    const char* tag = (level >= 0 && level < numLogLevels) ? kTags[level] : "";
    if (level == elCriticalError || level == elError || level == elAssert)
        write("%s## %s > %s() [%d]:  ", tag, afterLastBackslash(file), name, line);
    else
        write("%s * %s > %s() [%d]:  ", tag, afterLastBackslash(file), name, line);
}

int64_t nowNs() {
    if (KivLogClock clock = gClock.get()) return clock();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

// FNV-1a over the text, the line and whether a script call runs, then a finaliser (MurmurHash3's)
// that carries every input bit into the top bits the bucket is taken from: lines of one file
// spread over the buckets.
uint64_t siteHash(const char* text, int line, bool underCall) {
    uint64_t hash = 1469598103934665603ull;
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
        hash = (hash ^ *p) * 1099511628211ull;
    hash = (hash ^ (uint32_t)line) * 1099511628211ull;
    hash = (hash ^ (underCall ? 1u : 0u)) * 1099511628211ull;
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ull;
    hash ^= hash >> 33;
    return hash ? hash : 1;
}

bool sameSite(const Site& site, uint64_t hash, const char* text, int line, bool underCall) {
    if (site.hash != hash || site.line != line || site.underCall != underCall) return false;
    const size_t stored = strlen(site.text);
    return strncmp(site.text, text, stored) == 0 && (site.cut || text[stored] == 0);
}

// Script positions, and the program's sites under a script call: the scripts' share.
bool inScriptShare(const Site& site) {
    return site.hash != 0 && (site.line == 0 || site.underCall);
}

// The site as the held count names it: "FILE:LINE", "FILE:LINE (under a script call)", or a
// script position alone.
void siteName(const Site& site, char* out, size_t outSize) {
    if (&site == &gOverflow)
        snprintf(out, outSize, "other sites");
    else if (&site == &gScriptOverflow)
        snprintf(out, outSize, "other script positions");
    else if (&site == &gCallOverflow)
        snprintf(out, outSize, "other sites under a script call");
    else if (site.underCall)
        snprintf(out, outSize, "%s:%d (under a script call)", afterLastBackslash(site.text), site.line);
    else if (site.line)
        snprintf(out, outSize, "%s:%d", afterLastBackslash(site.text), site.line);
    else
        snprintf(out, outSize, "%s", site.text);
}

void tellSite(const Site* site, const char* heldFormat) {
    KivLogSiteSink sink = gSiteSink.get();
    if (!sink) return;
    if (!site) {
        sink(nullptr, nullptr);
        return;
    }
    char name[kSiteTextSize + 16];
    siteName(*site, name, sizeof(name));
    sink(name, heldFormat);
}

// Writes how many lines the site held and starts its count again. Under the log lock.
void writeHeld(Site& site) {
    if (site.held == 0) return;
    char name[kSiteTextSize + 16];
    siteName(site, name, sizeof(name));
    tellSite(nullptr, nullptr);
    write("(%u more like this from %s)\n", site.held, name);
    site.held = 0;
    gHeldSites.fetch_sub(1, std::memory_order_relaxed);
}

// Takes a way for a new site; a way another site held writes that site's count first.
void storeSite(Site& site, uint64_t hash, const char* text, int line, bool underCall) {
    writeHeld(site);
    site.hash = hash;
    site.line = line;
    site.underCall = underCall;
    size_t length = strnlen(text, kSiteTextSize);
    site.cut = length == kSiteTextSize;
    if (site.cut) {
        length = kSiteTextSize - 1;
        while (length > 0 && ((unsigned char)text[length] & 0xC0) == 0x80) // a whole UTF-8 character
            --length;
    }
    memcpy(site.text, text, length);
    site.text[length] = 0;
    site.windowStart = 0;
    site.written = 0;
    site.held = 0;
}

bool idle(const Site& site, int64_t now) {
    return site.hash == 0 || (site.held == 0 && now - site.windowStart >= kSiteWindowNs);
}

// The way a new site takes in its bucket, or null. A free way first, then one whose window is
// over; a site of the scripts' share takes one only while its bucket's share holds fewer than
// kScriptWays, or one the share held; a site of the program's own, outside any script call,
// takes, past those, the share's way that wrote its last line longest ago.
Site* roomFor(Site* bucket, bool script, int64_t now) {
    int scriptWays = 0;
    for (int way = 0; way < kSiteWays; ++way)
        scriptWays += inScriptShare(bucket[way]);
    Site* room = nullptr;
    Site* oldestScript = nullptr;
    for (int way = 0; way < kSiteWays; ++way) {
        Site& site = bucket[way];
        const bool scriptWay = inScriptShare(site);
        if (scriptWay && (!oldestScript || site.windowStart < oldestScript->windowStart))
            oldestScript = &site;
        if (!idle(site, now) || (script && !scriptWay && scriptWays >= kScriptWays)) continue;
        if (!room || (site.hash == 0 && room->hash != 0)) room = &site;
    }
    if (!room && !script) room = oldestScript;
    return room;
}

// A site is its text and line, and for a site of the program's own whether a script call runs:
// the same line logged natively keeps its own way and rate.
Site& findSite(const char* text, int line, bool underCall, int64_t now) {
    underCall = underCall && line != 0; // a script position is the scripts' whatever runs
    const uint64_t hash = siteHash(text, line, underCall);
    Site* bucket = &gSites[(hash >> kBucketShift) * kSiteWays];
    for (int way = 0; way < kSiteWays; ++way)
        if (sameSite(bucket[way], hash, text, line, underCall)) return bucket[way];
    Site* room = roomFor(bucket, line == 0 || underCall, now);
    if (!room) return line == 0 ? gScriptOverflow : underCall ? gCallOverflow : gOverflow;
    storeSite(*room, hash, text, line, underCall);
    return *room;
}

// The site of a line or report of the program's own from the calling thread now.
Site& findProgramSite(const char* file, int line, int64_t now) {
    return findSite(file, line, line != 0 && kiv_log_underScriptCall(), now);
}

// Counts a line the site does not write. Under the log lock.
void hold(Site& site, int64_t now, const char* format) {
    if (site.windowStart == 0) site.windowStart = now ? now : 1;
    if (site.held == 0) gHeldSites.fetch_add(1, std::memory_order_relaxed);
    if (site.held < UINT32_MAX) ++site.held;
    tellSite(&site, format ? format : "");
}

// Whether the site may write a line now; a line it may not write is counted, and its format told
// to the tests' sink. A site whose second is over first writes its count. Under the log lock.
bool admit(Site& site, int64_t now, const char* format, bool always) {
    if (site.windowStart == 0 || now - site.windowStart >= kSiteWindowNs) {
        writeHeld(site);
        site.windowStart = now ? now : 1;
        site.written = 0;
    }
    if (site.written < kLogSiteLinesPerSecond || always) {
        if (site.written < INT32_MAX) ++site.written;
        tellSite(&site, nullptr);
        return true;
    }
    hold(site, now, format);
    return false;
}

// Whether a line from the site is written: always before the log lock exists, inside an admitted
// report, and for a critical error (which stops the program). Under the log lock.
bool admitLine(bool locked, int level, const char* site, int line, const char* format) {
    if (tInReport) return true;
    if (!locked || level == elCriticalError) {
        tellSite(nullptr, nullptr);
        return true;
    }
    const int64_t now = nowNs();
    return admit(findProgramSite(site ? site : "", line, now), now, format, false);
}

// A line whose site (text and line) may differ from the file and line its prefix names.
// A tail, when given, is written after the formatted text, with the line's end.
void logAt(int level, const char* site, int siteLine, const char* file, const char* function, int line,
           const char* format, va_list args, const char* tail = nullptr) {
    task::CriticalSection* section = gLogLock.load();
    task::ScopedLock lock(section);
    fetchConsole();
    tLineHeld = false;
    if (level < gThreshold.load(std::memory_order_relaxed)) {
        // A held line is neither formatted nor coloured; what the thread appends to it goes too.
        if (!admitLine(section != nullptr, level, site, siteLine, format)) {
            tLineHeld = true;
            return;
        }
        setConsoleColour(level);
        writePrefix(level, file, function, line);
        writeV(format, args);
        if (tail) write("%s\n", tail);
        if (level == elCriticalError) __kiv_assert(__FILE__, __LINE__, "lvl != elCriticalError", true);
    }
}

// A script error's position: its text up to the first ": " on its first line, cut to what a site
// keeps; "script error" when it names none.
void scriptErrorPosition(const char* error, char* out, size_t outSize) {
    size_t length = 0;
    const char* p = error ? error : "";
    for (; p[length] && p[length] != '\n'; ++length)
        if (p[length] == ':' && p[length + 1] == ' ') break;
    if (length == 0 || p[length] != ':') {
        snprintf(out, outSize, "script error");
        return;
    }
    snprintf(out, outSize, "%.*s", int(length < outSize ? length : outSize - 1), p);
}

} // namespace

void kiv_logV(int level, const char* file, const char* function, int line, const char* format, va_list args) {
    logAt(level, file, line, file, function, line, format, args);
}

void kiv_log(int level, const char* file, const char* function, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    kiv_logV(level, file, function, line, format, args);
    va_end(args);
}

void kiv_logScriptError(int level, const char* file, const char* function, int line, const char* error,
                        const char* leadFormat, ...) {
    char position[kSiteTextSize + 1];
    scriptErrorPosition(error, position, sizeof(position));
    va_list args;
    va_start(args, leadFormat);
    logAt(level, position, 0, file, function, line, leadFormat, args, error ? error : "");
    va_end(args);
}

void kiv_log_print(const char* position, const char* text, size_t length) {
    if (!position) position = "";
    if (!text) length = 0;
    const int shown = length < size_t(INT32_MAX) ? int(length) : INT32_MAX;
    task::CriticalSection* section = gLogLock.load();
    task::ScopedLock lock(section);
    fetchConsole();
    tLineHeld = false;
    if (elPrint >= gThreshold.load(std::memory_order_relaxed)) return;
    if (!admitLine(section != nullptr, elPrint, position, 0, text ? text : "")) return;
    setConsoleColour(elPrint);
    write(" > %s:  %.*s\n", position, shown, text ? text : "");
}

void kiv_log_append(const char* format, ...) {
    if (tLineHeld) return;
    task::ScopedLock lock(gLogLock);
    va_list args;
    va_start(args, format);
    writeV(format, args);
    va_end(args);
}

void kiv_log_endLine() {
    if (tLineHeld) {
        tLineHeld = false;
        return;
    }
    task::ScopedLock lock(gLogLock);
    write("\n");
}

void kiv_clearConsole() {
    // The terminal's own clear sequence: no shell is started for it.
    fputs("\x1b[H\x1b[2J", stdout);
    fflush(stdout);
}

void kiv_log_setThreshold(int level) {
    gThreshold.store(level < elInfo         ? elInfo
                     : level > numLogLevels ? numLogLevels
                                            : level,
                     std::memory_order_relaxed);
}

void kiv_log_setDebugOutput(KivLogSink sink) {
    gDebugOutput = sink;
}

void kiv_log_reset() {
    task::ScopedLock lock(gLogLock);
    if (gLogFile) fclose(gLogFile);
    gLogFile = nullptr;
}

void kiv_log_flushHeld() {
    if (gHeldSites.load(std::memory_order_relaxed) == 0) return;
    task::ScopedLock lock(gLogLock);
    const int64_t now = nowNs();
    for (Site& site : gSites)
        if (site.held && now - site.windowStart >= kSiteWindowNs) writeHeld(site);
}

void kiv_log_restartSites() {
    task::ScopedLock lock(gLogLock);
    for (Site& site : gSites) {
        writeHeld(site);
        site = Site();
    }
}

void kiv_log_writeHeldCounts() {
    task::ScopedLock lock(gLogLock);
    for (Site& site : gSites)
        writeHeld(site);
}

void kiv_log_setClock(KivLogClock clock) {
    gClock = clock;
}

void kiv_log_setSiteSink(KivLogSiteSink sink) {
    gSiteSink = sink;
}

KivLogReport::KivLogReport(const char* file, int line, bool fatal) : mAdmitted(true), mOpened(false) {
    if (tInReport || !file) return;
    task::CriticalSection* section = gLogLock.load();
    task::ScopedLock lock(section);
    if (section) {
        const int64_t now = nowNs();
        mAdmitted = admit(findProgramSite(file, line, now), now, "", fatal);
    }
    mOpened = mAdmitted;
    tInReport = mAdmitted;
}

KivLogReport::~KivLogReport() {
    if (mOpened) tInReport = false;
}

KivLogHold::KivLogHold() : mSection(gLogLock.load()) {
    task::lockCriticalSection(mSection);
}

KivLogHold::~KivLogHold() {
    task::unlockCriticalSection(mSection);
}

void kiv_log_holdReport(const char* file, int line) {
    if (!file) return;
    task::ScopedLock lock(gLogLock.load());
    const int64_t now = nowNs();
    hold(findProgramSite(file, line, now), now, "");
}

namespace luaKiv {
void setScriptCallProbe(ScriptCallProbe probe) {
    gScriptCallProbe = probe;
}
} // namespace luaKiv

bool kiv_log_underScriptCall() {
    if (!kiv_isMainThread()) return false;
    const luaKiv::ScriptCallProbe probe = gScriptCallProbe.get();
    return probe && probe();
}

namespace prerequisites {

void init() {
    if (gLockUsers++ == 0) gLogLock = task::createCriticalSection();
    math::seedRandom((uint32_t)time(nullptr));
}

void shutdown() {
    if (gLockUsers == 0 || --gLockUsers > 0) return;
    kiv_log_restartSites();
    task::deleteCriticalSection(gLogLock.exchange(nullptr));
}

} // namespace prerequisites
