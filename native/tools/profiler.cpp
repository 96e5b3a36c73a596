/*
 * Collects timings from nested code scopes and lines of named values, and turns them into two
 * texts for an installable display. Nodes enter a global list when constructed; scopes link them
 * into a stack and add up time only while the selected root node is open. Starting a frame clears
 * the totals and opens the gate for most statistic lines. Ending it records the frame rate,
 * rebuilds the table when the refresh timer runs out, shows the statistics and closes the gate.
 * All of this shares unsynchronised globals, so frames must begin and end in pairs on one thread.
 */
#include "native/tools/profiler.h"

#include "native/core/assert.h"
#include "native/core/seams.h"
#include "native/core/time.h"
#include "native/tools/simple_array.h"
#include "native/tools/simple_string.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace profiler {

namespace {

// A bounded text buffer; len excludes the terminating zero.
struct Text {
    char chars[kTextSize];
    int len;
};

// Nodes and statistics register from static initialisers of other files: the lists are constant
// initialised, so they are ready before any of those runs.
constinit SimpleArray<Node*, kMaxNodes> gNodes;
constinit SimpleArray<const char*, kMaxStats> gStatNames;
constinit SimpleArray<Row, kMaxRows> gRows;
// The innermost open scope. The rest of the stack hangs off it through Node::parent.
Node* gStack = nullptr;
Node* gRootNode = nullptr;
// A requested name that no node has yet; beginFrame retries it. Empty means nothing is pending.
constinit SimpleString<64> gSelectedName;
char gStatName[kStatNameSize] = {};
int16_t gSelectedStat = -1;
int32_t gCursor = -1;
// True while the selected node's scope is open, which is when nested scopes are timed.
bool gRunning = false;
bool gFrameActive = false;
bool gShowStats = true;
float gRefreshTimer = 0.5f;
double gFrameTime = 0.0;
float gFpsSamples[kFpsSamples] = {};
uint8_t gFpsIndex = 0;
math::Vec2 gPosition(0.0f, 0.0f);
Text gProfilerStr = {};
Text gStatsStr = {};
bool gHasStamp = false;
int64_t gStamp = 0;

// What the two displays show. The text sprites are drawn from these once the renderer exists.
Text gShownTable = {};
Text gShownStats = {};

void clear(Text& text) {
    text.len = 0;
    text.chars[0] = 0;
}

__attribute__((format(printf, 2, 3))) void appendText(Text& text, const char* format, ...) {
    int room = kTextSize - text.len;
    va_list args;
    va_start(args, format);
    int res = vsnprintf(text.chars + text.len, size_t(room), format, args);
    va_end(args);
    int bufLen = text.len;
    // vsnprintf returns the full length the text needed, even when it was cut. With 2040
    // characters held, 5 more fit (2045), but 6 more reach 2046 and the whole addition is dropped.
    if (!KIV_ASSERT_MSG(res >= 0 && bufLen + res < kTextSize - 2,
                        "res >= 0 && bufLen+res < ARR_SZ(gProfilerStr)-2")) {
        text.chars[text.len] = 0; // drop the part that did not fit
        return;
    }
    text.len += res;
}

seams::Slot<TextDisplay> gTextDisplay({"profiler::setTextDisplay", seams::kProgram, seams::kStart,
                                       "the renderer's start (profiler_display::install)"});
float gTableHeight = 0.0f; // of the table display, which the statistics display sits below

// Recreates a display from a text: an empty text shows nothing.
void show(Text& shown, Text& text) {
    text.chars[text.len] = 0;
    clear(shown);
    if (text.len > 0) {
        std::memcpy(shown.chars, text.chars, size_t(text.len) + 1);
        shown.len = text.len;
    }
    // Without a display the copy above is still kept, so the shown text can be read back.
    if (!gTextDisplay) return;
    // The display is picked by the address of shown, so callers must pass one of the two shown
    // globals. Showing the table also updates the height that offsets the statistics.
    if (&shown == &gShownTable)
        gTableHeight = gTextDisplay(0, shown.chars, gPosition);
    else
        gTextDisplay(1, shown.chars, gPosition + math::Vec2(0.0f, gTableHeight));
}

void addRow(Node* node, double base) {
    // Skipping nodes that were not entered also protects the division by count below.
    if (!gRows.canAdd() || node->count <= 0) return;
    Row row;
    row.name = node->name;
    row.calls = node->count;
    // For example, 6 ms over 3 calls with a base of 12 ms gives 2 ms per call and 50 percent.
    row.msec = float(node->total / node->count);
    row.percent = base > 0.0 ? float(node->total / base * 100.0) : 0.0f;
    gRows.add(row);
}

void collectRows() {
    gRows.clear();
    // If the selected node was not entered this frame, the table has no rows.
    if (!gRootNode || gRootNode->count <= 0) return;
    addRow(gRootNode, gFrameTime);
    for (uint32_t i = 0; i < gNodes.size(); ++i) {
        // The parent is the one from the latest entry, so a node entered under several parents is
        // listed with its whole total under the last one.
        if (gNodes[i]->parent == gRootNode) addRow(gNodes[i], gRootNode->total);
    }
    // The new table may be shorter than the one the cursor was moved in.
    gCursor = std::min(gCursor, int32_t(gRows.size()) - 1);
}

void printTable() {
    float sum = 0.0f;
    for (float sample : gFpsSamples)
        sum += sample;
    // Unfilled samples count as 0, so the average starts low: a single 60 FPS sample reads 7.5.
    appendText(gProfilerStr, "FPS %4.1f\n", sum / kFpsSamples);
    // Hiding the statistics removes the rows but keeps the frame rate line.
    if (gShowStats && !gRows.empty()) {
        appendText(gProfilerStr, "                  name          calls     msec        %%\n");
        for (uint32_t i = 0; i < gRows.size(); ++i) {
            const Row& row = gRows[i];
            const char* mark = int32_t(i) == gCursor ? ">>" : "";
            const char* format = i == 0 ? "%2s%20s (root)    %4d     %4.3f     %4d\n"
                                        : "%2s%20s           %4d     %4.3f     %4d\n";
            appendText(gProfilerStr, format, mark, row.name, row.calls, row.msec, int(0.5f + row.percent));
        }
    }
    show(gShownTable, gProfilerStr);
    clear(gProfilerStr);
}

// Statistic lines keep the name an argument, never part of the format.
void statLine(const char* name, int value) {
    if (gFrameActive) appendText(gStatsStr, "%s %d\n", name ? name : "", value);
}

} // namespace

