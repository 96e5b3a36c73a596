/*
 * Starts and stops the profile module, tracks the current star base, and routes engine events to
 * the code that waits for them. init makes the two queues before it registers onEvent and starts
 * the protocol; shutdown takes all of that down again. The file works on the single detail::State,
 * which the request and purchase sources share. A finished request is matched to its sender by the
 * handle kept in that state, so clearing a handle makes its late answer go unheard. Replacing or
 * releasing the base also stops process walks, and a release invalidates every BaseWatch taken
 * earlier.
 */
#include "sources/gameapi/profile/profile.h"

#include "native/common/account_new.h"
#include "native/common/purchase.h"
#include "native/common/purchase_queue.h"
#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/seams.h"
#include "native/core/vary.h"
#include "native/core/call_gate.h"
#include "native/lua/luakivprivate.h"
#include "sources/gameapi/logic/ratings/ratings.h"
#include "sources/gameapi/logic/recruiting/recruiting.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "sources/gameapi/logic/attack/attack_modules.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile_internal.h"
#include "sources/gameapi/protocol/protocol.h"

#include <cstring>

namespace gameAPI {
namespace profile {

namespace detail {

// Built on first use and kept until the process ends, so fields that shutdown does not reset, such
// as requestBaseUrl and the kept base, survive a stop and a new init.
State& state() {
    static State instance;
    return instance;
}

// The base is read again after the event: creditPendingPurchases looks it up itself, so when a
// listener releases it the purchases just go on waiting.
void announceReady() {
    event::send(EVENT_STAR_BASE_READY, state().starBase);
    creditPendingPurchases();
}

void onConnectionState(int32_t connectionState, const char* url) {
    const State& s = state();
    // Only connections under the current request path count. With "proto_gs_api/star_base/owner"
    // as the base, a URL containing "proto_gs_api/star_base/owner/apply_actions" passes and one
    // for another service is dropped.
    if (!url || !std::strstr(url, s.requestBaseUrl.c_str())) return;
    if (!gGameHooks->isGameInited || !gGameHooks->isGameInited()) return;
    luaKiv::callLuaProc(nullptr, "onInternetConnectionStateChanged", connectionState);
}

} // namespace detail

using detail::state;

namespace {

constexpr unsigned kQueueCapacity = 32;
constexpr int kQueueTimeout = 15; // seconds, connection and whole transfer
constexpr int kQueueAttempts = 4;
constexpr int kQueueSlowThreshold = 5; // seconds until a running request is reported slow
// Registered in this order; unregistered 67, 80, 82.
constexpr uint8_t kEvents[] = {EVENT_GS_REQUEST_FINISHED, EVENT_PURCHASE_FINISHED, EVENT_GS_CONNECTION_STATE};

} // namespace

void init() {
    detail::State& s = state();
    if (!KIV_REPORT_MSG(!s.inited, "!gInited") || !KIV_REPORT_MSG(s.gameAPIQueue == 0, "gGameAPIQueue == 0"))
        return;
    s.gameAPIQueue = GSProtocol::createQueue(kQueueCapacity, false, kQueueTimeout, kQueueAttempts, false);
    // The threshold of 5 seconds lies below the 15-second timeout, so a request can be reported
    // slow while it is still running.
    if (s.gameAPIQueue) GSProtocol::setQueueSlowThreshold(s.gameAPIQueue, kQueueSlowThreshold);
    account_new::setGSQueue(s.gameAPIQueue);
    s.sourceAccountId.clear();
    detail::setCurrentStarBase(nullptr);
    const vary::QueueInfo info = {4, 1.0f, 1.0f, "VARY_GAME_API_QUEUE"};
    vary::createQueue(kGameAPIVaryQueue, info);
    for (uint8_t id : kEvents)
        event::registerCallback(id, &onEvent);
    protocol::startup();
    ratings::init();
    recruiting::init();
    // Set last, so code called from the steps above still sees isInited() as false.
    s.inited = true;
}

void shutdown() {
    detail::State& s = state();
    if (!s.inited) return;
    protocol::shutdown();
    // A kept base outlives this call, because the release spares it; that is how the base gets
    // across a restart of the game side.
    releaseStarBase();
    ratings::release();
    recruiting::release();
    if (s.gameAPIQueue) GSProtocol::removeQueue(s.gameAPIQueue);
    s.gameAPIQueue = nullptr;
    // account_new was handed this queue in init, so it must let go of the pointer as well.
    account_new::setGSQueue(nullptr);
    vary::destroyQueue(kGameAPIVaryQueue);
    // These are the entries of kEvents written out one by one; an event added to that table needs
    // its own line here.
    event::unregisterCallback(EVENT_PURCHASE_FINISHED, &onEvent);
    event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
    event::unregisterCallback(EVENT_GS_CONNECTION_STATE, &onEvent);
    s.requestStarBaseHandle = nullptr;
    s.searchStarBaseHandle = nullptr;
    s.requestAttackHandle = nullptr;
    s.requestSetPlayerNameHandle = nullptr;
    s.sourceAccountId.clear();
    s.inited = false;
}

bool isInited() {
    return state().inited;
}

// The type behind data depends on eventId, so each case casts to its own structure. Null data is
// dropped before any cast.
void onEvent(uint8_t eventId, void* data) {
    if (!data) return;
    switch (eventId) {
    case EVENT_GS_REQUEST_FINISHED: {
        auto* response = static_cast<GSProtocol::Response*>(data);
        if (!response->request) return;
        // Each handler compares the response with its own handle and returns true on a match,
        // which ends the chain. A response that belongs to none of them is ignored.
        if (!detail::onStarBaseAnswer(response) && !detail::onAttackAnswer(response) &&
            !detail::onSearchAnswer(response))
            detail::onSetNameAnswer(response);
        break;
    }
    case EVENT_PURCHASE_FINISHED:
        onItemPurchased(*static_cast<const purchase::PurchaseFinishInfo*>(data));
        break;
    case EVENT_GS_CONNECTION_STATE: {
        const auto* connection = static_cast<const GSProtocol::ConnectionState*>(data);
        detail::onConnectionState(connection->state, connection->url);
        break;
    }
    default:
        break;
    }
}

GSProtocol::Queue* getGameAPIQueue() {
    return state().gameAPIQueue;
}

StarBase* getStarBase() {
    return state().starBase;
}

StarBase* getStarBaseChecked() {
    KIV_REPORT_MSG(state().starBase != nullptr, "gStarBase != nullptr");
    return state().starBase;
}

void setStarBase(StarBase* starBase) {
    detail::setCurrentStarBase(starBase);
}

void detail::setCurrentStarBase(StarBase* base) {
    StarBase*& current = state().starBase;
    // Setting the same base again changes nothing, so a walk under way goes on.
    if (current == base) return;
    current = base;
    StarBase::stopProcessWalks();
}

namespace {
uint64_t gReleases = 0; // bases released, dropped or ended so far, in this run

// A watch taken before no longer holds; nor does a star base's process walk under way go on.
void countRelease() {
    // The count catches what comparing pointers cannot: a new base may be allocated at the address
    // of the old one, and the slot would then look unchanged.
    ++gReleases;
    StarBase::stopProcessWalks();
}
} // namespace

// The count rises even when the base is neither current nor kept, so a watch held over another
// base fails too.
void releaseStarBase(const StarBase* starBase) {
    countRelease(); // a watch taken before this end no longer holds
    detail::State& s = state();
    if (s.starBase == starBase) detail::setCurrentStarBase(nullptr);
    if (s.keptStarBase == starBase) s.keptStarBase = nullptr;
}

StarBase* const* detail::currentStarBaseSlot() {
    return &state().starBase;
}

const uint64_t* detail::releaseCount() {
    return &gReleases;
}

namespace {
bool gReleasing = false; // the release event is out: its handlers may not ask for a base
} // namespace

bool isReleasingStarBase() {
    return gReleasing;
}

void releaseStarBase() {
    detail::State& s = state();
    // Counted before the check for a nested release, so a watch taken inside a release handler
    // also stops holding.
    countRelease();
    if (gReleasing) return; // a release handler's own release: the outer one goes on
    gReleasing = true;
    event::send(EVENT_STAR_BASE_RELEASE, s.starBase);
    gReleasing = false;
    // Read after the event, since a handler may have replaced or cleared the current base in the
    // meantime.
    StarBase* base = s.starBase;
    detail::setCurrentStarBase(nullptr);
    // A kept base stays with the keeper; any other current base ends now and is freed once no
    // script call that may still hold it is on the stack.
    if (base && base != s.keptStarBase) StarBase::release(base);
    protocol::reset();
    // With the handles gone, a late answer to an attack or name request matches nothing in
    // onEvent. The star-base and search handles are left alone, so isStarBaseRequesting still
    // reports those requests.
    s.requestAttackHandle = nullptr;
    s.requestSetPlayerNameHandle = nullptr;
    s.revengeAttack = false;
    s.warAttack = false;
    CorporateWars::setCorpWarAttack(false);
    s.attackUnitGroup = -1;
}

const char* getRequestBaseUrl() {
    return state().requestBaseUrl.c_str();
}

bool isStarBaseRequesting() {
    return state().requestStarBaseHandle || state().searchStarBaseHandle;
}

bool isRevengeAttack() {
    return state().revengeAttack;
}

bool switchOwnBaseUrl() {
    detail::State& s = state();
    // Without a base this is false, and the plain owner path is chosen.
    const bool space = s.starBase && s.starBase->getState() == StarBase::stateSpace;
    s.requestBaseUrl = space ? "proto_gs_api/star_base/space_sb_owner" : "proto_gs_api/star_base/owner";
    SimpleString<512> actionUrl;
    actionUrl.appendFormatTruncated("%s/apply_actions", s.requestBaseUrl.c_str());
    protocol::setActionsUrl(actionUrl.c_str());
    return true;
}

void keepStarBaseForRestart() {
    detail::State& s = state();
    if (!KIV_REPORT_MSG(s.starBase != nullptr, "gStarBase != nullptr")) return;
    // An earlier kept base is released before its pointer is overwritten, as nothing else here
    // would still refer to it. Keeping the same base twice must not release it.
    if (s.keptStarBase && s.keptStarBase != s.starBase) StarBase::release(s.keptStarBase);
    if (s.starBase->isStarted()) s.starBase->stop();
    s.keptStarBase = s.starBase;
    // The protocol's position is stored with the base; these two values have the form
    // startProtocol takes, an interval and the next action number.
    s.keptSendActionsInterval = int32_t(protocol::getSendDelay());
    s.keptNextActionNumber = int32_t(protocol::getActionNumber());
}

void dropKeptStarBase() {
    detail::State& s = state();
    StarBase* kept = s.keptStarBase;
    countRelease();
    // Both pointers are cleared before the release, so nothing reached from it can find the ending
    // base through this state.
    s.keptStarBase = nullptr;
    if (kept == s.starBase) detail::setCurrentStarBase(nullptr);
    StarBase::release(kept);
}

bool hasKeptStarBase() {
    return state().keptStarBase != nullptr;
}

seams::Slot<detail::GameHooks> detail::gGameHooks({"gameAPI::profile::setGameHooks", seams::kProgram,
                                                   seams::kShell, "the game shell (game::start)"},
                                                  [](const detail::GameHooks& hooks) {
                                                      // True only when both functions are present; half a
                                                      // pair does not pass.
                                                      return hooks.setProfile && hooks.isGameInited;
                                                  });
seams::Slot<RestartGameHook> detail::gRestartGame({"gameAPI::profile::setRestartGameHook", seams::kProgram,
                                                   seams::kStart, "the root's profile module"});
seams::Slot<ProfileLoadedHook> detail::gProfileLoaded({"gameAPI::profile::setProfileLoadedHook",
                                                       seams::kProgram, seams::kStart,
                                                       "the root's profile module (the consent record)"});

void setGameHooks(SetProfileHook setProfile, IsGameInitedHook isGameInited) {
    detail::gGameHooks = detail::GameHooks{setProfile, isGameInited};
}

void setRestartGameHook(RestartGameHook restart) {
    detail::gRestartGame = restart;
}

void runRestartGameHook() {
    if (detail::gRestartGame) detail::gRestartGame();
}

void setProfileLoadedHook(ProfileLoadedHook onProfileLoaded) {
    detail::gProfileLoaded = onProfileLoaded;
}

void setAfterVideoAd() {
    state().afterVideoAd = true;
}

bool isAfterVideoAd() {
    return state().afterVideoAd;
}

void setMatchTypeAfterVideoAd(const char* matchType) {
    // Null is stored as an empty string, and text too long for the field is cut.
    state().matchType.assignTruncated(matchType ? matchType : "");
}

void setPremium(bool premium) {
    state().premium = premium;
}

void setMiniGameMode(bool on) {
    state().miniGameMode = on;
}

bool isMiniGameMode() {
    return state().miniGameMode;
}

// Null or empty input is reported and ignored, so this cannot be used to clear the id; init and
// shutdown do that.
void setSourceAccountId(const char* sourceId) {
    if (!KIV_REPORT(sourceId && *sourceId)) return;
    state().sourceAccountId.assignTruncated(sourceId);
}

const char* getSourceAccountId() {
    return state().sourceAccountId.c_str();
}

} // namespace profile
} // namespace gameAPI
