// The seams: hooks that a lower layer declares for an upper one to fill (a routine, a table of
// calls, a services entry). Each registers one row here, beside its slot: its name, who fills it
// in the program or why nothing does on this platform, when its filler stands, and whether it is
// filled now. A test runs the program's own start and holds every row to it; at run time a seam
// the program fills, reached empty while its filler stands, is reported once per seam and start.
//
//     KIV_SEAM(kMapObjects, {"Handler::setMapObjectHooks", seams::kProgram, seams::kScene,
//                            "the shell", [] { return gHook != nullptr; }});
//     ... if (!gHook) seams::reachedEmpty(kMapObjects);
//
// Main thread only, except the rows' registration (static initialisers, before main).
#pragma once

namespace seams {

// Who fills the seam: the program, or nothing on this platform (the slot keeps its default; a
// test's fake or a test clock is a double and leaves the row as it is).
enum Filler { kProgram, kNone };
// When the program's filler stands: from the root's start on, while the game shell runs (its
// start to its stop), while a scene stands (its build to its teardown).
enum Phase { kStart, kShell, kScene, numPhases };

struct Seam {
    const char* name; // the setter or slot, qualified
    Filler filler;
    Phase phase;      // kProgram only
    const char* by;   // who fills it in the program, or why nothing does
    bool (*filled)(); // the slot holds a routine now
};

// A row, registered where it is made (a static object beside the seam's slot).
class Row {
public:
    explicit Row(const Seam& seam);
    const Seam& seam() const { return mSeam; }

private:
    Seam mSeam;
};

int count();
const Seam* at(int index); // in name order; null outside 0..count()-1
const Seam* find(const char* name);

// The fillers tell when they stand up and go.
void setStanding(Phase phase, bool standing);
bool isStanding(Phase phase);

// A seam the program fills was reached empty: while the program's start and its filler stand,
// the first time in this start, one report naming it (an assertion report in Debug builds, a log line in any
// build); otherwise nothing. False when it was reported.
bool reachedEmpty(const Row& row);
// A new start: every seam may be reported once again; no phase stands.
void resetStart();

} // namespace seams

#define KIV_SEAM(var, ...) static const seams::Row var(seams::Seam __VA_ARGS__)