Node::Node(const char* _name) : name(_name), total(0.0), count(0), parent(nullptr) {
    // A duplicate is reported but still added if there is room; getNode then keeps returning the
    // earlier node.
    KIV_ASSERT_MSG(!getNode(_name), "node with this name already exists!");
    if (KIV_ASSERT(gNodes.canAdd())) gNodes.add(this);
}

ScopedNode::ScopedNode(Node* node) : mNode(node), mStart(0), mTimed(false) {
    if (!mNode) return;
    // Must come before the gRunning test, or the selected node would not time itself.
    if (mNode == gRootNode) gRunning = true;
    if (gRunning) {
        mStart = kiv_time::getPerformanceCounter();
        mTimed = true;
    }
    // Linked even when untimed, so selectParent can climb to scopes outside the selected node. A
    // node has one parent link, so the stack relies on it not being opened again while still open.
    mNode->parent = gStack;
    gStack = mNode;
}

ScopedNode::~ScopedNode() {
    if (!mNode) return;
    // mTimed rejects a scope that was opened before timing began and so has no start value.
    if (gRunning && mTimed) {
        mNode->total += kiv_time::getElapsedMs(mStart, kiv_time::getPerformanceCounter());
        ++mNode->count;
    }
    // Cleared only after the time was added, so that the selected node's own total is counted.
    if (mNode == gRootNode) gRunning = false;
    gStack = mNode->parent;
}

Node* getNode(const char* name) {
    if (!name) return nullptr;
    for (uint32_t i = 0; i < gNodes.size(); ++i) {
        if (gNodes[i]->name && std::strcmp(gNodes[i]->name, name) == 0) return gNodes[i];
    }
    return nullptr;
}

