/*
 * Turns game actions into numbered, serialised messages and posts them in batches to the actions
 * address. A table call is checked against its table and mode, its parameters are converted, and
 * the built message waits in gPending until updateSend or sendActions makes a request of it.
 * Building hits and star-port units are first merged in memory and become actions just before a
 * send; a star-port run is also queued ahead of another action that asks for it. Requests stay in
 * gInFlight until their finish event, and periodic sends wait for that list to empty. init must
 * choose a mode before the tables accept anything, and reset sends what is left before leaving it.
 */
#include "sources/gameapi/protocol/protocol.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/core/time.h"
#include "native/core/vary.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/tools/simple_string.h"
#include "proto/gs_protocol.pb.h"
#include "proto/user_actions.pb.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/rules/user_actions_rules.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include <strings.h>
#include <unordered_map>
#include <vector>

namespace gameAPI {
namespace protocol {
namespace {

using game_logic::user_actions::StarBaseUserAction;

// Keeps the second value of each list entry, so every array holds the names in list order and an
// action's number is its index.
#define KIV_ACTION_NAME(kind, name) name,
constexpr const char* kStarBaseActionNames[] = {KIV_STAR_BASE_ACTIONS(KIV_ACTION_NAME)};
constexpr const char* kDeveloperActionNames[] = {KIV_STAR_BASE_DEVELOPER_ACTIONS(KIV_ACTION_NAME)};
constexpr const char* kEditorActionNames[] = {KIV_STAR_BASE_EDITOR_ACTIONS(KIV_ACTION_NAME)};
constexpr const char* kTutorialAttackActionNames[] = {KIV_TUTORIAL_ATTACK_ACTIONS(KIV_ACTION_NAME)};
constexpr const char* kAttackActionNames[] = {KIV_ATTACK_ACTIONS(KIV_ACTION_NAME)};
constexpr const char* kMiscellaneousActionNames[] = {KIV_MISCELLANEOUS_ACTIONS(KIV_ACTION_NAME)};
#undef KIV_ACTION_NAME
// The counts are pinned here, so adding or removing an action stops the build until these numbers
// are updated too.
static_assert(std::size(kStarBaseActionNames) == 127 && numStarBaseActions == 127);
static_assert(std::size(kDeveloperActionNames) == 43 && numStarBaseDeveloperActions == 43);
static_assert(std::size(kEditorActionNames) == 6 && numStarBaseEditorActions == 6);
static_assert(numTutorialAttackActions == 1 && numAttackActions == 10 && aaBuildingHit == 5);
static_assert(numMiscellaneousActions == 4);

// One past the last mode that init accepts, so it can stand for "not started" without clashing
// with a real mode.
constexpr int kNoMode = profile::numModes;

// A table, the mode it queues in, and what a call outside that mode reports and answers.
struct TableInfo {
    const char* const* names;
    int count;
    const char* indexFailure;
    int mode;
    const char* modeFailure; // null: another mode is not reported
    bool otherModeResult;
};
// Rows are indexed by ActionTable, so their order must follow that enum; a swapped row would check
// and name actions by the wrong table.
constexpr TableInfo kTables[numActionTables] = {
    {kStarBaseActionNames, numStarBaseActions, "action < numStarBaseActions", profile::modeOwn, nullptr,
     true},
    {kDeveloperActionNames, numStarBaseDeveloperActions, "action < numStarBaseDeveloperActions",
     profile::modeDeveloper, "gMode == StarBase::modeDeveloper", true},
    {kEditorActionNames, numStarBaseEditorActions, "action < numStarBaseEditorActions", profile::modeEditor,
     "gMode == StarBase::modeEditor", true},
    {kTutorialAttackActionNames, numTutorialAttackActions, "action < numTutorialAttackActions",
     profile::modeAttack, nullptr, true},
    {kAttackActionNames, numAttackActions, "action < numAttackActions && action != aaBuildingHit",
     profile::modeAttack, nullptr, true},
    {kMiscellaneousActionNames, numMiscellaneousActions, "action < numMiscellaneousActions", profile::modeOwn,
     nullptr, false},
};

// Both times are in seconds and are the fallbacks for values read from the config.
constexpr int kMaxNoActionTimeDefault = 600;
constexpr int kSendOnlineStatusTimeDefault = 60;
// Error code of the response that updateOnline makes itself when the player has been idle too
// long.
constexpr int kNoProtocolError = 667;

int gMode = kNoMode;
bool gOnlineInAttack = false;
SimpleString<256> gRequestAction;
// Every action request in flight, oldest first: a forced send adds one beside the others.
std::vector<GSProtocol::Request*> gInFlight;
// Serialised actions waiting for a request. They are cleared only after a send has obtained a
// handle.
gs_protocol::KeyValues gPending;
StarBaseUserAction gMessage;
// A separate message is needed because the flush runs inside queueArgs while gMessage already
// holds the outer action.
StarBaseUserAction gFlushMessage; // the star-port run queued ahead of the action being built
std::string gBytes;
ActionCounter gCounter;
// In seconds, although init and getSendDelay deal in milliseconds.
float gSendDelay = 0.0f;
float gSendAccumulator = 0.0f;
int64_t gNextOnlineTime = 0;
float gNoActionCountdown = 0.0f;
// Drops even forced actions, while gDisabled lets forced ones through. Callers of addAction get
// true in both cases, so a true answer does not prove that the action was queued.
bool gStopped = false;
bool gDisabled = false;
bool gAttackEnded = false; // the attack's log closed: no further attack action
bool gRegistered = false;
bool gSendInstalled = false;
bool gOnlineInstalled = false;
struct Proxy {
    RequestProxy make = nullptr;
    RequestProxyHolds holds = nullptr;
    RequestProxyCancel cancel = nullptr;
};
seams::Slot<Proxy> gProxy({"gameAPI::protocol::setRequestProxy", seams::kNone, seams::kStart,
                           "the offline mode fills it only while it plays the base offline"},
                          [](const Proxy& proxy) { return proxy.make != nullptr; });
constexpr uint64_t kProxySerial = UINT64_MAX; // the proxy's handles are never given out again

bool proxyHolds(const GSProtocol::Request* request) {
    return request && gProxy->holds && gProxy->holds(request);
}

// Merges successive additions of one unit type at one star port into a single action: counts 1, 2
// and 1 become one action with value 4. A fresh run is invalid, and so is one whose counts cancel
// out, such as 2 and then -2, so neither is sent.
struct StarPortRun {
    int unitType = units::numUnitTypes;
    int count = 0;
    uint32_t uid = 0;
    int time = 0;
    bool valid() const { return unitType < units::numUnitTypes && uid != 0 && count != 0; }
};
StarPortRun gStarPortRun;

// One entry per building, in the order of first hits, with sums since the last flush. The index
// map must be cleared together with it, or its positions would point at entries that are gone.
std::vector<BuildingHitInfo> gBuildingHits;
std::unordered_map<uint32_t, size_t> gBuildingHitIndex; // uid -> entry of gBuildingHits

int configValue(const char* path, int fallback) {
    return configInt(config::get(0).getElementByPath(path), fallback);
}

int64_t serverNow() {
    return GSProtocol::getServerTimeCurrent();
}

// Appends the built message under the number it carries; the counter moves on.
void appendBuilt(StarBaseUserAction& message) {
    // The number is used up even when serialising fails; the entry is then added empty.
    gCounter.take();
    if (!message.SerializeToString(&gBytes)) {
        KIV_LOG_ERROR("Action '%s' could not be serialised\n", message.name().c_str());
        gBytes.clear();
    }
    gPending.addData("action", gBytes.data(), int(gBytes.size()));
    message.Clear();
}

void flushStarPortProduction();

// Builds and queues one action from its arguments unless the protocol is stopped or, for a
// non-forced action, disabled. False only when an argument was refused.
bool queueArgs(StarBaseUserAction& message, const char* name, std::span<const ActionParam> args, int time,
               bool flushStarPort, bool resetCountdown, bool force) {
    // Dropped actions answer true, since nothing is wrong with their arguments.
    if (gStopped) return true;
    if (!gDisabled || force) {
        // Building comes before the flush and only peeks at the counter, so a refused argument
        // leaves both the number and the star-port run untouched.
        if (!buildAction(&message, name ? name : "", actionTime(time, serverNow()), gCounter.peek(), args))
            return false;
        // The run happened earlier, so it must carry the lower number. With the counter at 12,
        // this action is built as 12, the run is then queued as 12, and this action is renumbered
        // 13.
        if (flushStarPort && gMode == profile::modeOwn && gStarPortRun.valid()) {
            flushStarPortProduction();
            message.set_uid(gCounter.peek());
        }
        appendBuilt(message);
    }
    // Runs even when a disabled protocol has just dropped the action: the call still counts as
    // activity.
    if (resetCountdown)
        gNoActionCountdown = float(configValue("game.max_no_action_time", kMaxNoActionTimeDefault));
    return true;
}

void flushStarPortProduction() {
    if (!gStarPortRun.valid()) return;
    if (gMode == profile::modeOwn) {
        const ActionParam args[] = {ActionParam::ofInt("objUID", int32_t(gStarPortRun.uid)),
                                    ActionParam::ofInt("type", units::typeToProto(gStarPortRun.unitType)),
                                    ActionParam::ofInt("value", gStarPortRun.count)};
        // Passing false for flushStarPort stops queueArgs from coming back here, because the run
        // is still valid at this point. The time is that of the run's first unit, not of the
        // flush.
        queueArgs(gFlushMessage, kStarBaseActionNames[sbaStarPortProductionAddUnit], args, gStarPortRun.time,
                  false, true, false);
    }
    // The run is forgotten in other modes too, without being queued.
    gStarPortRun = StarPortRun();
}

void flushBuildingHits() {
    for (const BuildingHitInfo& hit : gBuildingHits) {
        const ActionParam args[] = {ActionParam::ofInt("buildingUID", int32_t(hit.buildingUID)),
                                    ActionParam::ofDouble("damage", hit.damage),
                                    ActionParam::ofDouble("titan_grab_count", hit.titan),
                                    ActionParam::ofDouble("energy_grab_count", hit.energy)};
        queueArgs(gMessage, kAttackActionNames[aaBuildingHit], args, 0, false, true, false);
    }
    gBuildingHits.clear();
    gBuildingHitIndex.clear();
}

// A normal send waits while any action request is in flight; a forced one goes out beside it. The
// merged hits or units are flushed before the empty check, as otherwise they could be left behind
// when nothing else is pending.
void send(bool force) {
    if (gMode == kNoMode) return;
    GSProtocol::Queue* queue = profile::getGameAPIQueue();
    if (!KIV_REPORT_MSG(GSProtocol::hasQueue(queue), "GSProtocol::hasQueue(gameAPIQueue)")) return;
    if (!gInFlight.empty() && !force) return;
    if (gMode == profile::modeAttack)
        flushBuildingHits();
    else if (gMode == profile::modeOwn)
        flushStarPortProduction();
    if (gPending.isEmpty()) return;
    // Must be the direct form: makeRequest sends the pending actions first and would call back
    // into this function.
    GSProtocol::Request* request = makeRequestDirect(gRequestAction.c_str(), &gPending, queue);
    // Without a handle the actions stay pending for the next send.
    if (!KIV_REPORT_MSG(request, "gCurrentAction != 0")) return;
    gInFlight.push_back(request);
    gPending.clear();
}

// Time also builds up while a request is in flight, and each send takes off just one interval.
// With a delay of 5 and 12 seconds gathered, 7 remain after the first send, so the next one is due
// as soon as the request finishes.
void updateSend(float dt) {
    gSendAccumulator += dt;
    if (!gInFlight.empty()) return;
    if (gSendAccumulator >= gSendDelay) {
        gSendAccumulator -= gSendDelay;
        send(false);
    }
}

void updateOnline(float dt) {
    const StarBase* base = profile::getStarBase();
    if (!base || gStopped) return;
    const int64_t now = kiv_time::getSecondsSince1970();
    if (now >= gNextOnlineTime) {
        // Forced, so the status goes out even while actions are disabled, and it does not itself
        // reset the idle countdown.
        addAction("is_online", nullptr, 0, 0, true, false, true);
        // Counted from now rather than from the missed moment, so a long pause yields one status
        // and not a backlog.
        gNextOnlineTime = now + configValue("game.send_online_status_time", kSendOnlineStatusTimeDefault);
    }
    // The idle limit applies to a started base in own or editor mode; during an attack this
    // handler just reports the status.
    if (base->isStarted() &&
        (base->getMode() == profile::modeOwn || base->getMode() == profile::modeEditor)) {
        gNoActionCountdown -= dt;
        if (gNoActionCountdown <= 0.0f) {
            // Set before the event, and it makes later updates return early, so the idle error is
            // sent once until init clears it.
            gStopped = true;
            GSProtocol::Response response(nullptr, nullptr, "", -1, nullptr);
            response.errorCode = kNoProtocolError;
            event::send(EVENT_GAME_SERVER_ERROR, &response);
        }
    }
}

void onEvent(uint8_t, void* data) {
    const auto* response = static_cast<const GSProtocol::Response*>(data);
    if (!response) return;
    // The event also reports requests made elsewhere, and those are passed over. So are action
    // requests that reset has already forgotten.
    const auto it = std::find(gInFlight.begin(), gInFlight.end(), response->request);
    if (it == gInFlight.end()) return;
    // Removed before the error is sent, so handlers already see this request as finished. Its
    // actions are not queued again after a failure.
    gInFlight.erase(it);
    if (response->status != sCompleted && response->status != sCancelled) {
        event::send(EVENT_GAME_SERVER_ERROR, data);
        KIV_LOG_INFO("Action request (%ld) failed: %s (%s)!\n",
                     long(reinterpret_cast<intptr_t>(response->request)), response->errorName,
                     response->errorMessage);
    }
}

// Checks a table call and queues it in the table's mode.
bool tableAction(ActionTable table, int action, const Param* params, int count, bool arrayForm) {
    const TableInfo& info = kTables[table];
    // A building hit is refused here because hits must go through addBuildingDamage, which merges
    // them per building.
    const bool inTable =
        action >= 0 && action < info.count && !(table == atAttack && action == aaBuildingHit);
    if (!KIV_REPORT_MSG(inTable, info.indexFailure)) return false;
    // The index is checked first, so a bad number is reported in any mode. A wrong mode then gives
    // the table's own answer: false for miscellaneous actions, true for the others.
    if (gMode != info.mode) {
        if (info.modeFailure) KIV_REPORT_MSG(false, info.modeFailure);
        return info.otherModeResult;
    }
    // The array form lifts the limit on the number of parameters, but a negative count or a null
    // array with a count is still refused.
    const int maxCount = arrayForm ? INT32_MAX : kMaxActionParams;
    if (!KIV_REPORT_MSG(count >= 0 && count <= maxCount && (params || count == 0),
                        "count >= 0 && count <= 6"))
        return false;
    return addAction(info.names[action], params, count, 0, true, true, false);
}

// The flags record which handlers were really added, so calling this twice, or before init,
// removes nothing extra.
void removeUpdates() {
    if (gSendInstalled) vary::removeVaryHandler(&updateSend);
    if (gOnlineInstalled) vary::removeVaryHandler(&updateOnline);
    gSendInstalled = false;
    gOnlineInstalled = false;
}

} // namespace

const char* getActionName(ActionTable table, int action) {
    if (table < 0 || table >= numActionTables || action < 0 || action >= kTables[table].count) return "";
    return kTables[table].names[action];
}

void startup() {
    gInFlight.clear();
    gCounter.start(0);
    gStarPortRun = StarPortRun();
    if (!gRegistered) event::registerCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
    gRegistered = true;
}

void shutdown() {
    // Runs while the callback is still registered, and sends the last actions if a mode is active.
    reset();
    gInFlight.clear();
    if (gRegistered) event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
    gRegistered = false;
}

void init(int mode, bool onlineInAttack, const char* actionsUrl, int sendDelayMs,
          uint32_t firstActionNumber) {
    // A refused call returns before anything changes, so the previous mode keeps running.
    if (!KIV_REPORT_MSG(mode >= 0 && mode < profile::numModes && actionsUrl,
                        "mode < StarBase::numModes && actionsUrl"))
        return;
    // Lets init follow init without a reset between them; the old handlers would otherwise stay
    // installed beside the new ones.
    removeUpdates();
    gMode = mode;
    gOnlineInAttack = onlineInAttack;
    gSendDelay = 0.001f * float(std::max(sendDelayMs, 0)); // a negative interval counts as 0
    gRequestAction.assignTruncated(actionsUrl);
    gNextOnlineTime = kiv_time::getSecondsSince1970() +
                      configValue("game.send_online_status_time", kSendOnlineStatusTimeDefault);
    gNoActionCountdown = float(configValue("game.max_no_action_time", kMaxNoActionTimeDefault));
    gStopped = false;
    gDisabled = false;
    gAttackEnded = false;
    gCounter.start(firstActionNumber);
    gStarPortRun = StarPortRun();
    // needsOnlineStatus reads gMode and gOnlineInAttack, so both must be set above.
    if (needsOnlineStatus()) gOnlineInstalled = vary::addVaryHandler(&updateOnline, profile::kRootVaryQueue);
    // Developer mode has no periodic send, and reset skips the final one for it as well.
    if (mode != profile::modeDeveloper)
        gSendInstalled = vary::addVaryHandler(&updateSend, profile::kGameAPIVaryQueue);
}

void reset() {
    if (gMode == kNoMode) return;
    // Must come before gMode is cleared, since send does nothing without a mode and picks what to
    // flush by it.
    if (gMode != profile::modeDeveloper) send(true);
    removeUpdates();
    // The last request may still be under way; with the list empty, its later result is ignored.
    gInFlight.clear();
    gMode = kNoMode;
    gOnlineInAttack = false;
    gRequestAction = "";
    gPending.clear();
    gBuildingHits.clear();
    gBuildingHitIndex.clear();
    gAttackEnded = false;
}

bool isStarted() {
    return gMode != kNoMode;
}
int getMode() {
    return gMode;
}
bool needsOnlineStatus() {
    return gMode == profile::modeOwn || gMode == profile::modeEditor ||
           (gMode == profile::modeAttack && gOnlineInAttack);
}

// The address is read at send time, so actions already pending go to the new one. Setting the same
// address again is reported and changes nothing.
void setActionsUrl(const char* newActionUrl) {
    if (!KIV_REPORT(newActionUrl)) return;
    if (!KIV_REPORT(gRequestAction != newActionUrl)) return;
    gRequestAction.assignTruncated(newActionUrl);
}
const char* getActionsUrl() {
    return gRequestAction.c_str();
}

bool isAttackReport(const char* actionName) {
    if (gMode != profile::modeAttack || !actionName) return false;
    // The attack table's names but the two a script's army sends itself, and the log's chunks.
    static constexpr int kOwn[] = {aaUnitSpawn,       aaMercSpawn,      aaTechnologySpawn,
                                   aaBuildingHit,     aaAttackProgress, aaAdditionalUnitsSpawn,
                                   aaHeroClonesSpawn, aaHeroDamage};
    for (int action : kOwn)
        if (std::strcmp(actionName, kAttackActionNames[action]) == 0) return true;
    // The log's chunks are queued under this name by sendAttackLogData and have no entry in the
    // attack table.
    return std::strcmp(actionName, "attack_log") == 0;
}

namespace {

// A request path as the server reads it: no leading or repeated slashes, no "." segments, no
// query or fragment.
std::string normalPath(std::string_view path) {
    // For example, "//v1/./game//apply_actions?x=1" becomes "v1/game/apply_actions".
    std::string out;
    size_t at = 0;
    while (at < path.size() && path[at] != '?' && path[at] != '#') {
        size_t end = at;
        while (end < path.size() && path[end] != '/' && path[end] != '?' && path[end] != '#')
            ++end;
        const std::string_view segment = path.substr(at, end - at);
        if (!segment.empty() && segment != ".") {
            if (!out.empty()) out += '/';
            out.append(segment);
        }
        // At a query, a fragment or the end of the path, the position stays put and the loop
        // condition ends the scan.
        at = end < path.size() && path[end] == '/' ? end + 1 : end;
    }
    return out;
}

} // namespace

// Accepts the actions path itself and the "finish" path beside it. With actions at
// "battle/apply_actions", "battle/finish" matches too.
bool isAttackPath(const char* path) {
    if (gMode != profile::modeAttack || !path) return false;
    // A full address names the game server's paths past its base address, another server's none.
    std::string_view relative = path;
    if (relative.substr(0, 4) == "http") {
        const std::string_view base = GSProtocol::getBaseURL();
        if (base.empty() || relative.size() < base.size() ||
            strncasecmp(relative.data(), base.data(), base.size()) != 0)
            return false;
        relative.remove_prefix(base.size());
    }
    const std::string actions = normalPath(gRequestAction.c_str());
    const std::string asked = normalPath(relative);
    constexpr std::string_view kActions = "/apply_actions";
    if (asked == actions) return true;
    // Normal paths have no leading slash, so a bare "apply_actions" with no folder before it fails
    // this test and has no finish path.
    if (actions.size() < kActions.size() ||
        actions.compare(actions.size() - kActions.size(), kActions.size(), kActions) != 0)
        return false;
    return asked == actions.substr(0, actions.size() - kActions.size()) + "/finish";
}
// The number the next queued action will carry, not that of the last one.
uint32_t getActionNumber() {
    return gCounter.peek();
}
uint32_t getSendDelay() {
    // The float's rounding may carry the largest interval past the int range it came from.
    return uint32_t(std::min(double(gSendDelay) * 1000.0, double(INT32_MAX)));
}

bool starBaseAction(int action, const Param* params, int count) {
    return tableAction(atStarBase, action, params, count, false);
}
bool starBaseActionArray(int action, const Param* params, int count) {
    return tableAction(atStarBase, action, params, count, true);
}
bool starBaseDeveloperAction(int action, const Param* params, int count) {
    return tableAction(atDeveloper, action, params, count, false);
}
bool starBaseEditorAction(int action, const Param* params, int count) {
    return tableAction(atEditor, action, params, count, false);
}
bool attackAction(int action, const Param* params, int count) {
    // Checked ahead of the table, so outside an attack even a bad action number is answered true
    // without a report.
    if (gMode != profile::modeAttack) return true;
    if (gAttackEnded) return false;
    return tableAction(atAttack, action, params, count, false);
}
// Uses the array form, so the usual limit on parameters does not apply, and endAttackActions does
// not block it.
bool tutorialAttackAction(int action, const Param* params, int count) {
    if (gMode != profile::modeAttack) return true;
    return tableAction(atTutorialAttack, action, params, count, true);
}
bool miscAction(int action, const Param* params, int count) {
    // Answers before the table check, so other modes get false with no report.
    if (gMode != profile::modeOwn) return false;
    return tableAction(atMiscellaneous, action, params, count, false);
}

bool addAction(const char* name, const Param* params, int count, int time, bool flushStarPort,
               bool resetCountdown, bool force) {
    if (gStopped) return true;
    std::vector<ActionParam> args;
    // A negative count must not reach the cast, where it would become a huge size.
    args.reserve(size_t(std::max(count, 0)));
    // All parameters are converted before anything is queued, so one bad parameter refuses the
    // whole action and uses no number.
    for (int i = 0; i < count; ++i) {
        std::optional<ActionParam> arg = ActionParam::fromUniParam(params[i]);
        if (!arg) {
            // A parameter already marked as refused is only logged; one of an unknown type is
            // reported as well.
            if (!params[i].isRefused()) KIV_REPORT_MSG(false, "Unknown param type!");
            KIV_LOG_ERROR("Action '%s' is not queued: argument '%s' refused\n", name ? name : "",
                          params[i].getName());
            return false;
        }
        args.push_back(*arg);
    }
    return queueArgs(gMessage, name, args, time, flushStarPort, resetCountdown, force);
}

// Sums the damage per building until the next send. Hits of 10 and 5 on one building, then 3 titan
// of loot, leave as a single action with damage 15 and titan 3.
bool addBuildingDamage(uint32_t buildingUID, double damage) {
    if (gMode != profile::modeAttack) return true;
    if (gAttackEnded) return false;
    // A new building is given the current size as its index, which is the place the push below
    // fills.
    const auto [it, added] = gBuildingHitIndex.try_emplace(buildingUID, gBuildingHits.size());
    if (added) gBuildingHits.push_back({buildingUID, 0.0, 0.0, 0.0});
    gBuildingHits[it->second].damage += damage;
    return true;
}

bool addBuildingLoot(uint32_t buildingUID, double titan, double energy) {
    if (gMode != profile::modeAttack) return true;
    if (gAttackEnded) return false;
    // Loot can only join an entry that damage has made since the last flush, so damage must be
    // added first. Otherwise the call is reported and returns false.
    const auto it = gBuildingHitIndex.find(buildingUID);
    if (!KIV_REPORT_MSG(it != gBuildingHitIndex.end(), "wtf?")) return false;
    gBuildingHits[it->second].titan += titan;
    gBuildingHits[it->second].energy += energy;
    return true;
}

size_t getNumBuildingHits() {
    return gBuildingHits.size();
}

// Queues the chunk for the next send rather than sending it. It bypasses queueArgs, so stopActions
// and endAttackActions do not hold it back, the idle countdown is not reset, and a disabled
// protocol answers false.
bool sendAttackLogData(const void* data, int size) {
    if (gMode != profile::modeAttack || gDisabled) return false;
    if (!KIV_REPORT(size >= 0 && (data || size == 0))) return false;
    const ActionParam args[] = {
        ActionParam::ofData("data", std::string_view(static_cast<const char*>(data), size_t(size)))};
    if (!buildAction(&gMessage, "attack_log", actionTime(0, serverNow()), gCounter.peek(), args))
        return false;
    appendBuilt(gMessage);
    return true;
}

bool starPortAddUnit(uint32_t starPortUID, int unitType, int count) {
    if (gMode != profile::modeOwn || count == 0) return true;
    if (!KIV_REPORT_MSG(unitType >= 0 && unitType < units::numUnitTypes && starPortUID > 0,
                        "unitType < units::numUnitTypes && starPortUID > 0"))
        return false;
    // Another port or type closes the current run, which has to be queued before its fields are
    // overwritten.
    if (starPortUID != gStarPortRun.uid || unitType != gStarPortRun.unitType) {
        flushStarPortProduction();
        gStarPortRun.uid = starPortUID;
        gStarPortRun.unitType = unitType;
        gStarPortRun.count = 0;
        gStarPortRun.time = int(std::clamp<int64_t>(serverNow(), 0, INT32_MAX));
    }
    gStarPortRun.count += count;
    return true;
}

bool sendActions(bool deferred) {
    if (deferred)
        gSendAccumulator = gSendDelay;
    else
        send(true);
    return true;
}

GSProtocol::Request* makeRequest(const char* url, const gs_protocol::KeyValues* args,
                                 GSProtocol::Queue* queue) {
    // Pending actions are requested first, ahead of the request that may depend on them.
    sendActions(false);
    return makeRequestDirect(url, args, queue);
}

GSProtocol::Request* makeRequestDirect(const char* url, const gs_protocol::KeyValues* args,
                                       GSProtocol::Queue* queue) {
    // A proxy that returns null declines the request, which then goes to the server as usual. The
    // proxy sees the address and queue but not the arguments.
    if (gProxy->make)
        if (GSProtocol::Request* request = gProxy->make(url, queue)) return request;
    return GSProtocol::makeRequest(url, args, queue);
}

void setRequestProxy(RequestProxy proxy, RequestProxyHolds holds, RequestProxyCancel cancel) {
    gProxy = Proxy{proxy, holds, cancel};
}

uint64_t getRequestSerial(const GSProtocol::Request* request) {
    return proxyHolds(request) ? kProxySerial : GSProtocol::getRequestSerial(request);
}

// For a handle held by the proxy the serial is not compared, as all of them share one.
bool isRequestHeld(const GSProtocol::Request* request, uint64_t serial) {
    return proxyHolds(request) || GSProtocol::isRequestHeld(request, serial);
}

bool cancelRequest(GSProtocol::Request* request) {
    // Without a cancel function in the proxy, the call falls through to GSProtocol.
    if (proxyHolds(request) && gProxy->cancel) return gProxy->cancel(request);
    return GSProtocol::cancelRequest(request);
}
bool isActionRequestActive() {
    return !gInFlight.empty();
}
// Lasts until the next init; reset does not lift it.
void stopActions() {
    gStopped = true;
}
// Blocks new attack actions, damage and loot, but hits already merged still leave with the next
// send.
void endAttackActions() {
    gAttackEnded = true;
}
void resetNoActionTime() {
    gNoActionCountdown = float(configValue("game.max_no_action_time", kMaxNoActionTimeDefault));
}
void setActionsDisabled(bool disabled) {
    gDisabled = disabled;
}

const gs_protocol::KeyValues& getPendingActions() {
    return gPending;
}

} // namespace protocol
} // namespace gameAPI
