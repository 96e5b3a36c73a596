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

} // namespace

void kiv_logV(int level, const char* file, const char* function, int line, const char* format, va_list args) {
    task::ScopedLock lock(gLogLock);
    fetchConsole();
    setConsoleColour(level);
    if (level < gThreshold.load(std::memory_order_relaxed)) {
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
    task::ScopedLock lock(gLogLock);
    va_list args;
    va_start(args, format);
    writeV(format, args);
    va_end(args);
}

void kiv_log_endLine() {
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

namespace prerequisites {

void init() {
    gLogLock = task::createCriticalSection();
    math::seedRandom((uint32_t)time(nullptr));
}

void shutdown() {
    task::deleteCriticalSection(gLogLock.exchange(nullptr));
}

} // namespace prerequisites
