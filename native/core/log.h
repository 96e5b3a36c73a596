// The levelled log: every line goes to standard output (coloured by level), to the debugger
// output and to "log.txt" in the working folder. Each site (the calling file and line; a script
// position: a print's, or where a script error was raised) writes at most kLogSiteLinesPerSecond
// lines a second once the log lock exists; its further lines are counted, not formatted, and one
// line tells how many. What scripts drive, script positions and the program's sites reached while
// a script call runs (script_call_probe.h), takes at most half of the table's room and has counts
// of its own past it, so no number of them holds a line the program writes outside script calls;
// script positions, and the program's sites under a script call, each write at most
// kLogScriptBytesPerSecond. "log.txt" holds at most kLogFileBytes: past it the file rolls over to
// "log.1.txt".
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

enum ELogLevel {
    elCriticalError = 0, // the log asserts after writing it
    elError = 1,
    elWarning = 2,
    elInfo = 3,
    elPrint = 4, // script print output, short prefix
    elAssert = 5,
    numLogLevels
};

// Lines one site writes in a second at most: room for the program's own bursts (a line for each
// module it starts, each config it loads), while a loop over outside data stays a few lines. Past
// it "(N more like this from FILE:LINE)" is written when the site next writes, after each frame's
// update, and when the log lock goes.
constexpr int kLogSiteLinesPerSecond = 64;
// Sites told apart at once; a site that finds no room shares one count with the others past it
// (one count for the program's sites, one for script positions, one for the program's sites under
// a script call).
constexpr int kLogSites = 256;

// Size of the shared text buffer, terminator included; longer texts are cut on a whole character,
// a line's end kept, alike on standard output, in the file and in the debugger output (a script's
// print, held to the scripts' bytes a second, goes whole to standard output).
constexpr int kLogBufferSize = 16536;

// The most bytes "log.txt" holds: far above what a run writes that no flood drives, low enough that
// a flood costs the disk no more than two files of it. Once it holds kLogFileBytes - kLogReserveBytes
// it rolls over before a line's prefix: it becomes "log.1.txt" (the one before is removed) and a new
// "log.txt" begins with a line saying so, in the folder it was opened in. It never rolls inside a
// line or while any thread writes an admitted report, nor while the held counts are told as the
// process stops: the reserve lets the line being written, the reports other threads write
// meanwhile, a fatal report and every held count end in the file they began in. Only a text that
// would pass kLogFileBytes itself rolls it anywhere, inside a report too (the reserve spent by the
// lines other threads wrote during it): the file never passes its size.
// The run's first open removes a "log.1.txt" an earlier run left. A log.txt or a folder removed
// while the program runs is seen within a second: the folder is made again at the path it had at
// the first open, and a new log.txt begins there with a line saying so.
constexpr int64_t kLogFileBytes = int64_t(8) << 20;
constexpr int64_t kLogReserveBytes = int64_t(256) << 10;
// Bytes a second the lines of the scripts' share write at most (script positions), each counted
// whole (what standard output gets, with the prefixes of its further lines) before it is written:
// a flood rolls the file at most once a minute, and a second still takes eight of the longest
// lines. A line past what is left of its second is held and counted; one line tells how many at
// the next frame's flush once the second is over. Appended texts are not counted.
constexpr int kLogScriptBytesPerSecond = int(kLogFileBytes / 60);
static_assert(kLogScriptBytesPerSecond >= 8 * (kLogBufferSize - 1), "room for the longest lines");

