// The script functions of star-base requests and game control. A request registers the shell's
// arrival handler for the star-base-ready event once, however often scripts ask, and drops it
// again when the request could not be sent and no other star-base request is in flight. A null
// text from a script (the converter has warned) is refused, except where the text is not used.
#include "sources/tools/lua_support/request_functions.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/graphics/textureloader.h"
#include "native/lua/binding.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/rules/config_time.h"
#include "sources/tools/lua_support/game_random_lua.h"

#include <cmath>

namespace request_functions {

namespace profile = gameAPI::profile;

// Lets scripts ask for star bases, drive the game and listen to a replay, and offers the same
// shutdown calls to C++. The work is split between the profile, which sends the requests, and two
// tables of calls that the shell and the root install, because this code does not depend on them
// directly. Most requests run through one helper that registers the arrival handler before
// sending; when the base is ready, the handler removes itself and tells the shell. A replay
// listener is kept here from its setup until its shutdown. Table entries may be null and are
// tested before use.
seams::Slot<const lua_support::GameShellCalls*> sShell({"lua_support::setGameShellCalls", seams::kProgram,
                                                        seams::kShell, "the game shell (game::start)"});
seams::Slot<const lua_support::ReplayListenerCalls*>
    sReplayCalls({"lua_support::setReplayListenerCalls", seams::kProgram, seams::kStart,
                  "the root's replay listener (attack_listener::init)"});
// The listener setupReplayListener made, with the calls that destroy it.
gameAPI::AttackLog::ReplayListener* sReplayListener = nullptr;
// Set and cleared together with sReplayListener. Keeping the table that made the listener means
// the matching destroy is used even if setReplayListenerCalls has installed another table since.
const lua_support::ReplayListenerCalls* sReplayListenerCalls = nullptr;

void onStarBaseReady(uint8_t eventId, void* data) {
    if (eventId != EVENT_STAR_BASE_READY) return;
    // Removed before the shell is told, so that a new request sent from within onEvent keeps its
    // own registration. In the other order, this line would drop it.
    event::unregisterCallback(EVENT_STAR_BASE_READY, &onStarBaseReady);
    if (sShell && sShell->onEvent) sShell->onEvent(eventId, data);
}

// Sends a star-base request with the arrival handler registered exactly once.
template <class Send> bool request(Send send) {
    // Removing first makes the registration single: three requests in a row leave one handler, so
    // the shell hears of an arrival once and not three times.
    event::unregisterCallback(EVENT_STAR_BASE_READY, &onStarBaseReady);
    event::registerCallback(EVENT_STAR_BASE_READY, &onStarBaseReady);
    // Sent after the registration, so that an event raised while the request is being sent still
    // finds its handler.
    const bool sent = send();
    // A refused request while another one runs keeps the registration for that one's answer.
    if (!sent && !profile::isStarBaseRequesting())
        event::unregisterCallback(EVENT_STAR_BASE_READY, &onStarBaseReady);
    return sent;
}

// Returns false so that a caller can log and refuse in one statement. The argument is the name
// scripts use, as in "dev_requestMission", and not the C++ name.
bool refuseNull(const char* function) {
    KIV_LOG_ERROR("%s: no text given\n", function);
    return false;
}

void clearLoadingTimeExceeded() {
    if (sShell && sShell->clearLoadingTimeExceeded) sShell->clearLoadingTimeExceeded();
}

bool requestOwnStarBase(int kind) {
    // Both resets come before the send and are not undone when it is refused. They belong to going
    // home: the slow-load mark and the last star port concern the base being left.
    clearLoadingTimeExceeded();
    gameAPI::AttackInfo::resetLastStarPort();
    return request([&] { return profile::requestOwnStarBase(kind); });
}

bool requestEventStarBase() {
    // An event base can be requested only while some base is loaded. Past this test the request
    // takes the path of requestOwnStarBase and so makes the same resets.
    if (!KIV_REPORT_MSG(profile::getStarBase(), "gStarBase != nullptr")) {
        KIV_LOG_ERROR("requestEventStarBase: no star base\n");
        return false;
    }
    return requestOwnStarBase(int(profile::btEvent));
}

bool requestGuestStarBase(const char* playerId) {
    if (!playerId) return refuseNull("requestGuestStarBase");
    // The capture by reference is sound because request() calls the lambda before it returns and
    // does not store it. The same holds for the other requests here.
    return request([&] { return profile::requestGuestStarBase(playerId); });
}

bool requestMission(int unused, const char* missionName) {
    if (!missionName) return refuseNull("requestMission");
    // The first value is handed on as the script gave it; nothing here reads it.
    return request([&] { return profile::requestMission(unused, missionName); });
}

bool requestStarBaseForAttack(const char* playerId, bool addReinforcementSquad, bool event) {
    if (!playerId) return refuseNull("requestStarBaseForAttack");
    // Read before the request is sent, as the mark is cleared afterwards. Without a shell, or
    // without this call in its table, the load counts as not slow. A refused request leaves the
    // mark set for the next attempt.
    const bool slowLoad = sShell && sShell->isLoadingTimeExceeded && sShell->isLoadingTimeExceeded();
    const bool sent = request(
        [&] { return profile::requestStarBaseForAttack(playerId, slowLoad, addReinforcementSquad, event); });
    // The mark travels with the first request that goes out.
    if (sent) clearLoadingTimeExceeded();
    return sent;
}

bool requestStarBaseForPVPAttack(bool tournament) {
    return request([&] { return profile::requestStarBaseForPVPAttack(tournament); });
}

bool requestStarBaseForPVPReplay(bool tournament, const char* matchId) {
    if (!matchId) return refuseNull("requestStarBaseForPVPReplay");
    return request([&] { return profile::requestStarBaseForPVPReplay(tournament, matchId); });
}

bool requestStarBaseForReplay(const char* matchId, bool event) {
    if (!matchId) return refuseNull("requestStarBaseForReplay");
    return request([&] { return profile::requestStarBaseForReplay(matchId, event); });
}

bool requestStarBaseForRevenge(int starPortUID) {
    return request([&] { return profile::requestStarBaseForRevenge(starPortUID); });
}

bool requestStarBaseForTutorialAttack(const char* companyMissionId) {
    if (!companyMissionId) return refuseNull("requestStarBaseForTutorialAttack");
    return request([&] { return profile::requestStarBaseForTutorialAttack(companyMissionId); });
}

bool requestStarBaseForWarAttack(int starBaseId, int starPortBuildId) {
    return request([&] { return profile::requestStarBaseForWarAttack(starBaseId, starPortBuildId); });
}

// The name is not used.
bool requestSpaceStarBase(const char*) {
    // Does not pass through request(), so no arrival handler is registered here. True says that
    // the shell was called, not that a base is on its way.
    if (!sShell || !sShell->requestSpaceStarBase) {
        KIV_LOG_ERROR("requestSpaceStarBase: the game is not running\n");
        return false;
    }
    sShell->requestSpaceStarBase();
    return true;
}

bool devRequestMission(const char* playerId, bool space) {
    if (!playerId) return refuseNull("dev_requestMission");
    return request([&] { return profile::devRequestMission(playerId, space); });
}

bool devRequestStarBase(const char* playerId, bool event, bool space) {
    if (!playerId) return refuseNull("dev_requestStarBase");
    return request([&] { return profile::devRequestStarBase(playerId, event, space); });
}

bool devRequestStarBaseForAttack(const char* playerId, int group, bool company, bool space) {
    if (!playerId) return refuseNull("dev_requestStarBaseForAttack");
    return request([&] { return profile::devRequestStarBaseForAttack(playerId, group, company, space); });
}

void gameShutdown() {
    if (sShell && sShell->shutdown) sShell->shutdown();
}

void gameStartListenInput() {
    if (sShell && sShell->startListenInput) sShell->startListenInput();
}

void gameUpdate(float seconds) {
    // A NaN or infinite frame time would spread through whatever adds it up, so it stops here.
    // Zero and negative times are finite and are passed on.
    if (!std::isfinite(seconds)) {
        KIV_LOG_ERROR("gameUpdate: frame time %f refused\n", double(seconds));
        return;
    }
    if (sShell && sShell->update) sShell->update(seconds);
}

void saveProfile() {
    if (sShell && sShell->saveProfile) sShell->saveProfile();
}

void setCanReceiveDownloadSize(bool enabled) {
    if (sShell && sShell->setCanReceiveDownloadSize) sShell->setCanReceiveDownloadSize(enabled);
}

void updateCorporationChatRoomAddress() {
    if (sShell && sShell->updateCorporationChatRoomAddress) sShell->updateCorporationChatRoomAddress();
}

const char* getDeviceSpecificExtension() {
    return TextureLoader::getTextureExtension();
}

int getVideoDisableDurationHours() {
    // A missing setting falls back to "7d", which is 604800 seconds and so 168 hours. The integer
    // division drops a started hour: 5400 seconds give 1.
    const plist::Elem settings = config::get(config::getIndexByName("player_settings"));
    const char* text = settings.getElement("video_disable_duration").getString("7d");
    return game_tools::parseConfigTimeStr(text) / 3600;
}

// A new generator, empty until the script sets it up.
GameRandom createGameRandom() {
    // Returned by value, matching the registration of GameRandom as a value class, so each call
    // gives the script a separate generator.
    return GameRandom();
}

gameAPI::AttackLog* currentAttackLog() {
    // The unchecked lookup is used because having no base is a normal case here, above all during
    // shutdown. The log is part of the base, so the pointer must not outlive it.
    gameAPI::StarBase* base = profile::getStarBase();
    return base ? &base->getAttackInfo()->getAttackLog() : nullptr;
}

void setupReplayListener() {
    // The checks come first, so a call refused by one of them leaves a listener that is already
    // running untouched.
    gameAPI::AttackLog* log = currentAttackLog();
    if (!log) {
        KIV_LOG_ERROR("setupReplayListener: no star base\n");
        return;
    }
    // Only a log that plays a replay takes a listener.
    if (log->getMode() != gameAPI::AttackLog::modePlayer) {
        KIV_LOG_ERROR("setupReplayListener: the attack log plays no replay\n");
        return;
    }
    // Both calls are required up front: a listener made without a destroy call could not be
    // released later.
    if (!sReplayCalls || !sReplayCalls->create || !sReplayCalls->destroy) {
        KIV_LOG_ERROR("setupReplayListener: no replay listener available\n");
        return;
    }
    // The old listener goes before the new one is made, so there are never two. If create then
    // fails, none is left and isReplayListening answers false.
    lua_support::shutdownReplayListener();
    gameAPI::AttackLog::ReplayListener* listener = sReplayCalls->create();
    if (!listener) {
        KIV_LOG_ERROR("setupReplayListener: the listener could not be made\n");
        return;
    }
    // Recorded before it is attached, so shutdownReplayListener can already find it while the log
    // takes it over.
    sReplayListener = listener;
    sReplayListenerCalls = sReplayCalls;
    log->setReplayListener(listener);
}

} // namespace request_functions

