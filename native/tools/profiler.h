// The on-screen profiler: frame rate, time spent in named code scopes and named statistic values.
// Measured code declares a static Node and opens a ScopedNode on it; the frame tick calls
// beginFrame before updating and endFrame after the buffer swap. Every half second the timing
// table of the selected node's children is rebuilt; statistic lines are gathered per frame.
// Main thread only.
#pragma once

#include "native/math/vec.h"

#include <cstdint>

namespace profiler {

constexpr int kMaxNodes = 256;
constexpr int kMaxStats = 64;
constexpr int kMaxRows = 32;
constexpr int kTextSize = 2048;
constexpr int kStatNameSize = 32;
constexpr int kFpsSamples = 8;

// One measured scope, registered by name for the whole run. The name must outlive the node.
struct Node {
    const char* name;
    double total;  // milliseconds in the scope since the frame began
    int32_t count; // entries since the frame began
    Node* parent;  // the innermost open scope when this one was last entered

    explicit Node(const char* _name);
};

// Opens a scope on a node for its lifetime; timed only inside the selected node.
class ScopedNode {
public:
    explicit ScopedNode(Node* node);
    ~ScopedNode();
    ScopedNode(const ScopedNode&) = delete;
    ScopedNode& operator=(const ScopedNode&) = delete;

private:
    Node* mNode;
    int64_t mStart;
    bool mTimed; // mStart was taken
};

// One line of the timing table.
struct Row {
    const char* name;
    int32_t calls;
    float msec;    // per call
    float percent; // of the selected node's total (its own row: of the frame)
};

Node* getNode(const char* name); // first node of that name or null
// Shows the children of the named node; a name not yet registered is selected once it exists.
bool select(const char* name);
void selectCursorNode(); // drills into the row under the cursor
void selectParent();
void cursorDown();
void cursorUp();

int16_t registerStat(const char* name); // the id, -1 when refused
int16_t getStatId(const char* name);    // -1 when absent
bool isStatSelected(int16_t id);
void setStatName(const char* name); // at most 31 characters
void nextStat();
void prevStat();

// Statistic lines "name value", gathered only between beginFrame and endFrame (the vector form
// at any time).
void printStat(const char* name, int8_t value);
void printStat(const char* name, uint8_t value);
void printStat(const char* name, int16_t value);
void printStat(const char* name, uint16_t value);
void printStat(const char* name, int32_t value);
void printStat(const char* name, uint32_t value);
void printStat(const char* name, float value);
void printStat(const char* name, const char* value);
void printStat(const char* name, bool value);
void printStat(const char* name, const math::Vec2& value);

// Shows a display's text (0 the table, 1 the statistics; an empty text removes it) at a screen
// position and returns the height it takes. The graphics library installs one; without it the
// texts are only kept.
using TextDisplay = float (*)(int display, const char* text, const math::Vec2& position);
void setTextDisplay(TextDisplay display); // null removes it

void setShowStats(bool show);
bool isShowingStats();
void setPosition(float x, float y); // screen position of the table

void beginFrame();
void endFrame();
void shutdown(); // drops the displayed texts and the selection

// Tests only.
void _endFrame(double frameMs); // endFrame with a given frame time
const char* _getShownTable();   // text the table display shows, "" when none
const char* _getShownStats();   // text the statistics display shows, "" when none
int _getNumRows();
const Row* _getRow(int index); // null outside the rows
int _getCursor();
int16_t _getSelectedStat();
const char* _getStatName();
Node* _getRootNode();
void _reset(); // back to the state at load: no nodes, statistics, selection or texts

} // namespace profiler
