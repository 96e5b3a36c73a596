/*
 * Follows the state of outside account services and, once a service has answered, connects it,
 * holds its base for the player's choice or signs it out. One base is held at a time, in
 * gConnectedService and the gBase variables, which setupBaseInfo fills and clearBaseInfo empties.
 * cancelServiceAwaiting drops it at once; changeBase starts the migration but keeps the data until
 * the next EVENT_GAME_START_LISTEN_INPUT, which signs in to the service. The automatic sign-ins
 * depend on pending flags that init sets, so init must run before them.
 */
#include "sources/root/game_account.h"

#include "native/common/account_new.h"
#include "native/common/config.h"
#include "native/common/game_center.h"
#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/seams.h"
#include "native/lua/binding.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/services/account_migration.h"

#include <cstring>

namespace game_account {
namespace {

const AccountCalls kProgramCalls = {
    &account_new::getServiceState, &account_new::getServiceStatusInfo,
    &account_new::connectService,  &account_new::signInService,
    &account_new::signOutService,  [] { return account_new::getAccountId().c_str(); },
    &account_new::isExistEarlier,  &gameAPI::accMigration::perform_migration,
};
seams::Slot<const AccountCalls*>
    gCalls({"game_account::setAccountCalls", seams::kProgram, seams::kStart,
            "its default, the program's own calls (a test's double may stand in)"},
           &kProgramCalls, [](const AccountCalls* const& c) {
               // All eight entries are required because the module calls them without testing for
               // null.
               return c && c->getServiceState && c->getServiceStatusInfo && c->connectService &&
                      c->signInService && c->signOutService && c->getAccountId && c->existEarlier &&
                      c->performMigration;
           });

// Doubles as the "base held" mark: hasServiceAwaiting tests for a value below kNoService (14), so
// a service id has to be below 14 to count.
int gConnectedService = kNoService;
SimpleString<64> gBaseAccountId;
SimpleString<64> gBaseName;
int gBaseRank = 0;
bool gBaseIsNewEmpty = false;
// Set by changeBase once the migration was requested; it makes the next
// EVENT_GAME_START_LISTEN_INPUT sign in to the held service.
bool gBaseChanged = false;
bool gShowAchievementsAfterLogin = false;
bool gGameCenterAutoLoginPending = false;
bool gWebServicesCheckPending = false;
bool gGameCenterLoggedIn = false;
SimpleString<128> gIgnoredGameCenterPlayerId;

// One list serves both init and shutdown, so an event added here is registered and unregistered
// alike.
const uint8_t kEvents[] = {EVENT_ACCOUNT_SERVICE_STATE_CHANGED, EVENT_GAME_START_LISTEN_INPUT,
                           kEventGameCenterLogin};

// Also resets gBaseChanged, so setting up another base drops a change that has not yet reached its
// sign-in.
void clearBaseInfo() {
    gConnectedService = kNoService;
    gBaseRank = 0;
    gBaseName.clear();
    gBaseAccountId.clear();
    gBaseIsNewEmpty = false;
    gBaseChanged = false;
}

bool isConnected(int service) {
    return gCalls->getServiceState(service) == account_new::ssConnected;
}

void signInGameCenter(bool clearIgnored) {
    if (clearIgnored) gIgnoredGameCenterPlayerId.clear();
    gCalls->signInService(account_new::svGameCenter);
}

// The status answer of a service whose sign-in reached the server: connect, keep the other base
// awaiting, or refuse.
void onStatusReceived(int service) {
    const plist::Elem info = gCalls->getServiceStatusInfo(service);
    const char* status = info.getElement("status").getString("");
    // Stays false for an unknown status and for a base that setupBaseInfo refuses; both end in the
    // sign-out below.
    bool result = false;
    if (std::strcmp(status, "not_exists") == 0) {
        // The service account has no base yet. A missing can_auto_connect reads as false, so the
        // player is asked rather than connected unasked.
        if (info.getElement("can_auto_connect").getBool(false)) {
            KIV_LOG_INFO("Service '%d' connecting automatically\n", service);
            gCalls->connectService(service);
            result = true;
        } else {
            result = setupBaseInfo(service, info.getElement("new_account_id").getString(""), true, 0, "");
        }
    } else if (std::strcmp(status, "exists") == 0) {
        const char* accountId = info.getElement("account_id").getString("");
        // The service already belongs to the current account, so there is nothing to choose.
        if (std::strcmp(accountId, gCalls->getAccountId()) == 0) {
            KIV_LOG_INFO("Service '%d' connecting automatically to own account\n", service);
            gCalls->connectService(service);
            result = true;
        } else {
            // A missing rank reads as 0 and a missing name as empty; setupBaseInfo refuses either
            // for an existing base, and the service is signed out.
            const plist::Elem profileInfo = info.getElement("profile_info");
            result = setupBaseInfo(service, accountId, false, profileInfo.getElement("rank").getInt(0),
                                   profileInfo.getElement("name").getString(""));
        }
    } else {
        KIV_REPORT_MSG(false, "!\"Unknown service status!\"");
    }
    if (!result) {
        gCalls->signOutService(service);
        clearBaseInfo();
    }
    // With a choice pending, the earlier wish to see the achievements is dropped, so a later
    // connection does not open them.
    if (hasServiceAwaiting()) gShowAchievementsAfterLogin = false;
}

void onServiceStateChanged(int service) {
    if (service != account_new::svGameCenter && service != account_new::svFacebook &&
        service != account_new::svIdnet)
        return;
    // Read once, before onStatusReceived runs: a connection made in there is not seen by the tests
    // below, which still use the old value.
    const int state = gCalls->getServiceState(service);
    if (state == account_new::ssStatusReceived) onStatusReceived(service);
    if (service != account_new::svGameCenter) return;
    // The flag is used before the next test clears it. States other than connected and
    // disconnected leave it set, so the wish outlasts the steps in between.
    if (state == account_new::ssConnected && gShowAchievementsAfterLogin) game_center::showAchievemntsUI();
    if (state == account_new::ssConnected || state == account_new::ssDisconnected)
        gShowAchievementsAfterLogin = false;
}

int firstLoginRank() {
    const plist::Elem main = config::getNumConfigs() > 0 ? config::get(0) : plist::Elem();
    // The threshold is 5 where the configuration gives no value.
    return main.getElement("game").getElement("first_login_rank").getInt(5);
}

// A low-ranked own base signs in automatically only when the account existed before.
bool passesRankRule(int service) {
    const gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    if (!base || base->getMode() != gameAPI::StarBase::modeOwn) return false;
    // With a threshold of 5, an own base of rank 4 passes if the service is connected or
    // existEarlier says yes; rank 5 passes without either.
    if (base->getRank() < firstLoginRank() && !isConnected(service)) return gCalls->existEarlier();
    return true;
}

} // namespace

void setAccountCalls(const AccountCalls* calls) {
    gCalls = calls ? calls : &kProgramCalls;
}

void init() {
    gGameCenterAutoLoginPending = true;
    gWebServicesCheckPending = true;
    gIgnoredGameCenterPlayerId.clear();
    clearBaseInfo();
    for (uint8_t id : kEvents)
        event::registerCallback(id, &onEvent);
}

void shutdown() {
    for (uint8_t id : kEvents)
        event::unregisterCallback(id, &onEvent);
}

void onEvent(uint8_t eventId, void* data) {
    switch (eventId) {
    case EVENT_ACCOUNT_SERVICE_STATE_CHANGED:
        // The pointer value itself is the service id; it must not be dereferenced.
        onServiceStateChanged(int(reinterpret_cast<intptr_t>(data)));
        break;
    case EVENT_GAME_START_LISTEN_INPUT:
        if (gBaseChanged) {
            KIV_LOG_INFO("service is %d\n", gConnectedService);
            // Sign-in comes before the clearing, which would turn gConnectedService into
            // kNoService.
            gCalls->signInService(gConnectedService);
            clearBaseInfo();
        }
        break;
    case kEventGameCenterLogin:
        // Only recorded here; checkGameCenterAutoLogin acts on it when it is called.
        gGameCenterLoggedIn = reinterpret_cast<intptr_t>(data) == 1;
        break;
    default:
        break;
    }
}

bool hasServiceAwaiting() {
    return gConnectedService < kNoService;
}

bool setupBaseInfo(int service, const char* accountId, bool isNewEmpty, int rank, const char* name) {
    // An already held base is only logged, then replaced.
    if (hasServiceAwaiting())
        KIV_LOG_WARNING("Setuping base info, but it already exists! Clear and setup new...\n");
    KIV_REPORT_MSG(accountId && *accountId, "accountId && *accountId");
    KIV_REPORT_MSG(isNewEmpty || (rank > 0 && name && *name), "isNewEmpty || (rank > 0 && name && *name)");
    // Clearing comes before the checks, so a refused call also drops the base held until now.
    clearBaseInfo();
    // An existing base with rank 0 or an empty name is refused, while a new empty one passes with
    // rank 0 and "". A null name is refused for both. An empty account id is reported above but
    // does not stop the setup.
    if (!name || (!isNewEmpty && (rank <= 0 || !*name))) return false;
    if (service == account_new::svGameCenter && !gIgnoredGameCenterPlayerId.empty() &&
        gIgnoredGameCenterPlayerId == game_center::getPlayerId().c_str()) {
        KIV_LOG_INFO("Ignoring Game Center player Id...\n");
        return false;
    }
    gConnectedService = service;
    gBaseAccountId.assignTruncated(accountId ? accountId : "");
    gBaseIsNewEmpty = isNewEmpty;
    gBaseRank = rank;
    gBaseName.assignTruncated(name);
    // The handler is told last, when the name, rank and service are in place for it to query.
    if (gameAPI::StarBase* base = gameAPI::profile::getStarBase())
        if (GameAPIEventHandler* handler = base->getEventHandler())
            handler->onAccountServiceHasConnectedBase();
    return true;
}

bool cancelServiceAwaiting() {
    if (!hasServiceAwaiting()) {
        KIV_LOG_ERROR("game_account: no service awaits, nothing to cancel\n");
        return false;
    }
    // Needs gConnectedService, so it has to precede the clearing.
    gCalls->signOutService(gConnectedService);
    clearBaseInfo();
    return true;
}

bool changeBase() {
    if (!hasServiceAwaiting()) {
        KIV_LOG_ERROR("game_account: no service awaits, no base to change to\n");
        return false;
    }
    gCalls->performMigration(gBaseAccountId.c_str());
    // The held data stays, and hasServiceAwaiting remains true, until the sign-in in onEvent
    // clears it.
    gBaseChanged = true;
    return true;
}

const char* getServiceConnectedBaseName() {
    return gBaseName.c_str();
}

int getServiceConnectedBaseRank() {
    return gBaseRank;
}

bool isServiceConnectedBaseNewEmpty() {
    return gBaseIsNewEmpty;
}

bool isFacebookConnected() {
    return isConnected(account_new::svFacebook);
}

bool isGameCenterConnected() {
    // A chosen base change counts as connected already, before the sign-in that follows it has
    // happened.
    return isConnected(account_new::svGameCenter) || gBaseChanged;
}

void loginGameCenter() {
    signInGameCenter(false);
}

void showAchievementsUI() {
    if (game_center::isLoggedIn()) {
        game_center::showAchievemntsUI();
        return;
    }
    // Set before the sign-in, so a state change raised during that call already finds it.
    gShowAchievementsAfterLogin = true;
    signInGameCenter(true);
}

bool signinFacebook() {
    return gCalls->signInService(account_new::svFacebook);
}

bool signoutFacebook() {
    return gCalls->signOutService(account_new::svFacebook);
}

void checkWebServices() {
    if (!gWebServicesCheckPending) return;
    // Dropped before the publisher is looked up, so the check runs once per init even when no
    // service results.
    gWebServicesCheckPending = false;
    KIV_LOG_INFO("Check web services for auto login.\n");
    // The start value is out of range, so if no publisher is filled in, the range test below
    // returns.
    int publisher = platform::kNoWebPublisher;
    platform::getWebPublisher(&publisher);
    // Publisher index to service; -1 none, svIdnet signs in under the rank rule.
    static const int kServices[platform::kNoWebPublisher] = {
        -1, // default
        account_new::svKongregate,
        account_new::svFacebook,
        account_new::svArmorGames,
        -1, // custom
        account_new::svVK,
        account_new::svRambler,
        account_new::svFotostrana,
        account_new::svRBKgames,
        account_new::svForgamer,
        account_new::svMailru,
        account_new::svChrome,
        -1, // xsolla
        account_new::svSteam,
        account_new::svIdnet,
        account_new::svOk,
    };
    // The range is tested before the table is read; the order keeps an unknown number from
    // indexing outside it.
    if (publisher < 0 || publisher >= platform::kNoWebPublisher || kServices[publisher] < 0) return;
    const int service = kServices[publisher];
    if (service == account_new::svIdnet) {
        if (passesRankRule(service)) gCalls->signInService(service);
        return;
    }
    // The other publishers' services connect directly, without a sign-in or the rank rule.
    gCalls->connectService(service);
}

bool checkGameCenterAutoLogin() {
    if (!gGameCenterAutoLoginPending) return false;
    if (!gGameCenterLoggedIn) {
        // Without a Game Center login the attempt is given up until the next init. A failed rank
        // rule below leaves the flag set instead, so a later call can still succeed, for example
        // after the base has gained rank.
        gGameCenterAutoLoginPending = false;
        return false;
    }
    if (!passesRankRule(account_new::svGameCenter)) return false;
    gGameCenterAutoLoginPending = false;
    signInGameCenter(false);
    return true;
}

} // namespace game_account