namespace lua_support {

void shutdownGame() {
    request_functions::gameShutdown();
}

// The pointer is stored, not the table's contents, so the table has to live as long as it is
// installed. Passing null switches the shell functions off, since they test the slot before use.
void setGameShellCalls(const GameShellCalls* calls) {
    request_functions::sShell = calls;
}

// A listener that is already running is not affected; it keeps the table it was made with.
void setReplayListenerCalls(const ReplayListenerCalls* calls) {
    request_functions::sReplayCalls = calls;
}

// Tells whether a listener is held here, not whether the current log still uses it: after a change
// of base it stays true until the shutdown.
bool isReplayListening() {
    return request_functions::sReplayListener != nullptr;
}

void shutdownReplayListener() {
    using namespace request_functions;
    // Makes repeated calls harmless, which setupReplayListener relies on when there is no earlier
    // listener. Past this line sReplayListenerCalls is set too.
    if (!sReplayListener) return;
    // Detached only from the log that holds it: a base that came since has a log of its own.
    gameAPI::AttackLog* log = currentAttackLog();
    // Detaching has to come before destroy, or the log would keep a pointer to a listener that is
    // gone.
    if (log && log->getReplayListener() == sReplayListener) log->setReplayListener(nullptr);
    gameAPI::AttackLog::ReplayListener* listener = sReplayListener;
    // Cleared before destroy, so that a call back into this function during the destruction
    // returns at the first test and does not destroy twice.
    sReplayListener = nullptr;
    sReplayListenerCalls->destroy(listener);
    // Cleared last, since the line above still needs the table.
    sReplayListenerCalls = nullptr;
}

} // namespace lua_support