void kiv_log(int level, const char* file, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void kiv_logV(int level, const char* file, const char* function, int line, const char* format, va_list args);
// A line telling a script error: the formatted lead, then the error's text and the line's end. Its
// site is where the error was raised (the text up to its first ": "), or the one "script error"
// position when the text names none. The only door for a script error's text. Standard output gets
// the text whole; in the file and the debugger output a further line of it that begins as the log's
// own lines begin ('#', ' ' or '(') follows a tab, while a traceback's lines stay as they are.
void kiv_logScriptError(int level, const char* file, const char* function, int line, const char* error,
                        const char* leadFormat, ...) __attribute__((format(printf, 6, 7)));
// One script print line, " > POSITION:  TEXT" and its end, written to each output in one piece;
// its site is the position. Standard output gets the text whole; in the file and the debugger
// output each line feed of the text is followed by the print's prefix again, so a print never
// writes a line that reads as the program's.
void kiv_log_print(const char* position, const char* text, size_t length);
// Writes text with no threshold, prefix or colour (a list's further lines after its first).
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
// Closes "log.txt" so the next line opens (and empties) it again in the current folder, as a run's
// first line does; its count of bytes starts again.
void kiv_log_reset();

// Writes the count of every site whose second is over and that held lines, and of the scripts'
// share's bytes once its second is over (after each frame).
void kiv_log_flushHeld();
// Writes every site's count of held lines and the share's, then empties every site's window and
// starts the share's second again.
void kiv_log_restartSites();
// Writes every site's count of held lines now: the process is about to stop.
void kiv_log_writeHeldCounts();
// The log's monotonic clock in nanoseconds (null: the system's). Tests drive it.
typedef int64_t (*KivLogClock)();
void kiv_log_setClock(KivLogClock clock);
// Told, under the log lock, of each line: its site as the held-lines count names it, and for a
// held line its format and arguments (a print's text through "%.*s"; "" and none for a held
// report), which only the sink formats: the log formats nothing for a held line while no sink is
// set. A written line's texts follow a call with a null format; a held-lines count follows a call
// with a null site. Tests count the lines with it.
typedef void (*KivLogSiteSink)(const char* site, const char* heldFormat, va_list heldArgs);
void kiv_log_setSiteSink(KivLogSiteSink sink);

// A report of several lines held as one site, its own file and line (an assertion's): while it
// is admitted, the lines the calling thread writes are the report's and are not held apart. A
// report inside another, or with a null file, is admitted and counts nothing; a fatal one is
// admitted whatever its site's rate, as a critical error's line is.
class KivLogReport {
public:
    KivLogReport(const char* file, int line, bool fatal = false);
    ~KivLogReport();
    KivLogReport(const KivLogReport&) = delete;
    KivLogReport& operator=(const KivLogReport&) = delete;
    bool admitted() const { return mAdmitted; }

private:
    bool mAdmitted;
    bool mOpened; // this report set the thread's report state (not a report inside another)
};

namespace prerequisites {
void init();     // creates the log lock and seeds the engine's random source (nested: counted)
void shutdown(); // the last one writes the held lines' counts, then deletes the log lock
} // namespace prerequisites

// Callers pass their qualified function name; __PRETTY_FUNCTION__ is trimmed to it when written.
#define KIV_LOG(level, ...) kiv_log(level, __FILE__, __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__)
#define KIV_LOG_ERROR(...) KIV_LOG(elError, __VA_ARGS__)
#define KIV_LOG_WARNING(...) KIV_LOG(elWarning, __VA_ARGS__)
#define KIV_LOG_INFO(...) KIV_LOG(elInfo, __VA_ARGS__)
#define KIV_LOG_CRITICAL(...) KIV_LOG(elCriticalError, __VA_ARGS__)
// A line that tells a script error's text: "LEAD" then the text (the lead formatted as printf's).
#define KIV_LOG_SCRIPT_ERROR(level, error, ...)                                                              \
    kiv_logScriptError(level, __FILE__, __PRETTY_FUNCTION__, __LINE__, error, __VA_ARGS__)
#define KIV_LOG_SCRIPT_ERROR_TEXT(level, error)                                                              \
    kiv_logScriptError(level, __FILE__, __PRETTY_FUNCTION__, __LINE__, error, "%s", "")
