// The requests on the loaded base (attack start and finish, the player's name) and the
// developer's player search, with the events their answers post.
#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/gs_protocol.pb.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile_internal.h"
#include "sources/gameapi/protocol/protocol.h"

#include <cstring>

namespace gameAPI {
namespace profile {

using detail::state;

namespace {

// Indexed by StarBaseSearchParam, so the order must follow that enum: sbspFBId is 2 and sends
// "fb_id".
const char* const kSearchKeys[numStarBaseSearchParams] = {"game_center_id", "email", "fb_id", "player_name"};

// Server error codes of a refused name and the codes the scripts get for them.
const struct {
    int32_t error;
    int32_t code;
} kNameErrors[] = {{555400, 1}, {555405, 2}, {555406, 4}};
constexpr int32_t kNameSet = 0;
// The general failure, used when no entry of kNameErrors fits; that is why the table itself leaves
// out 3.
constexpr int32_t kNameFailed = 3;

// Compares the whole path, not a prefix.
bool baseUrlIs(const char* path) {
    return state().requestBaseUrl == path;
}

// Shared precondition of the attack and name requests. Their paths are built on requestBaseUrl, so
// one must be set, and a base request or search still in flight could change which base is meant.
bool canRequestOnBase() {
    return KIV_REPORT_MSG(!state().requestBaseUrl.empty() && !isStarBaseRequesting(),
                          "!gRequestBaseUrl.empty() && !isStarBaseRequesting()");
}

// The action brings its own slash: "proto_gs_api/star_base/owner" and "/set_name" give
// "proto_gs_api/star_base/owner/set_name".
GSProtocol::Request* send(const char* action, const gs_protocol::KeyValues& args) {
    SimpleString<512> path;
    path.appendFormatTruncated("%s%s", state().requestBaseUrl.c_str(), action);
    return protocol::makeRequest(path.c_str(), &args, state().gameAPIQueue);
}

// Both parts are needed: a transfer can complete and still carry an error code from the server.
bool served(const GSProtocol::Response* response) {
    return response->status == sCompleted && response->errorCode == 0;
}

} // namespace

// The request path left by the base request decides which arguments go out, so this must run while
// requestBaseUrl still belongs to the loaded base. The answer arrives later in onAttackAnswer.
bool requestAttackStart(int32_t starPortBuildId) {
    detail::State& s = state();
    StarBase* base = s.starBase;
    if (!KIV_REPORT_MSG(base && *base->getPlayerId(), "gStarBase && *gStarBase->getPlayerId()")) return false;
    if (!canRequestOnBase()) return false;
    const bool debugBase = baseUrlIs("proto_gs_api/star_base/attack_debug") ||
                           baseUrlIs("proto_gs_api/space_star_base/attack_debug");
    // On the two star-base debug paths a positive unit group takes the place of the build id:
    // group 7 with build id 3 sends 7. On any other path, or with the default group of -1, 3 is
    // sent.
    const int32_t buildId = s.attackUnitGroup > 0 && debugBase ? s.attackUnitGroup : starPortBuildId;
    gs_protocol::KeyValues args;
    if (baseUrlIs("proto_gs_api/tutorial/attack"))
        args.addString("company_mission_id", base->getPlayerId());
    else if (!s.revengeAttack && !s.warAttack)
        args.addString("player_id", base->getPlayerId());
    // A war attack names its target by the selected base instead of a player id. A revenge attack
    // on a path other than the tutorial's sends neither.
    if (s.warAttack) args.addValue("star_base_id", int32_t(base->getCorporateWars()->getSelectedBase()));
    if (s.addReinforcementSquad) args.addValue("add_reinforcment_squad", true);
    // Here the group travels under its own key, and star_port_build_id keeps the caller's value.
    if (baseUrlIs("proto_gs_api/company/attack_debug"))
        args.addValue("attack_unit_group_id", s.attackUnitGroup);
    args.addValue("star_port_build_id", buildId);
    KIV_LOG_INFO("Request for attack start with action '%s/enter'\n", s.requestBaseUrl.c_str());
    s.requestAttackHandle = send("/enter", args);
    KIV_REPORT(s.requestAttackHandle != 0);
    return s.requestAttackHandle != nullptr;
}

// Allowed only in status sFinishing, which is also how onAttackAnswer later tells this answer from
// that of a start. Null or empty texts are left out of the request.
bool requestAttackFinish(bool flagged, const char* stats, const char* savedUnits, const char* endReason,
                         int32_t battleTime) {
    detail::State& s = state();
    if (!KIV_REPORT_MSG(s.starBase && s.starBase->getAttackInfo()->getStatus() == AttackInfo::sFinishing,
                        "gStarBase && gStarBase->getAttackInfo().getStatus() == AttackInfo::sFinishing"))
        return false;
    if (!canRequestOnBase()) return false;
    KIV_LOG_INFO("Request for attack finish with action '%s/finish' (%d)\n", s.requestBaseUrl.c_str(),
                 flagged ? 1 : 0);
    gs_protocol::KeyValues args;
    if (flagged) args.addValue("suka", true);
    if (stats && *stats) args.addString("stats", stats);
    // -1 means no time is known and leaves the key out; a time of 0 is sent.
    if (battleTime != -1) args.addValue("battle_time", battleTime);
    if (savedUnits && *savedUnits) args.addString("saved_units", savedUnits);
    if (endReason && *endReason) args.addString("end_reason", endReason);
    // Start and finish share one handle, since an attack is in only one of the two phases at a
    // time.
    s.requestAttackHandle = send("/finish", args);
    KIV_REPORT(s.requestAttackHandle != 0);
    return s.requestAttackHandle != nullptr;
}

bool requestToSetupPlayerName(const char* playerName, bool setToZero) {
    detail::State& s = state();
    if (!KIV_REPORT_MSG(s.starBase && s.starBase->canChange() && playerName && *playerName,
                        "gStarBase && gStarBase->canChange() && playerName && *playerName"))
        return false;
    if (!canRequestOnBase()) return false;
    // One name at a time: the answer of the request out decides it.
    if (s.requestSetPlayerNameHandle) {
        KIV_LOG_WARNING("requestToSetupPlayerName: a name request is pending, '%s' is not sent\n",
                        playerName);
        return false;
    }
    KIV_LOG_INFO("Request for set player name '%s' with action '%s/set_name'\n", playerName,
                 s.requestBaseUrl.c_str());
    gs_protocol::KeyValues args;
    args.addString("name", playerName);
    // Sent as the text "true" or "false", unlike the attack flags, which are added as boolean
    // values.
    args.addString("set_to_zero", setToZero ? "true" : "false");
    s.requestSetPlayerNameHandle = send("/set_name", args);
    KIV_REPORT(s.requestSetPlayerNameHandle != 0);
    return s.requestSetPlayerNameHandle != nullptr;
}

// Uses a fixed path, so it works before any base was requested. While it is in flight
// isStarBaseRequesting is true, which holds back the attack and name requests.
bool searchStarBase(int type, const char* value, const char* playerName) {
    detail::State& s = state();
    if (!KIV_REPORT_MSG(!isStarBaseRequesting() && type >= 0 && type < numStarBaseSearchParams,
                        "!isStarBaseRequesting() && type < numStarBaseSearchParams"))
        return false;
    // Only a search by name reads playerName: type 3 ignores value, and types 0 to 2 ignore
    // playerName. An empty text returns false without a report.
    const char* sent = type == sbspPlayerName ? playerName : value;
    if (!sent || !*sent) return false;
    gs_protocol::KeyValues args;
    args.addString(kSearchKeys[type], sent);
    s.searchStarBaseHandle =
        protocol::makeRequest("proto_gs_api/star_base/developer/search_player_id", &args, s.gameAPIQueue);
    KIV_REPORT(s.searchStarBaseHandle != 0);
    return s.searchStarBaseHandle != nullptr;
}

namespace detail {

bool onAttackAnswer(GSProtocol::Response* response) {
    State& s = state();
    if (!s.requestAttackHandle || response->request != s.requestAttackHandle) return false;
    // Cleared before the event goes out, so a request sent by a handler keeps its new handle.
    s.requestAttackHandle = nullptr;
    // -1 stands for a failed answer or a base that is gone. It matches neither status below and
    // ends, like any unexpected status, in the server error event.
    const int status = served(response) && s.starBase ? s.starBase->getAttackInfo()->getStatus() : -1;
    if (status == AttackInfo::sGoingToBattle)
        event::send(EVENT_ATTACK_STARTED, nullptr);
    else if (status == AttackInfo::sFinishing)
        event::send(EVENT_ATTACK_FINISHED, response);
    else
        event::send(EVENT_GAME_SERVER_ERROR, response);
    return true;
}

bool onSearchAnswer(GSProtocol::Response* response) {
    State& s = state();
    if (!s.searchStarBaseHandle || response->request != s.searchStarBaseHandle) return false;
    s.searchStarBaseHandle = nullptr;
    // The structure lives on this stack frame, so a handler must copy what it needs and not keep
    // the address. An answer without a player_id is posted with an empty string.
    StarBaseFound found = {response->info.getElement("player_id").getString(""),
                           response->info.getElement("player_online").getBool(false)};
    event::send(EVENT_STAR_BASE_FOUND, &found);
    return true;
}

bool onSetNameAnswer(GSProtocol::Response* response) {
    State& s = state();
    if (!s.requestSetPlayerNameHandle || response->request != s.requestSetPlayerNameHandle) return false;
    s.requestSetPlayerNameHandle = nullptr;
    // Starts as a failure, so each path below only has to write what differs.
    PlayerNameResult result = {kNameFailed, ""};
    if (served(response)) {
        result.name = response->info.getElement("player_name").getString("");
        result.code = kNameSet;
        // A served answer without a name counts as a failure, so code 0 always comes with a name
        // that is not empty.
        if (!KIV_REPORT_MSG(result.name && *result.name, "!\"wtf?\"")) {
            result.code = kNameFailed;
            result.name = "";
        }
    } else {
        // Error 555405 gives the scripts code 2; an error missing from the table leaves
        // kNameFailed.
        for (const auto& error : kNameErrors)
            if (error.error == response->errorCode) result.code = error.code;
    }
    event::send(EVENT_PLAYER_NAME_RESULT, &result);
    return true;
}

} // namespace detail

} // namespace profile
} // namespace gameAPI