bool select(const char* name) {
    gRootNode = getNode(name);
    // An unknown name is stored for later. The pointer comparison covers beginFrame, which passes
    // this same buffer in, so the string is not assigned to itself. A null name clears the
    // selection.
    if (gRootNode)
        gSelectedName.clear();
    else if (name != gSelectedName.c_str())
        gSelectedName.assignTruncated(name ? name : "");
    gCursor = 0;
    return gRootNode != nullptr;
}

void selectCursorNode() {
    // Row 0 is the selected node itself, so there is nothing to drill into.
    if (gCursor > 0 && gCursor < int32_t(gRows.size())) {
        select(gRows[uint32_t(gCursor)].name);
    }
}

void selectParent() {
    if (gRootNode && gRootNode->parent) {
        gRootNode = gRootNode->parent;
        gCursor = 0;
    }
}

void cursorDown() {
    if (gRows.empty()) return;
    // Wraps from the last row to the first.
    gCursor = gCursor + 1 >= int32_t(gRows.size()) ? 0 : gCursor + 1;
}

void cursorUp() {
    if (gRows.empty()) return;
    gCursor = gCursor <= 0 ? int32_t(gRows.size()) - 1 : gCursor - 1;
}

int16_t registerStat(const char* name) {
    // Null, empty and duplicate names are refused. The list keeps the pointer, so the characters
    // must outlive it.
    if (!KIV_ASSERT(name && *name && getStatId(name) == -1)) return -1;
    if (!KIV_ASSERT(gStatNames.canAdd())) return -1;
    gStatNames.add(name);
    // The id is the list index; it stays valid because entries are only appended until _reset.
    return int16_t(gStatNames.size() - 1);
}

int16_t getStatId(const char* name) {
    if (!name) return -1;
    for (uint32_t i = 0; i < gStatNames.size(); ++i) {
        if (std::strcmp(gStatNames[i], name) == 0) return int16_t(i);
    }
    return -1;
}

bool isStatSelected(int16_t id) {
    if (id < 0 || id >= int16_t(gStatNames.size())) return false;
    // Compares with the name from setStatName; the index moved by nextStat and prevStat plays no
    // part here.
    return std::strcmp(gStatNames[uint32_t(id)], gStatName) == 0;
}

void setStatName(const char* name) {
    std::snprintf(gStatName, sizeof gStatName, "%s", name ? name : "");
}

void nextStat() {
    if (gStatNames.empty()) return;
    // From the initial -1 this goes to the first statistic, while prevStat goes to the last.
    gSelectedStat = gSelectedStat + 1 >= int16_t(gStatNames.size()) ? 0 : int16_t(gSelectedStat + 1);
}

void prevStat() {
    if (gStatNames.empty()) return;
    gSelectedStat = gSelectedStat <= 0 ? int16_t(gStatNames.size() - 1) : int16_t(gSelectedStat - 1);
}

void printStat(const char* name, int8_t value) {
    statLine(name, value);
}

void printStat(const char* name, uint8_t value) {
    statLine(name, value);
}

void printStat(const char* name, int16_t value) {
    statLine(name, value);
}

void printStat(const char* name, uint16_t value) {
    statLine(name, value);
}

void printStat(const char* name, int32_t value) {
    statLine(name, value);
}

void printStat(const char* name, uint32_t value) {
    statLine(name, int(value)); // printed with %d
}

void printStat(const char* name, float value) {
    if (gFrameActive) appendText(gStatsStr, "%s %.3f\n", name ? name : "", double(value));
}

void printStat(const char* name, const char* value) {
    if (gFrameActive) appendText(gStatsStr, "%s %s\n", name ? name : "", value ? value : "");
}

void printStat(const char* name, bool value) {
    if (gFrameActive) appendText(gStatsStr, "%s %s\n", name ? name : "", value ? "true" : "false");
}

void printStat(const char* name, const math::Vec2& value) {
    // Text added after endFrame waits in the buffer and appears with the next frame's lines.
    appendText(gStatsStr, "%15s  %.2f %.2f\n", name ? name : "", double(value.x), double(value.y));
}

void setShowStats(bool show) {
    gShowStats = show;
}

bool isShowingStats() {
    return gShowStats;
}

void setPosition(float x, float y) {
    gPosition = math::Vec2(x, y);
}

