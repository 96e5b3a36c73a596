// The heap a document load may take (private to the plist module): every allocation a load makes
// is charged here first, on the loading thread, and refused once the load's budget (or the budget
// the load shares with the other loads of one answer, plist::SharedBudget) would pass. Outside a
// load nothing is counted and every charge is granted.
#pragma once

#include <cstdint>

namespace plist::budget {

// Takes bytes of the running load's budget; false when they do not fit, after which the load is
// refused and every further charge fails.
bool charge(uint64_t bytes);
// Whether bytes more would still fit, taking nothing: a container's declared members, checked
// before its table is reserved. A false answer refuses the load.
bool fits(uint64_t bytes);
// Whether the running load has been refused for its budget: the readers' failure reports stay
// quiet then, the load's one line says why.
bool refused();
// Notes that the ledger refused a kept tree's piece and said so: the failure's report outside a
// load stays quiet at every level it fails through, so a refused edit is one line; the next piece
// charged ends the quiet.
void noteKeptRefusal();
// Refuses the running load for its nesting: the level found too deep says so in the load's one
// line, and the levels it unwinds through stay quiet.
void refuseForDepth();
// A failed step's report (as KIV_REPORT_MSG), left out once the running load is refused for its
// budget or its depth, and after the first one of a load: one refusal is one line, and a damaged
// member one report where it gives up, not one for every level the read unwinds through.
bool reportUnlessRefused(bool ok, const char* file, int line, const char* text);

} // namespace plist::budget

#define KIV_PLIST_HEAP_REPORT(expr, text)                                                                    \
    plist::budget::reportUnlessRefused(bool(expr), __FILE__, __LINE__, text)
