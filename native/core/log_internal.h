// The log's doors for the assertion report; not for other modules.
#pragma once

#include "native/core/critical_section.h"

// Holds the log lock while it lives: the lines the thread writes meanwhile come together, and a
// report on another thread waits for them. The lock is re-entrant, so a critical error, which
// reports while holding it, passes.
class KivLogHold {
public:
    KivLogHold();
    ~KivLogHold();
    KivLogHold(const KivLogHold&) = delete;
    KivLogHold& operator=(const KivLogHold&) = delete;

private:
    task::CriticalSection* mSection;
};

// Counts a report that is not written (one raised inside the same thread's report) as a line its
// site held: the site's count tells it.
void kiv_log_holdReport(const char* file, int line);