void beginFrame() {
    // Retried before the totals are cleared, so a node registered since the last frame is picked
    // up now.
    if (!gSelectedName.empty()) select(gSelectedName.c_str());
    gFrameActive = true;
    if (gRootNode) {
        for (uint32_t i = 0; i < gNodes.size(); ++i) {
            // Cleared every frame, so the table shows the one frame in which it was rebuilt, not a
            // half-second average.
            gNodes[i]->total = 0.0;
            gNodes[i]->count = 0;
        }
    }
}

void endFrame() {
    int64_t now = kiv_time::getPerformanceCounter();
    // The first call has no earlier stamp and measures 0 ms, which _endFrame leaves out of the
    // samples.
    if (!gHasStamp) {
        gStamp = now;
        gHasStamp = true;
    }
    double frameMs = kiv_time::getElapsedMs(gStamp, now);
    gStamp = now;
    _endFrame(frameMs);
}

void _endFrame(double frameMs) {
    gFrameTime = frameMs;
    // Very short frames are not sampled, which also avoids dividing by zero. A 20 ms frame records
    // 50 FPS.
    if (gFrameTime > 0.1) {
        gFpsSamples[gFpsIndex] = float(1000.0 / gFrameTime);
        gFpsIndex = uint8_t((gFpsIndex + 1) % kFpsSamples);
    }
    // Milliseconds to seconds: at 16 ms per frame, the table is rebuilt on the 32nd frame.
    gRefreshTimer -= 0.001f * float(gFrameTime);
    if (gRefreshTimer <= 0.0f) {
        collectRows();
        printTable();
        gRefreshTimer = 0.5f;
    }
    // The statistics display sits below the table display, lowered by its height once the text
    // sprites exist.
    if (gShowStats) show(gShownStats, gStatsStr);
    // Emptied even while statistics are hidden; otherwise the lines would pile up until the buffer
    // was full.
    clear(gStatsStr);
    // After hiding, the old text is blanked once; its length is then 0 and this is skipped.
    if (!gShowStats && gShownStats.len > 0) {
        Text none = {};
        show(gShownStats, none);
    }
    gFrameActive = false;
}

void setTextDisplay(TextDisplay display) {
    gTextDisplay = display;
    // The stored height came from the previous display; the next table shown sets it again.
    gTableHeight = 0.0f;
}

void shutdown() {
    clear(gShownTable);
    clear(gShownStats);
    // Blanks both texts but leaves the display installed and the nodes registered.
    if (gTextDisplay) {
        gTextDisplay(0, "", gPosition);
        gTextDisplay(1, "", gPosition);
    }
    clear(gProfilerStr);
    clear(gStatsStr);
    gRootNode = nullptr;
    // Without this, beginFrame would select the pending name again.
    gSelectedName.clear();
}

const char* _getShownTable() {
    return gShownTable.chars;
}

const char* _getShownStats() {
    return gShownStats.chars;
}

int _getNumRows() {
    return int(gRows.size());
}

const Row* _getRow(int index) {
    return index >= 0 && index < int(gRows.size()) ? &gRows[uint32_t(index)] : nullptr;
}

int _getCursor() {
    return gCursor;
}

int16_t _getSelectedStat() {
    return gSelectedStat;
}

const char* _getStatName() {
    return gStatName;
}

Node* _getRootNode() {
    return gRootNode;
}

// Call it with no scope open: a scope closing later would put its parent back on gStack. Existing
// nodes leave the list and return only if constructed again. The installed display and
// gTableHeight are not touched.
void _reset() {
    gNodes.clear();
    gStatNames.clear();
    gRows.clear();
    gStack = nullptr;
    gRootNode = nullptr;
    gSelectedName.clear();
    gStatName[0] = 0;
    gSelectedStat = -1;
    gCursor = -1;
    gRunning = false;
    gFrameActive = false;
    gShowStats = true;
    gRefreshTimer = 0.5f;
    gFrameTime = 0.0;
    std::fill(std::begin(gFpsSamples), std::end(gFpsSamples), 0.0f);
    gFpsIndex = 0;
    gPosition = math::Vec2(0.0f, 0.0f);
    clear(gProfilerStr);
    clear(gStatsStr);
    clear(gShownTable);
    clear(gShownStats);
    gHasStamp = false;
    gStamp = 0;
}

} // namespace profiler
