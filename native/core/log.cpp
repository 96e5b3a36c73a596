#include "native/core/log.h"

#include "native/core/assert.h"
#include "native/core/critical_section.h"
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

constexpr int64_t kSiteWindowNs = 1000000000; // the second a site's rate is counted over

// A site's window: the lines it wrote since the window began, and those held since the last count
// was written. The table is fixed: logging allocates nothing. Sites hash into buckets of
// kSiteWays; a bucket's way is taken again once its window is over and it holds nothing.
constexpr int kSiteWays = 8;
constexpr int kSiteBuckets = kLogSites / kSiteWays;
static_assert(kSiteBuckets * kSiteWays == kLogSites, "whole buckets");
constexpr size_t kSiteTextSize = 128;

struct Site {
    uint64_t hash = 0; // 0: a free way
    int line = 0;
    bool cut = false; // the text is the first kSiteTextSize - 1 bytes of a longer one
    int64_t windowStart = 0;
    int written = 0;
    uint32_t held = 0;
    char text[kSiteTextSize] = {};
};

// Under the log lock, like the file and the buffer. The last entry counts the sites that found
// no room.
Site gSites[kLogSites + 1];
Site& gOverflow = gSites[kLogSites];
std::atomic<int> gHeldSites{0}; // sites whose held count is not 0: the frame's flush skips none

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
    if (length < 0)
        gBuffer[0] = 0;
    else if ((size_t)length >= sizeof(gBuffer))
        cutToCharacter(sizeof(gBuffer) - 1);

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

uint64_t siteHash(const char* text, int line) {
    uint64_t hash = 1469598103934665603ull;
    for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
        hash = (hash ^ *p) * 1099511628211ull;
    hash = (hash ^ (uint32_t)line) * 1099511628211ull;
    return hash ? hash : 1;
}

bool sameSite(const Site& site, uint64_t hash, const char* text, int line) {
    if (site.hash != hash || site.line != line) return false;
    const size_t stored = strlen(site.text);
    return strncmp(site.text, text, stored) == 0 && (site.cut || text[stored] == 0);
}

void storeSite(Site& site, uint64_t hash, const char* text, int line) {
    site.hash = hash;
    site.line = line;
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

// The site as the held count names it: "FILE:LINE", or a script position alone.
void siteName(const Site& site, char* out, size_t outSize) {
    if (&site == &gOverflow)
        snprintf(out, outSize, "other sites");
    else if (site.line)
        snprintf(out, outSize, "%s:%d", afterLastBackslash(site.text), site.line);
    else
        snprintf(out, outSize, "%s", site.text);
}

Site& findSite(const char* text, int line, int64_t now) {
    const uint64_t hash = siteHash(text, line);
    Site* bucket = &gSites[(hash >> 32) % kSiteBuckets * kSiteWays];
    Site* room = nullptr;
    for (int way = 0; way < kSiteWays; ++way) {
        Site& site = bucket[way];
        if (sameSite(site, hash, text, line)) return site;
        if (room && room->hash == 0) continue;
        if (site.hash == 0 || (site.held == 0 && now - site.windowStart >= kSiteWindowNs)) room = &site;
    }
    if (!room) return gOverflow;
    storeSite(*room, hash, text, line);
    return *room;
}

void tellSite(const Site* site) {
    KivLogSiteSink sink = gSiteSink.get();
    if (!sink) return;
    if (!site) {
        sink(nullptr);
        return;
    }
    char name[kSiteTextSize + 16];
    siteName(*site, name, sizeof(name));
    sink(name);
}

// Writes how many lines the site held and starts its count again. Under the log lock.
void writeHeld(Site& site) {
    if (site.held == 0) return;
    char name[kSiteTextSize + 16];
    siteName(site, name, sizeof(name));
    tellSite(nullptr);
    write("(%u more like this from %s)\n", site.held, name);
    site.held = 0;
    gHeldSites.fetch_sub(1, std::memory_order_relaxed);
}

// Whether the site may write a line now; a line it may not write is counted. A site whose second
// is over first writes its count. Under the log lock.
bool admit(Site& site, int64_t now) {
    if (site.windowStart == 0 || now - site.windowStart >= kSiteWindowNs) {
        writeHeld(site);
        site.windowStart = now ? now : 1;
        site.written = 0;
    }
    if (site.written < kLogSiteLinesPerSecond) {
        ++site.written;
        tellSite(&site);
        return true;
    }
    if (site.held == 0) gHeldSites.fetch_add(1, std::memory_order_relaxed);
    if (site.held < UINT32_MAX) ++site.held;
    return false;
}

// Whether a line from the site is written: always before the log lock exists, inside an admitted
// report, and for a critical error (which stops the program). Under the log lock.
bool admitLine(bool locked, int level, const char* file, int line) {
    if (tInReport) return true;
    if (!locked || level == elCriticalError) {
        tellSite(nullptr);
        return true;
    }
    const int64_t now = nowNs();
    return admit(findSite(file ? file : "", line, now), now);
}

} // namespace

void kiv_logV(int level, const char* file, const char* function, int line, const char* format, va_list args) {
    task::CriticalSection* section = gLogLock.load();
    task::ScopedLock lock(section);
    fetchConsole();
    tLineHeld = false;
    if (level < gThreshold.load(std::memory_order_relaxed)) {
        // A held line is neither formatted nor coloured; what the thread appends to it goes too.
        if (!admitLine(section != nullptr, level, file, line)) {
            tLineHeld = true;
            return;
        }
        setConsoleColour(level);
        writePrefix(level, file, function, line);
        writeV(format, args);
        if (level == elCriticalError) __kiv_assert(__FILE__, __LINE__, "lvl != elCriticalError", true);
    }
}

void kiv_log(int level, const char* file, const char* function, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    kiv_logV(level, file, function, line, format, args);
    va_end(args);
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

void kiv_log_setClock(KivLogClock clock) {
    gClock = clock;
}

void kiv_log_setSiteSink(KivLogSiteSink sink) {
    gSiteSink = sink;
}

KivLogReport::KivLogReport(const char* file, int line) : mAdmitted(true), mOpened(false) {
    if (tInReport || !file) return;
    task::CriticalSection* section = gLogLock.load();
    task::ScopedLock lock(section);
    if (section) {
        const int64_t now = nowNs();
        mAdmitted = admit(findSite(file ? file : "", line, now), now);
    }
    mOpened = mAdmitted;
    tInReport = mAdmitted;
}

KivLogReport::~KivLogReport() {
    if (mOpened) tInReport = false;
}

namespace prerequisites {

void init() {
    gLogLock = task::createCriticalSection();
    math::seedRandom((uint32_t)time(nullptr));
}

void shutdown() {
    kiv_log_restartSites();
    task::deleteCriticalSection(gLogLock.exchange(nullptr));
}

} // namespace prerequisites
