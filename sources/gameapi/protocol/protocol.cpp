#include "sources/gameapi/protocol/protocol.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/tools/simple_string.h"

namespace gameAPI {
namespace protocol {
namespace {

using profile::StarBaseMode;

#define KIV_ACTION_NAME(kind, name) name,
constexpr const char* kStarBaseActionNames[] = {KIV_STAR_BASE_ACTIONS(KIV_ACTION_NAME)};
constexpr const char* kDeveloperActionNames[] = {KIV_STAR_BASE_DEVELOPER_ACTIONS(KIV_ACTION_NAME)};
constexpr const char* kEditorActionNames[] = {KIV_STAR_BASE_EDITOR_ACTIONS(KIV_ACTION_NAME)};
#undef KIV_ACTION_NAME
static_assert(std::size(kStarBaseActionNames) == 127 && numStarBaseActions == 127);
static_assert(std::size(kDeveloperActionNames) == 43 && numStarBaseDeveloperActions == 43);
static_assert(std::size(kEditorActionNames) == 6 && numStarBaseEditorActions == 6);

struct TableInfo {
    const char* const* names;
    int count;
};
constexpr TableInfo kTables[numActionTables] = {
    {kStarBaseActionNames, numStarBaseActions},
    {kDeveloperActionNames, numStarBaseDeveloperActions},
    {kEditorActionNames, numStarBaseEditorActions},
};

class LoggingSink : public ActionSink {
public:
    void onAction(ActionTable, int, const char* name, int number, const Param*, int count) override {
        KIV_LOG_INFO("Action '%s' (%d, %d params) dropped: no action queue\n", name, number, count);
    }
};

LoggingSink gLoggingSink;
ActionSink* gSink = &gLoggingSink;

constexpr int kNoMode = -1;
int gMode = kNoMode;
bool gAttackActions = false;
SimpleString<512> gActionUrl;
int gSendInterval = 0;
int gNextActionNumber = 0;

// Checks the count and hands the checked action to the sink, numbered.
bool queueAction(ActionTable table, int action, const Param* params, int count) {
    if (!KIV_REPORT_MSG(count >= 0 && count <= kMaxActionParams && (params || count == 0),
                        "count >= 0 && count <= 6"))
        return false;
    gSink->onAction(table, action, kTables[table].names[action], gNextActionNumber++, params, count);
    return true;
}

} // namespace

const char* getActionName(ActionTable table, int action) {
    if (table < 0 || table >= numActionTables || action < 0 || action >= kTables[table].count) return "";
    return kTables[table].names[action];
}

void setActionSink(ActionSink* sink) {
    gSink = sink ? sink : &gLoggingSink;
}

ActionSink* getActionSink() {
    return gSink;
}

void start(int mode, bool attackActions, const char* actionsUrl, int sendIntervalMs, int nextActionNumber) {
    if (!KIV_REPORT_MSG(mode >= 0 && mode < profile::numModes && actionsUrl,
                        "mode < StarBase::numModes && actionsUrl"))
        return;
    gMode = mode;
    gAttackActions = attackActions;
    gActionUrl.assignTruncated(actionsUrl);
    gSendInterval = sendIntervalMs;
    gNextActionNumber = nextActionNumber;
}

void stop() {
    if (gMode == kNoMode) return;
    gMode = kNoMode;
    gAttackActions = false;
    gActionUrl = "";
}

bool isStarted() {
    return gMode != kNoMode;
}
int getMode() {
    return gMode;
}
bool getAttackActions() {
    return gAttackActions;
}
const char* getActionUrl() {
    return gActionUrl.c_str();
}
int getSendInterval() {
    return gSendInterval;
}
int getNextActionNumber() {
    return gNextActionNumber;
}

bool starBaseAction(int action, const Param* params, int count) {
    if (!KIV_REPORT_MSG(action >= 0 && action < numStarBaseActions, "action < numStarBaseActions"))
        return false;
    if (gMode != profile::modeOwn) return true;
    return queueAction(atStarBase, action, params, count);
}

bool starBaseDeveloperAction(int action, const Param* params, int count) {
    if (!KIV_REPORT_MSG(action >= 0 && action < numStarBaseDeveloperActions,
                        "action < numStarBaseDeveloperActions"))
        return false;
    if (!KIV_REPORT_MSG(gMode == profile::modeDeveloper, "gMode == StarBase::modeDeveloper")) return true;
    return queueAction(atDeveloper, action, params, count);
}

bool starBaseEditorAction(int action, const Param* params, int count) {
    if (!KIV_REPORT_MSG(action >= 0 && action < numStarBaseEditorActions,
                        "action < numStarBaseEditorActions"))
        return false;
    if (!KIV_REPORT_MSG(gMode == profile::modeEditor, "gMode == StarBase::modeEditor")) return true;
    return queueAction(atEditor, action, params, count);
}

} // namespace protocol
} // namespace gameAPI
