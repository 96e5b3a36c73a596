#include "native/core/log.h"

#include "native/core/disk_ledger.h"

#include "native/core/assert.h"
#include "native/core/critical_section.h"
#include "native/core/log_internal.h"
#include "native/core/script_call_probe.h"
#include "native/core/seams.h"
#include "native/math/random.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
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
// log.txt and the folder it was opened in, as descriptors: a roll acts on that folder whatever the
// working folder is by then, and opens nothing through the heap.
int gLogFile = -1;
int gLogFolder = -1;
// The folder's absolute path from the first open: a removed folder is made again there and gets a
// new log.txt, so the rest of the run still has a file log.
char gLogFolderPath[PATH_MAX] = {};
bool gChecked = false;        // gCheckedAt holds a time
int64_t gCheckedAt = 0;       // when the log last looked whether its folder and file are still there
int64_t gFileBytes = 0;       // written to log.txt since it was opened
int64_t gRolledBytes = 0;     // what log.1.txt holds, told to the disk ledger beside gFileBytes
bool gFileAtLineStart = true; // the last byte written to log.txt ends a line
bool gStopping = false;       // the held counts are told as the process stops: the file does not roll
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
// Admitted reports being written on any thread: the file does not roll at a line's start meanwhile,
// so each report's lines are in one file.
std::atomic<int> gReportsOpen{0};
// The bytes the calling thread's admitted report has written to the file, while a share of what
// scripts drive is to be charged them when it ends.
thread_local int64_t tReportBytes = 0;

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

// The length of a text's first bytes cut back to a whole UTF-8 character.
size_t wholeCharacters(const char* text, size_t length) {
    size_t end = length;
    while (end > 0 && ((unsigned char)text[end - 1] & 0xC0) == 0x80)
        --end;
    if (end > 0 && ((unsigned char)text[end - 1] & 0x80)) {
        unsigned char lead = (unsigned char)text[end - 1];
        size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length - (end - 1) < need) return end - 1;
    }
    return length;
}

constexpr char kLogName[] = "log.txt";
constexpr char kRolledName[] = "log.1.txt";

bool writeAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        gFileBytes += written;
        text += written;
        length -= size_t(written);
    }
    disk::setLogBytes(uint64_t(gFileBytes), uint64_t(gRolledBytes));
    return true;
}

