// The levelled log: every line goes to standard output (coloured by level), to the debugger
// output and to "log.txt" in the working folder.
#pragma once

#include <cstdarg>

enum ELogLevel {
    elCriticalError = 0, // the log asserts after writing it
    elError = 1,
    elWarning = 2,
    elInfo = 3,
    elPrint = 4, // script print output, short prefix
    elAssert = 5,
    numLogLevels
};

// Size of the shared text buffer, terminator included; longer texts are cut in the file and the
// debugger output (standard output always receives the whole text).
constexpr int kLogBufferSize = 16536;

void kiv_log(int level, const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void kiv_logV(int level, const char* file, const char* function, int line, const char* format, va_list args);
// Writes text with no threshold, prefix or colour (the script print's further values).
void kiv_log_append(const char* format, ...) __attribute__((format(printf, 1, 2)));
void kiv_log_endLine();
// Clears the terminal (a debug hot key).
void kiv_clearConsole();

// Lines of this level and above are not written (every level is written unless set; errors and
// warnings always are); a benchmark turns info lines off so that writing them is not timed.
void kiv_log_setThreshold(int level);

// The debugger output of this platform: a sink that receives each written text. None by default.
typedef void (*KivLogSink)(const char* text);
void kiv_log_setDebugOutput(KivLogSink sink);
// Closes "log.txt" so the next line opens (and empties) it again in the current folder.
void kiv_log_reset();

namespace prerequisites {
void init();     // creates the log lock and seeds the engine's random source
void shutdown(); // deletes the log lock
} // namespace prerequisites

// Callers pass their qualified function name; __PRETTY_FUNCTION__ is trimmed to it when written.
#define KIV_LOG(level, ...) kiv_log(level, __FILE__, __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)
#define KIV_LOG_ERROR(...) KIV_LOG(elError, __VA_ARGS__)
#define KIV_LOG_WARNING(...) KIV_LOG(elWarning, __VA_ARGS__)
#define KIV_LOG_INFO(...) KIV_LOG(elInfo, __VA_ARGS__)
#define KIV_LOG_CRITICAL(...) KIV_LOG(elCriticalError, __VA_ARGS__)
