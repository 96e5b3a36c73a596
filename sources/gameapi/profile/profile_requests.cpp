// The star-base requests of every mode and their answer: the configs the profile carries, the new
// base, the protocol started for its mode.
#include "native/common/account_new.h"
#include "native/common/config.h"
#include "native/common/notification.h"
#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/network/analytics/game_analytics.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/network/protocol/answer_door.h"
#include "native/tools/tools.h"
#include "proto/gs_protocol.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile_internal.h"
#include "sources/gameapi/protocol/protocol.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace gameAPI {
namespace profile {

using detail::gGameHooks;
using detail::gProfileLoaded;
using detail::gRestartGame;
using detail::state;

namespace {

constexpr int32_t kNotFound = 404;
constexpr int kPurchasesConfig = 3; // never replaced from a profile
const char kNoPermission[] = "You have not permission for this action!";

// One message instance serves each answer: onStarBaseAnswer parses into it, builds the base from
// it, and swaps it with an empty one before announcing the result. Code that needs the profile's
// data has to read it before that swap.
game_logic::profile_data::ProfileData& profileData() {
    static game_logic::profile_data::ProfileData instance;
    return instance;
}

bool hasText(const char* text) {
    return text && *text;
}

// The key is added only when the mark applies; callers leave it out otherwise, so an unset mark is
// absent from the request rather than sent as false.
void addFlag(gs_protocol::KeyValues& args, const char* key) {
    args.addValue(key, true);
}

// Sends its step once per flag: the caller's flag is taken by reference and set here, so a later
// request or answer passing the same flag sends nothing.
void trackStart(bool& tracked, const char* label, const char* value) {
    if (tracked) return;
    tracked = true;
    platform::trackEvent("start_game", "orl_start", label, value);
}

// Query session of the current base's attack, "" when there is none.
const char* querySession() {
    // The text comes from the current base's attack info, so callers must put it into their
    // arguments before requestStarBaseImpl releases that base. They also test its first character
    // directly, which is why the no-session case gives an empty string and not null.
    StarBase* base = state().starBase;
    if (!base || !base->getAttackInfo()->isValid()) return "";
    return base->getAttackInfo()->getQuerySession();
}

void onRefusalClosed() {
    if (gRestartGame) gRestartGame();
}

// Returns false so that a caller can refuse and leave in one statement. The restart does not
// happen here but in onRefusalClosed, once the player closes the box.
bool refuseDeveloper() {
    platform::showMessageBox("error", kNoPermission, &onRefusalClosed);
    return false;
}

// One carried config: looked up, its digest checked, parsed and handed to the registry.
void loadProfileConfig(const game_logic::profile_data::Config& entry) {
    const int index = config::getIndexByName(entry.name().c_str());
    if (index < 0 || index == kPurchasesConfig) return;
    const std::string& data = entry.data();
    // An entry without a digest is taken unchecked. Otherwise the 32 hex digits are compared
    // without regard to case, so "AB12..." from the server matches "ab12..." computed here; a
    // mismatch skips this one config and the loop in onStarBaseAnswer goes on with the next.
    if (!entry.md5().empty()) {
        SimpleString<33> digest;
        tools::getMD5Hex(data.data(), int32_t(data.size()), digest);
        if (strcasecmp(digest.c_str(), entry.md5().c_str()) != 0) {
            KIV_LOG_ERROR("Config '%s' skipped: its data does not match its digest\n", entry.name().c_str());
            return;
        }
    }
    plist::Element* document = plist::load(data.data(), uint32_t(data.size()), plist::Kept::configs);
    if (!KIV_REPORT_MSG(document, "e")) {
        SimpleString<256> context;
        context.appendFormatTruncated("dataSize='%d', cfgName='%s'", int(data.size()), entry.name().c_str());
        game_analytics::trackException("plist_load", context.c_str(), false);
        return;
    }
    // The parsed document changes hands here: when the registry refuses it, it is still ours and
    // must be released; after a success this function must not touch it again.
    if (!config::setReceived(index, document, data.data(), uint32_t(data.size()), entry.md5().c_str())) {
        KIV_REPORT_MSG(false, "!\"Something went wrong...\"");
        plist::Element::release(document);
    }
}

void takeSavedProfile(const game_logic::profile_data::ProfileData& profile) {
    const auto& records = profile.key_value_storage().values();
    SimpleString<33> digest;
    // Two passes, because the digest record may stand after the profile record in the list, and
    // the hook needs both at once. In each pass the first record with the key wins; with no digest
    // record the hook gets an empty digest.
    for (const auto& record : records)
        if (record.key() == "profileServerMD5") {
            digest.assignTruncated(record.value().c_str());
            break;
        }
    for (const auto& record : records)
        if (record.key() == "profileServer") {
            if (gGameHooks->setProfile)
                gGameHooks->setProfile(record.value().data(), uint32_t(record.value().size()),
                                       digest.c_str());
            break;
        }
}

} // namespace

namespace detail {

// Needs a current base and the requestBaseUrl of the request that brought it, so both callers set
// the base first. For a base requested from "proto_gs_api/star_base/owner", actions go to
// "proto_gs_api/star_base/owner/apply_actions".
void startProtocol(int32_t sendActionsInterval, uint32_t nextActionNumber) {
    State& s = state();
    SimpleString<512> actionUrl;
    actionUrl.appendFormatTruncated("%s/apply_actions", s.requestBaseUrl.c_str());
    const bool attackActions = !s.starBase->getAttackInfo()->getTimerEnabled();
    protocol::init(s.starBase->getMode(), attackActions, actionUrl.c_str(), sendActionsInterval,
                   nextActionNumber);
}

// Returns false for a response that is not the pending base request, leaving it to other handlers,
// and true once it has dealt with its own, even a failed one. The order matters: configs, base,
// protocol, then the pending state is cleared, and only then is the outcome announced.
bool onStarBaseAnswer(GSProtocol::Response* response) {
    State& s = state();
    if (!s.requestStarBaseHandle || response->request != s.requestStarBaseHandle) return false;
    game_logic::profile_data::ProfileData& profile = profileData();
    if (response->data && response->dataSize > 0 &&
        answer_door::parse(profile, response->data, response->dataSize)) {
        // The carried configs reach the registry before the base is built, so the base's
        // construction and the hooks after it run with the new configs in place.
        for (const auto& entry : profile.configs())
            loadProfileConfig(entry);
        setCurrentStarBase(new StarBase(&profile));
        const bool own = s.starBase->getMode() == StarBase::modeOwn;
        if (own) {
            // Only an own base updates the account flag and hands over the saved profile.
            // gProfileLoaded comes after both, and is skipped while the tutorial is active.
            GSProtocol::setAccountProfileFlag(profile.client_account_flag());
            takeSavedProfile(profile);
            if (!s.starBase->getTutorial()->isActive() && gProfileLoaded) gProfileLoaded(profile);
        }
        // An attack numbers its actions from 0; in other modes the numbering continues from the
        // number the profile carries.
        const uint32_t next =
            s.starBase->getMode() == StarBase::modeAttack ? 0 : profile.star_base().next_action_number();
        // The interval arrives unsigned and is capped before the cast: 3000000000 becomes
        // 2147483647 instead of a negative number.
        startProtocol(int32_t(std::min<uint32_t>(profile.send_actions_interval(), INT32_MAX)), next);
        // Cleared only once an answer has been parsed, so an own-base request repeated after a
        // failure still sends the source account id.
        s.sourceAccountId.clear();
    }
    // A completed transfer is not enough: if its data did not parse, no base was built above, and
    // the answer counts as a failure.
    const bool success = response->status == sCompleted && s.starBase;
    if (!s.ownerEnterFinishTracked) {
        SimpleString<512> stats;
        tools::formatNetworkStats(stats, success, response->stats, response->resultCode);
        trackStart(s.ownerEnterFinishTracked, "request_to_owner_enter_finish", stats.c_str());
    }
    // Only the answer to the search that carried a query session is retried as a plain search.
    const bool retry = response->request == s.retrySearchHandle;
    // Both handles are cleared before the branches below, since the retry stores a new request
    // handle; clearing afterwards would lose it and its answer would go unrecognised.
    s.retrySearchHandle = nullptr;
    s.requestStarBaseHandle = nullptr;
    // Freed, not cleared: a cleared message keeps its lists' entries for reuse, which would hold
    // the largest answer's records for the rest of the session.
    game_logic::profile_data::ProfileData().Swap(&profile);
    if (success) {
        announceReady();
    } else if (response->errorCode == kNotFound && retry) {
        // The retry names no player and the old base was released when the search was sent, so it
        // goes out without a query session. It therefore sets no retry handle, and a second 404
        // ends in the error event instead of a loop.
        requestStarBaseForAttack("", false, false, false);
    } else {
        event::send(EVENT_GAME_SERVER_ERROR, response);
    }
    return true;
}

} // namespace detail

// The common path of the base requests here. It returns true only when a request went out, and
// callers set their own marks after that. The checks come before the release, so a request refused
// by them leaves the current base and the running request as they were.
bool requestStarBaseImpl(const char* baseUrl, const char* action, gs_protocol::KeyValues* args) {
    detail::State& s = state();
    // Callers with no arguments pass null; this local set gives the one-time marks below a place
    // to go.
    gs_protocol::KeyValues none;
    if (!args) args = &none;
    if (s.afterVideoAd) {
        addFlag(*args, "after_video_ad");
        args->addString("match_type", s.matchType.c_str());
        s.afterVideoAd = false;
        s.matchType.clear();
    }
    if (s.premium) {
        addFlag(*args, "is_premium");
        s.premium = false;
    }
    if (!KIV_REPORT_MSG(hasText(baseUrl) && hasText(action), "baseUrl && *baseUrl && action && *action"))
        return false;
    KIV_LOG_INFO("Request star base with action '%s/%s'\n", baseUrl, action);
    if (!KIV_REPORT(!isStarBaseRequesting())) return false;
    // A handler of the release event asks for a base while the last one goes: refused.
    if (!KIV_REPORT_MSG(!isReleasingStarBase(), "star base requested while the last one is released"))
        return false;
    releaseStarBase();
    // A base kept for a restart serves only the own-base request that follows it.
    if (s.keptStarBase) dropKeptStarBase();
    config::processDownloaded(config::kAllConfigs);
    // Kept until the answer arrives, when startProtocol builds the action address from it.
    s.requestBaseUrl.assignTruncated(baseUrl);
    // Reset for each new request, so a caller that wants a retry must store the handle after this
    // function returns.
    s.retrySearchHandle = nullptr;
    // Only the attack search that asks for the reinforcement squad sets it again.
    s.addReinforcementSquad = false;
    SimpleString<512> path;
    path.appendFormatTruncated("%s/%s", baseUrl, action);
    s.requestStarBaseHandle = protocol::makeRequest(path.c_str(), args, s.gameAPIQueue);
    KIV_REPORT(s.requestStarBaseHandle != 0);
    return s.requestStarBaseHandle != nullptr;
}

// Two ways to the same result: a base kept for a restart becomes current at once, with no request,
// and its protocol resumes with the interval and action number saved beside it; otherwise the base
// is requested from the path of its kind.
bool requestOwnStarBase(int kind) {
    detail::State& s = state();
    trackStart(s.ownerEnterTracked, "request_to_owner_enter", "");
    if (s.keptStarBase) {
        if (!KIV_REPORT(!isStarBaseRequesting())) return false;
        // The kept base may already be the current one; releasing it then would destroy the very
        // base about to be restored.
        if (s.starBase && s.starBase != s.keptStarBase) releaseStarBase();
        detail::setCurrentStarBase(s.keptStarBase);
        // The pointer has moved to the current base. Left set, it would make the next
        // requestStarBaseImpl drop a base already handed on.
        s.keptStarBase = nullptr;
        detail::startProtocol(s.keptSendActionsInterval, uint32_t(s.keptNextActionNumber));
        detail::announceReady();
        return true;
    }
    // Set on each request that goes to the network, so the directory of an event request does not
    // carry over to a later ordinary one.
    config::setCacheDir(kind == btEvent ? "event" : "");
    gs_protocol::KeyValues args;
    gs_protocol::KeyValues configs;
    for (int i = 0; i < config::kNumConfigs; ++i) {
        // The engine configs travel with the start-up update check, not with the profile.
        if (config::isUpdatable(i) || !config::getName(i)) continue;
        configs.addString(config::getName(i), config::getMD5(i));
    }
    args.addMessage("configs", configs);
    if (!s.sourceAccountId.empty()) args.addString("source_account_id", s.sourceAccountId.c_str());
    if (kind != btEditor) {
        // The pending push id is read before the queue is emptied. An editor request sends no id
        // and leaves the notifications queued.
        const char* pushId = notification::getPendingPushId();
        if (pushId) args.addString("push_id", pushId);
        while (notification::getNumNotifications() > 0)
            notification::popNotification();
    }
    const char* path = kind == btEditor  ? "proto_gs_api/star_base/editor"
                       : kind == btEvent ? "proto_gs_api/star_base/event_owner"
                                         : "proto_gs_api/star_base/owner";
    return requestStarBaseImpl(path, "enter", &args);
}

bool requestGuestStarBase(const char* playerId) {
    if (!KIV_REPORT(playerId && *playerId)) return false;
    gs_protocol::KeyValues args;
    args.addString("player_id", playerId);
    return requestStarBaseImpl("proto_gs_api/star_base/guest", "enter", &args);
}

bool requestMission(int, const char* missionName) {
    if (!KIV_REPORT(missionName && *missionName)) return false;
    gs_protocol::KeyValues args;
    // The mission's name travels under the player id key, as in devRequestMission.
    args.addString("player_id", missionName);
    return requestStarBaseImpl("proto_gs_api/company/attack", "preview", &args);
}

// A named player gives "preview" with that id. With no name, a valid attack's query session gives
// "search" carrying the session, and without one a plain "search". Thus a player id takes
// precedence, and the session is then not sent.
bool requestStarBaseForAttack(const char* playerId, bool afterDownloadContent, bool addReinforcementSquad,
                              bool event) {
    detail::State& s = state();
    gs_protocol::KeyValues args;
    const char* action = "search";
    bool withSession = false;
    if (hasText(playerId)) {
        action = "preview";
        args.addString("player_id", playerId);
    } else if (*querySession()) {
        args.addString("query_session", querySession());
        withSession = true;
    }
    if (addReinforcementSquad) addFlag(args, "add_reinforcment_squad");
    if (afterDownloadContent) addFlag(args, "after_download_content");
    const bool sent = requestStarBaseImpl(
        event ? "proto_gs_api/star_base/event_attack" : "proto_gs_api/star_base/attack", action, &args);
    // A refused request leaves the running one's flag alone.
    if (sent) s.addReinforcementSquad = addReinforcementSquad;
    // Marks this very request as the one whose 404 onStarBaseAnswer answers with a plain search.
    // It has to follow the send, which clears the earlier mark.
    if (sent && withSession) s.retrySearchHandle = s.requestStarBaseHandle;
    return sent;
}

bool requestStarBaseForPVPAttack(bool tournament) {
    return requestStarBaseImpl(tournament ? "proto_gs_api/pvp_duel_tournament_attack"
                                          : "proto_gs_api/pvp_duel_attack",
                               "preview", nullptr);
}

bool requestStarBaseForPVPReplay(bool tournament, const char* matchId) {
    if (!KIV_REPORT(matchId && *matchId)) return false;
    gs_protocol::KeyValues args;
    args.addString("match_id", matchId);
    return requestStarBaseImpl(tournament ? "proto_gs_api/pvp_duel_tournament_attack"
                                          : "proto_gs_api/pvp_duel_attack",
                               "replay", &args);
}

bool requestStarBaseForReplay(const char* matchId, bool event) {
    if (!KIV_REPORT(matchId && *matchId)) return false;
    gs_protocol::KeyValues args;
    args.addString("match_id", matchId);
    return requestStarBaseImpl(
        event ? "proto_gs_api/star_base/event_attack" : "proto_gs_api/star_base/attack", "replay", &args);
}

bool requestStarBaseForRevenge(int starPortUID) {
    if (!KIV_REPORT(starPortUID > 0)) return false;
    const bool sent = requestStarBaseImpl("proto_gs_api/star_base/revenge", "preview", nullptr);
    // Set only after the request went out, so a refused revenge does not mark the base of a
    // request still running.
    if (sent) state().revengeAttack = true;
    return sent;
}

bool requestStarBaseForTutorialAttack(const char* companyMissionId) {
    gs_protocol::KeyValues args;
    args.addString("company_mission_id", companyMissionId ? companyMissionId : "");
    return requestStarBaseImpl("proto_gs_api/tutorial/attack", "preview", &args);
}

bool requestStarBaseForWarAttack(int32_t starBaseId, int32_t starPortBuildId) {
    gs_protocol::KeyValues args;
    args.addValue("star_port_build_id", starPortBuildId);
    // A negative id means no particular base and is left out; 0 is a real value and is sent.
    if (starBaseId >= 0) args.addValue("star_base_id", starBaseId);
    const bool sent = requestStarBaseImpl("proto_gs_api/corporation_war_v2_attack", "preview", &args);
    // Only the request that went out makes the coming base a war target: a refused one leaves the
    // running request's base an ordinary one.
    if (sent) {
        state().warAttack = true;
        CorporateWars::setCorpWarAttack(true);
    }
    return sent;
}

bool devRequestMission(const char* playerId, bool space) {
    if (!KIV_REPORT(playerId && *playerId) || !KIV_REPORT_MSG(state().starBase, "gStarBase")) return false;
    gs_protocol::KeyValues args;
    args.addString("player_id", playerId);
    return requestStarBaseImpl(
        space ? "proto_gs_api/space_company/developer" : "proto_gs_api/company/developer", "enter", &args);
}

bool devRequestStarBase(const char* playerId, bool event, bool space) {
    StarBase* base = state().starBase;
    if (!KIV_REPORT_MSG(base, "gStarBase")) return false;
    gs_protocol::KeyValues args;
    if (base->isItMyBase()) {
        if (!base->canManageOwnStarBase()) return refuseDeveloper();
        // Naming one's own id needs only the first right; a different id also needs the right to
        // manage other bases.
        if (hasText(playerId) && std::strcmp(playerId, base->getPlayerId()) != 0 &&
            !base->canManageOtherStarBase())
            return refuseDeveloper();
        if (hasText(playerId)) args.addString("player_id", playerId);
    }
    const char* path = event   ? "proto_gs_api/star_base/event_developer"
                       : space ? "proto_gs_api/space_star_base/developer"
                               : "proto_gs_api/star_base/developer";
    return requestStarBaseImpl(path, "enter", &args);
}

bool devRequestStarBaseForAttack(const char* playerId, int group, bool company, bool space) {
    detail::State& s = state();
    // The group is translated through the current base, so this must happen before the request
    // releases it. Without a base the id is -1 and nothing is sent; an id of 0 is accepted.
    const int groupId = s.starBase ? s.starBase->getDevAttackGroupId(group) : -1;
    if (groupId < 0) return false;
    gs_protocol::KeyValues args;
    const char* path = "proto_gs_api/star_base/attack_debug";
    const char* action = "search";
    if (hasText(playerId)) {
        action = "preview";
        args.addString("player_id", playerId);
        if (company) {
            path = space ? "proto_gs_api/space_company/attack_debug" : "proto_gs_api/company/attack_debug";
            args.addValue("attack_unit_group_id", int32_t(groupId));
        } else if (space) {
            path = "proto_gs_api/space_star_base/attack_debug";
        }
        // These names override the path chosen above, whatever the company and space arguments
        // say.
        if (std::strstr(playerId, "FirstLaunch") || std::strstr(playerId, "EpicBase"))
            path = "proto_gs_api/company/attack_debug";
    } else if (*querySession()) {
        // Unlike requestStarBaseForAttack, this search stores no retry handle, so a 404 goes to
        // the error event.
        args.addString("query_session", querySession());
    }
    args.addValue("star_port_build_id", int32_t(groupId));
    const bool sent = requestStarBaseImpl(path, action, &args);
    if (sent) s.attackUnitGroup = groupId;
    return sent;
}

} // namespace profile
} // namespace gameAPI