// An emptied log.txt in the folder.
void openEmptied(int folder) {
    gLogFile = openat(folder, kLogName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    gFileBytes = 0;
    gFileAtLineStart = true;
}

// The log's first open in a run, in the working folder: log.txt is emptied and the log.1.txt an
// earlier run left there goes. A log.txt that cannot be opened is tried again at the next write.
void openLog() {
    if (gLogFolder >= 0) { // a roll that could not open the new file
        openEmptied(gLogFolder);
        return;
    }
    const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    openEmptied(folder);
    if (gLogFile < 0) {
        close(folder);
        return;
    }
    unlinkat(folder, kRolledName, 0);
    gRolledBytes = 0;
    disk::setLogBytes(0, 0);
    gLogFolder = folder;
    if (!getcwd(gLogFolderPath, sizeof(gLogFolderPath))) gLogFolderPath[0] = 0;
}

int64_t nowNs();

bool isGone(int fd) {
    struct stat st;
    return fstat(fd, &st) != 0 || st.st_nlink == 0;
}

// Once a second: a log.txt or a folder removed under the running log is opened again at the
// folder's path (the folder made again when it is gone), beginning with a line saying so.
void reopenIfGone() {
    const int64_t now = nowNs();
    if (gLogFolder < 0 || !gLogFolderPath[0] || (gChecked && now - gCheckedAt < kSiteWindowNs)) return;
    gChecked = true;
    gCheckedAt = now;
    const bool folderGone = isGone(gLogFolder);
    if (!folderGone && (gLogFile < 0 || !isGone(gLogFile))) return;
    if (folderGone) {
        mkdir(gLogFolderPath, 0777);
        const int folder = open(gLogFolderPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) return; // tried again a second later; the old file goes on meanwhile
        close(gLogFolder);
        gLogFolder = folder;
        gRolledBytes = 0; // log.1.txt went with the folder
    }
    if (gLogFile >= 0) close(gLogFile);
    openEmptied(gLogFolder);
    disk::setLogBytes(0, uint64_t(gRolledBytes));
    if (gLogFile < 0) return;
    char line[PATH_MAX + 96];
    const int length =
        snprintf(line, sizeof(line), "(%s was removed under the running log: a new %s begins in %s)\n",
                 folderGone ? "the log's folder" : kLogName, kLogName, gLogFolderPath);
    writeAll(gLogFile, line, std::min(size_t(length), sizeof(line) - 1));
}

// log.txt becomes log.1.txt, replacing it, and a new log.txt begins with a line saying so. Where
// the rename fails the new log.txt is the old one emptied: two files at most, either way.
void roll() {
    close(gLogFile);
    if (renameat(gLogFolder, kLogName, gLogFolder, kRolledName) == 0) gRolledBytes = gFileBytes;
    openEmptied(gLogFolder);
    disk::setLogBytes(0, uint64_t(gRolledBytes));
    if (gLogFile < 0) return;
    char line[128];
    const int length =
        snprintf(line, sizeof(line), "(the lines before are in %s: %s holds at most %lld bytes)\n",
                 kRolledName, kLogName, (long long)kLogFileBytes);
    writeAll(gLogFile, line, size_t(length));
}

// Before a line's prefix: the file rolls once it holds its size less the reserve, at a line's
// start, while no thread writes a report and outside the counts told as the process stops.
void beforeLine() {
    if (gLogFile >= 0 && gFileBytes >= kLogFileBytes - kLogReserveBytes && gFileAtLineStart &&
        gReportsOpen.load(std::memory_order_relaxed) == 0 && !gStopping)
        roll();
}

// Writes a text to log.txt, opening it first when it is not open. A text that would take the file
// past its size rolls it wherever it is: nothing holds the file past kLogFileBytes.
void writeFile(const char* text, size_t length) {
    if (length == 0) return;
    reopenIfGone();
    if (gLogFile < 0) openLog();
    if (gLogFile < 0) return;
    if (gFileBytes + int64_t(length) > kLogFileBytes) roll();
    if (gLogFile < 0) return;
    writeAll(gLogFile, text, length);
    gFileAtLineStart = text[length - 1] == '\n';
    if (tInReport) tReportBytes += int64_t(length);
}

// Sends the shared buffer's first length bytes to the debugger output and to log.txt.
void writeBuffer(size_t length) {
    if (KivLogSink sink = gDebugOutput.get()) sink(gBuffer);
    writeFile(gBuffer, length);
}

// Writes one text to the three outputs through the shared buffer, cut alike in each. Called under
// the log lock.
void writeV(const char* format, va_list args) {
    int formatted = vsnprintf(gBuffer, sizeof(gBuffer), format, args);
    size_t length = formatted < 0 ? 0 : size_t(formatted);
    if (length >= sizeof(gBuffer)) {
        // A cut line keeps its end, so that the next line is not joined to it.
        const size_t formatLength = strlen(format);
        const bool endsLine = formatLength > 0 && format[formatLength - 1] == '\n';
        length = wholeCharacters(gBuffer, sizeof(gBuffer) - 1 - (endsLine ? 1 : 0));
        if (endsLine) gBuffer[length++] = '\n';
    }
    gBuffer[length] = 0;
    fwrite(gBuffer, 1, length, stdout);
    fflush(stdout);
    writeBuffer(length);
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

// A line's prefix, cut to what the buffer holds; its whole length is returned.
struct Prefix {
    char text[1024];
    size_t length = 0;
};
void formatPrefix(Prefix& out, int level, const char* file, const char* function, int line) {
    int length = 0;
    if (level == elPrint) {
        length = snprintf(out.text, sizeof(out.text), " > %s:  ", file ? file : "");
    } else {
        char name[256];
        qualifiedName(function, name, sizeof(name));
        const char* tag = (level >= 0 && level < numLogLevels) ? kTags[level] : "";
        const char* mark = level == elCriticalError || level == elError || level == elAssert ? "##" : " *";
        length = snprintf(out.text, sizeof(out.text), "%s%s %s > %s() [%d]:  ", tag, mark,
                          afterLastBackslash(file), name, line);
    }
    out.length = length < 0 ? 0 : size_t(length);
}

void writePrefix(int level, const char* file, const char* function, int line) {
    if (level == elPrint) {
        write(" > %s:  ", file ? file : "");
        return;
    }
    Prefix prefix;
    formatPrefix(prefix, level, file, function, line);
    write("%s", prefix.text);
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

// A text's line ends as spaces: a script's position or a site's name is one line.
void oneLine(char* text, size_t length) {
    for (char* p = text; p < text + length && *p; ++p)
        if (*p == '\n' || *p == '\r') *p = ' ';
}

// The site as the held count names it: "FILE:LINE", "FILE:LINE (under a script call)", or a
// script position alone; one line.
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
    oneLine(out, outSize);
}

// A line as it is admitted: its site, its prefix's file, function and line, and what follows the
// prefix: a format and its arguments, then for a script error its text (the tail); or a print's
// text.
struct Line {
    int level = elInfo;
    const char* site = "";
    int siteLine = 0;
    const char* file = "";
    const char* function = "";
    int line = 0;
    const char* format = nullptr;
    va_list* args = nullptr;
    const char* tail = nullptr;
    const char* text = nullptr; // a print's, length bytes
    size_t length = 0;
};

void tellSink(KivLogSiteSink sink, const char* site, const char* format, ...) {
    va_list args;
    va_start(args, format);
    sink(site, format, args);
    va_end(args);
}

void tellSite(const Site* site, const char* heldFormat) {
    KivLogSiteSink sink = gSiteSink.get();
    if (!sink) return;
    if (!site) {
        tellSink(sink, nullptr, nullptr);
        return;
    }
    char name[kSiteTextSize + 16];
    siteName(*site, name, sizeof(name));
    tellSink(sink, name, heldFormat);
}

// Tells the tests' sink of a held line with what it would have written after its prefix. Formats
// nothing while no sink is set.
void tellHeld(const Site& site, const Line& line) {
    KivLogSiteSink sink = gSiteSink.get();
    if (!sink) return;
    char name[kSiteTextSize + 16];
    siteName(site, name, sizeof(name));
    if (line.text) {
        tellSink(sink, name, "%.*s", int(line.length), line.text);
    } else if (line.tail) {
        va_list copy;
        va_copy(copy, *line.args);
        vsnprintf(gBuffer, sizeof(gBuffer), line.format, copy); // no text is being written
        va_end(copy);
        tellSink(sink, name, "%s%s\n", gBuffer, line.tail);
    } else {
        va_list copy;
        va_copy(copy, *line.args);
        sink(name, line.format, copy);
        va_end(copy);
    }
}

// Writes how many lines the site held and starts its count again. Under the log lock.
void writeHeld(Site& site) {
    if (site.held == 0) return;
    char name[kSiteTextSize + 16];
    siteName(site, name, sizeof(name));
    tellSite(nullptr, nullptr);
    beforeLine();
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

// Counts a line the site does not write, and tells the tests' sink: a held line's text when it is
// given, else its format (a held report's is empty). Under the log lock.
void hold(Site& site, int64_t now, const char* format, const Line* held = nullptr) {
    if (site.windowStart == 0) site.windowStart = now ? now : 1;
    if (site.held == 0) gHeldSites.fetch_add(1, std::memory_order_relaxed);
    if (site.held < UINT32_MAX) ++site.held;
    if (!held)
        tellSite(&site, format ? format : "");
    else if (gSiteSink.get())
        tellHeld(site, *held);
}

// Whether the site may write a line now; a line it may not write is counted and told to the tests'
// sink. A site whose second is over first writes its count. Under the log lock.
bool admit(Site& site, int64_t now, const char* format, bool always, const Line* held = nullptr) {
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
    hold(site, now, format, held);
    return false;
}

// What scripts drive writes at most kLogScriptBytesPerSecond a second in each of two shares:
// script positions (prints, script errors), and the program's sites reached under a script call,
// so a print flood does not hold what a script's calls make the program say. Each share counts its
// bytes in its second, and the lines held past them since its count was written. Under the log
// lock.
struct ScriptBytes {
    const char* what; // the held count's name
    int64_t windowStart = 0;
    int64_t left = 0;
    uint32_t held = 0;
};
ScriptBytes gScriptBytes[] = {{"script lines past the scripts'"},
                              {"lines of the program's sites under script calls past their"}};

// The share the calling thread's admitted report is charged when it ends, if any.
thread_local ScriptBytes* tReportShare = nullptr;

ScriptBytes* bytesShareOf(int siteLine, bool underCall) {
    return siteLine == 0 ? &gScriptBytes[0] : underCall ? &gScriptBytes[1] : nullptr;
}

void writeScriptBytesHeld(ScriptBytes& share) {
    if (share.held == 0) return;
    tellSite(nullptr, nullptr);
    beforeLine();
    write("(%u more %s %d bytes a second)\n", share.held, share.what, kLogScriptBytesPerSecond);
    share.held = 0;
    gHeldSites.fetch_sub(1, std::memory_order_relaxed);
}

// Starts the share's second again once it is over, writing the count of the one before.
void startScriptSecond(ScriptBytes& share, int64_t now) {
    if (share.windowStart != 0 && now - share.windowStart < kSiteWindowNs) return;
    writeScriptBytesHeld(share);
    share.windowStart = now ? now : 1;
    share.left = kLogScriptBytesPerSecond;
}

// Whether a line of the share's whole length fits what is left of the share's second, which it
// then takes; one that does not is counted.
bool spendScriptBytes(ScriptBytes& share, int64_t bytes) {
    if (bytes <= share.left) {
        share.left -= bytes;
        return true;
    }
    if (share.held == 0) gHeldSites.fetch_add(1, std::memory_order_relaxed);
    if (share.held < UINT32_MAX) ++share.held;
    return false;
}

// The further lines of a text: after which of its line feeds a mark goes. A print's every further
// line takes its prefix again; a script error's only one that begins as the log's own lines begin
// ('#', ' ', '('), which takes a tab: a traceback's lines begin with a tab or a word already.
enum class Marks { kPrefix, kTab };
bool marked(Marks marks, const char* next, const char* end) {
    return marks == Marks::kPrefix || (next < end && (*next == '#' || *next == ' ' || *next == '('));
}

// Bytes the marks add to a text, no more than the buffer holds of them.
size_t markBytes(const char* text, size_t length, Marks marks, size_t prefixLength) {
    size_t bytes = 0;
    const char* end = text + length;
    for (const char* p = text;
         bytes < sizeof(gBuffer) && (p = (const char*)memchr(p, '\n', size_t(end - p)));)
        if (marked(marks, ++p, end)) bytes += marks == Marks::kPrefix ? prefixLength : 1;
    return std::min(bytes, sizeof(gBuffer));
}

// Lays a text out in the shared buffer from at, a mark after each line feed the marks name (the
// print's prefix, which the buffer begins with, or a tab), then the line's end. Where the buffer is
// full the text is cut on a whole character, a mark and the feed before it written whole or not
// at all. Returns the buffer's length.
size_t layOut(size_t at, const char* text, size_t length, Marks marks, size_t prefixLength) {
    const size_t room = sizeof(gBuffer) - 2; // the line's end and the terminator
    const char* p = text;
    const char* end = text + length;
    while (p < end && at < room) {
        const char* feed = (const char*)memchr(p, '\n', size_t(end - p));
        const size_t part = size_t((feed ? feed + 1 : end) - p);
        if (part > room - at) {
            memcpy(gBuffer + at, p, room - at);
            at = wholeCharacters(gBuffer, room);
            break;
        }
        memcpy(gBuffer + at, p, part);
        at += part;
        p += part;
        if (!feed || !marked(marks, p, end)) continue;
        const size_t markLength = marks == Marks::kPrefix ? prefixLength : 1;
        if (markLength > room - at) {
            --at; // the feed goes with its mark
            break;
        }
        if (marks == Marks::kPrefix)
            memcpy(gBuffer + at, gBuffer, markLength);
        else
            gBuffer[at] = '\t';
        at += markLength;
    }
    gBuffer[at++] = '\n';
    gBuffer[at] = 0;
    return at;
}

// A script error's text and the line's end: whole on standard output, laid out in the file and the
// debugger output.
void writeTail(const char* tail) {
    fputs(tail, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    writeBuffer(layOut(0, tail, strlen(tail), Marks::kTab, 0));
}

// A print's line: its text whole on standard output, laid out in the file and the debugger output
// in one piece; its position one line in each.
void writePrint(const char* position, const char* text, size_t length) {
    length = strnlen(text, length); // the text ends at a zero byte, as "%.*s" ends it
    const int prefix = snprintf(gBuffer, sizeof(gBuffer) / 2, " > %s:  ", position);
    const size_t prefixLength = prefix < 0 ? 0 : std::min(size_t(prefix), sizeof(gBuffer) / 2 - 1);
    oneLine(gBuffer, prefixLength); // the position begins each of the print's lines
    fwrite(gBuffer, 1, prefixLength, stdout);
    fwrite(text, 1, length, stdout);
    fputc('\n', stdout);
    fflush(stdout);
    writeBuffer(layOut(prefixLength, text, length, Marks::kPrefix, prefixLength));
}

// A line's whole length as standard output gets it, with the marks of its further lines.
int64_t lineBytes(const Line& line) {
    if (line.text) {
        const size_t prefix = strlen(line.site) + 6; // " > " and ":  "
        const size_t length = strnlen(line.text, line.length);
        return int64_t(prefix + length + 1 + markBytes(line.text, length, Marks::kPrefix, prefix));
    }
    Prefix prefix;
    formatPrefix(prefix, line.level, line.file, line.function, line.line);
    va_list copy;
    va_copy(copy, *line.args);
    const int message = vsnprintf(nullptr, 0, line.format, copy);
    va_end(copy);
    int64_t bytes = int64_t(prefix.length) + (message < 0 ? 0 : message);
    if (line.tail) {
        const size_t tail = strlen(line.tail);
        bytes += int64_t(tail + 1 + markBytes(line.tail, tail, Marks::kTab, 0));
    }
    return bytes;
}

// Whether a line is written: always before the log lock exists, inside an admitted report, and for
// a critical error (which stops the program); otherwise within its site's rate and, in the
// scripts' share, within the share's bytes. Under the log lock.
[[gnu::always_inline]] inline bool admitLine(bool locked, const Line& line) {
    if (tInReport) return true;
    if (!locked || line.level == elCriticalError) {
        tellSite(nullptr, nullptr);
        return true;
    }
    const int64_t now = nowNs();
    const bool underCall = line.siteLine != 0 && kiv_log_underScriptCall();
    ScriptBytes* share = bytesShareOf(line.siteLine, underCall);
    if (share) startScriptSecond(*share, now); // its count before the site's line
    Site& site = findSite(line.site ? line.site : "", line.siteLine, underCall, now);
    if (!admit(site, now, line.format, false, &line)) return false;
    // A line its site admits counts in the site's rate, whether or not the share then holds it.
    if (!share || spendScriptBytes(*share, lineBytes(line))) return true;
    tellHeld(site, line);
    return false;
}

// A line whose site (text and line) may differ from the file and line its prefix names.
// A tail, when given, is written after the formatted text, with the line's end.
void logAt(Line& line) {
    task::CriticalSection* section = gLogLock.load();
    task::ScopedLock lock(section);
    fetchConsole();
    tLineHeld = false;
    if (line.level < gThreshold.load(std::memory_order_relaxed)) {
        // A held line is neither formatted nor coloured; what the thread appends to it goes too.
        if (!admitLine(section != nullptr, line)) {
            tLineHeld = true;
            return;
        }
        setConsoleColour(line.level);
        beforeLine();
        writePrefix(line.level, line.file, line.function, line.line);
        writeV(line.format, *line.args);
        if (line.tail) writeTail(line.tail);
        if (line.level == elCriticalError) __kiv_assert(__FILE__, __LINE__, "lvl != elCriticalError", true);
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

namespace {
// A formatted line from its own site, the file and line its prefix names.
Line formattedLine(int level, const char* file, const char* function, int line, const char* format,
                   va_list* args) {
    Line at;
    at.level = level;
    at.site = file;
    at.siteLine = line;
    at.file = file;
    at.function = function;
    at.line = line;
    at.format = format;
    at.args = args;
    return at;
}

// The arguments are read once, where they lie (a copy would be read back at once, past what the
// store buffer forwards).
void logFormatted(int level, const char* file, const char* function, int line, const char* format,
                  va_list* args) {
    Line at = formattedLine(level, file, function, line, format, args);
    logAt(at);
}
} // namespace

void kiv_logV(int level, const char* file, const char* function, int line, const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    logFormatted(level, file, function, line, format, &copy);
    va_end(copy);
}

void kiv_log(int level, const char* file, const char* function, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    logFormatted(level, file, function, line, format, &args);
    va_end(args);
}

void kiv_logScriptError(int level, const char* file, const char* function, int line, const char* error,
                        const char* leadFormat, ...) {
    char position[kSiteTextSize + 1];
    scriptErrorPosition(error, position, sizeof(position));
    va_list args;
    va_start(args, leadFormat);
    Line at = formattedLine(level, file, function, line, leadFormat, &args);
    at.site = position; // where the error was raised
    at.siteLine = 0;
    at.tail = error ? error : "";
    logAt(at);
    va_end(args);
}

void kiv_log_print(const char* position, const char* text, size_t length) {
    if (!position) position = "";
    if (!text) {
        text = "";
        length = 0;
    }
    task::CriticalSection* section = gLogLock.load();
    task::ScopedLock lock(section);
    fetchConsole();
    tLineHeld = false;
    if (elPrint >= gThreshold.load(std::memory_order_relaxed)) return;
    Line at;
    at.level = elPrint;
    at.site = position;
    at.file = position;
    at.text = text;
    at.length = length;
    if (!admitLine(section != nullptr, at)) return;
    setConsoleColour(elPrint);
    beforeLine();
    writePrint(position, text, length);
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
    if (gLogFile >= 0) close(gLogFile);
    if (gLogFolder >= 0) close(gLogFolder);
    gLogFile = gLogFolder = -1;
    gLogFolderPath[0] = 0;
    gChecked = false;
    gFileBytes = gRolledBytes = 0;
    gFileAtLineStart = true;
}

void kiv_log_flushHeld() {
    if (gHeldSites.load(std::memory_order_relaxed) == 0) return;
    task::ScopedLock lock(gLogLock);
    const int64_t now = nowNs();
    for (Site& site : gSites)
        if (site.held && now - site.windowStart >= kSiteWindowNs) writeHeld(site);
    for (ScriptBytes& share : gScriptBytes)
        if (share.held && now - share.windowStart >= kSiteWindowNs) writeScriptBytesHeld(share);
}

void kiv_log_restartSites() {
    task::ScopedLock lock(gLogLock);
    for (Site& site : gSites) {
        writeHeld(site);
        site = Site();
    }
    for (ScriptBytes& share : gScriptBytes) {
        writeScriptBytesHeld(share);
        share = ScriptBytes{share.what};
    }
}

void kiv_log_writeHeldCounts() {
    task::ScopedLock lock(gLogLock);
    gStopping = true;
    for (Site& site : gSites)
        writeHeld(site);
    for (ScriptBytes& share : gScriptBytes)
        writeScriptBytesHeld(share);
    gStopping = false;
}

void kiv_log_setClock(KivLogClock clock) {
    gClock = clock;
}

void kiv_log_setSiteSink(KivLogSiteSink sink) {
    gSiteSink = sink;
}

KivLogReport::KivLogReport(const char* file, int line, bool fatal) : mAdmitted(true), mOpened(false) {
    if (tInReport || !file) return;
    tReportShare = nullptr;
    task::CriticalSection* section = gLogLock.load();
    task::ScopedLock lock(section);
    if (section) {
        const int64_t now = nowNs();
        const bool underCall = line != 0 && kiv_log_underScriptCall();
        ScriptBytes* share = bytesShareOf(line, underCall);
        if (share) startScriptSecond(*share, now);
        Site& site = findSite(file, line, underCall, now);
        mAdmitted = admit(site, now, "", fatal);
        // A report under a script call is written while its share has a whole line's bytes left,
        // and charged what it wrote when it ends: its lines are known only as it writes them.
        if (mAdmitted && share && !fatal && share->left < kLogBufferSize) {
            spendScriptBytes(*share, INT64_MAX); // counted with the share's held lines
            tellSite(&site, "");
            mAdmitted = false;
        }
        tReportShare = mAdmitted ? share : nullptr;
    }
    mOpened = mAdmitted;
    tInReport = mAdmitted;
    tReportBytes = 0;
    if (mOpened) gReportsOpen.fetch_add(1, std::memory_order_relaxed);
}

KivLogReport::~KivLogReport() {
    if (!mOpened) return;
    tInReport = false;
    gReportsOpen.fetch_sub(1, std::memory_order_relaxed);
    if (!tReportShare) return;
    task::ScopedLock lock(gLogLock.load());
    tReportShare->left -= tReportBytes;
    tReportShare = nullptr;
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