// The names the scripts call. setupBaseInfo and the two automatic sign-in checks are not among
// them, so scripts can answer a held base but not create one.
KIV_LUA_FUNCTION(game_account_cancelServiceAwaiting, &game_account::cancelServiceAwaiting);
KIV_LUA_FUNCTION(game_account_changeBase, &game_account::changeBase);
KIV_LUA_FUNCTION(game_account_getServiceConnectedBaseName, &game_account::getServiceConnectedBaseName);
KIV_LUA_FUNCTION(game_account_getServiceConnectedBaseRank, &game_account::getServiceConnectedBaseRank);
KIV_LUA_FUNCTION(game_account_hasServiceAwaiting, &game_account::hasServiceAwaiting);
KIV_LUA_FUNCTION(game_account_isFacebookConnected, &game_account::isFacebookConnected);
KIV_LUA_FUNCTION(game_account_isGameCenterConnected, &game_account::isGameCenterConnected);
KIV_LUA_FUNCTION(game_account_isServiceConnectedBaseNewEmpty, &game_account::isServiceConnectedBaseNewEmpty);
KIV_LUA_FUNCTION(game_account_loginGameCenter, &game_account::loginGameCenter);
KIV_LUA_FUNCTION(game_account_showAchievementsUI, &game_account::showAchievementsUI);
KIV_LUA_FUNCTION(game_account_signinFacebook, &game_account::signinFacebook);
KIV_LUA_FUNCTION(game_account_signoutFacebook, &game_account::signoutFacebook);
