// Engine assertions. Every check reports through __kiv_assert with its source position and
// expression text; fatal checks stop the program, non-fatal ones (document data) only report.
#pragma once

// Reports a failed check: logs it, adds the script call stack, hands it to the platform's assertion
// hook and, when fatal, stops the program. A report raised inside the same thread's report is not
// written, only counted at its site; one on another thread waits for the report's lines and is
// written. Only a report on the main thread asks for the script call stack: scripts run there, and
// their state must not be touched from another thread. Reports are held to the log's rate per
// asserting file and line: a held one is counted in the log, and the observer below still receives
// it. A fatal report is always written, and every count the log held is written before the program
// stops.
void __kiv_assert(const char* file, int line, const char* expression, bool fatal);

// Whether the caller runs on the main thread: the one that started the process, recorded as the
// core's statics are initialised.
bool kiv_isMainThread();

// Called instead of stopping the program after a fatal report. Tests install one to see which
// checks a case raises; the code after the check then runs as it would in a debugger.
typedef void (*KivAssertObserver)(const char* file, int line, const char* expression, bool fatal);
void kiv_setAssertObserver(KivAssertObserver observer);

// The checks evaluate to the condition, so code can keep a sound state where execution goes on.
#define KIV_ASSERT(expr) ((expr) ? true : (__kiv_assert(__FILE__, __LINE__, #expr, true), false))
#define KIV_ASSERT_MSG(expr, text) ((expr) ? true : (__kiv_assert(__FILE__, __LINE__, text, true), false))
#define KIV_REPORT(expr) ((expr) ? true : (__kiv_assert(__FILE__, __LINE__, #expr, false), false))
#define KIV_REPORT_MSG(expr, text) ((expr) ? true : (__kiv_assert(__FILE__, __LINE__, text, false), false))