namespace rf = request_functions;

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(GameRandom, value);

// The string-taking functions among these refuse nil themselves, except requestSpaceStarBase,
// which ignores its argument.
KIV_LUA_FUNCTION(requestOwnStarBase, &rf::requestOwnStarBase);
KIV_LUA_FUNCTION(requestEventStarBase, &rf::requestEventStarBase);
KIV_LUA_FUNCTION(requestGuestStarBase, &rf::requestGuestStarBase);
KIV_LUA_FUNCTION(requestMission, &rf::requestMission);
KIV_LUA_FUNCTION(requestStarBaseForAttack, &rf::requestStarBaseForAttack);
KIV_LUA_FUNCTION(requestStarBaseForPVPAttack, &rf::requestStarBaseForPVPAttack);
KIV_LUA_FUNCTION(requestStarBaseForPVPReplay, &rf::requestStarBaseForPVPReplay);
KIV_LUA_FUNCTION(requestStarBaseForReplay, &rf::requestStarBaseForReplay);
KIV_LUA_FUNCTION(requestStarBaseForRevenge, &rf::requestStarBaseForRevenge);
KIV_LUA_FUNCTION(requestStarBaseForTutorialAttack, &rf::requestStarBaseForTutorialAttack);
KIV_LUA_FUNCTION(requestStarBaseForWarAttack, &rf::requestStarBaseForWarAttack);
KIV_LUA_FUNCTION(requestSpaceStarBase, &rf::requestSpaceStarBase);
KIV_LUA_FUNCTION(dev_requestMission, &rf::devRequestMission);
KIV_LUA_FUNCTION(dev_requestStarBase, &rf::devRequestStarBase);
KIV_LUA_FUNCTION(dev_requestStarBaseForAttack, &rf::devRequestStarBaseForAttack);
KIV_LUA_FUNCTION(gameShutdown, &rf::gameShutdown);
KIV_LUA_FUNCTION(gameStartListenInput, &rf::gameStartListenInput);
KIV_LUA_FUNCTION(gameUpdate, &rf::gameUpdate);
KIV_LUA_FUNCTION(game_saveProfile, &rf::saveProfile);
KIV_LUA_FUNCTION(game_setCanReceiveDownloadSize, &rf::setCanReceiveDownloadSize);
KIV_LUA_FUNCTION(game_updateCorporationChatRoomAddress, &rf::updateCorporationChatRoomAddress);
KIV_LUA_FUNCTION(game_getDeviceSpecificExtension, &rf::getDeviceSpecificExtension);
KIV_LUA_FUNCTION(game_getVideoDisableDurationHours, &rf::getVideoDisableDurationHours);
KIV_LUA_FUNCTION(setupReplayListener, &rf::setupReplayListener);
// Scripts and C++ share this one function, so either side can end the listening without upsetting
// the other.
KIV_LUA_FUNCTION(shutdownReplayListener, &lua_support::shutdownReplayListener);
KIV_LUA_FUNCTION(createGameRandom, &rf::createGameRandom);
