// The profile module: the game API's request queue, the update queue the star base runs in, and
// the one current star base the game model works on (null while none is built). It asks the game
// server for the base of each mode, builds it from the answer, and makes the requests on the
// loaded base (attack start and finish, player name), the developer's player search and the
// store purchases. init and shutdown start and stop it with the game side.
#pragma once

#include <cstdint>

namespace GSProtocol {
struct Queue;
struct Response;
} // namespace GSProtocol
namespace gs_protocol {
class KeyValues;
}
namespace game_logic::profile_data {
class ProfileData;
}
namespace purchase {
struct PurchaseFinishInfo;
}

namespace gameAPI {

class StarBase;

namespace profile {

constexpr int kRootVaryQueue = 9;     // "VARY_ROOT_QUEUE", made by the application root
constexpr int kGameAPIVaryQueue = 10; // "VARY_GAME_API_QUEUE", made here: the star base runs in it

enum BaseType { btOwn = 0, btEditor = 1, btEvent = 2 };
enum StarBaseSearchParam { sbspGameCenter = 0, sbspEmail, sbspFBId, sbspPlayerName, numStarBaseSearchParams };

// Makes the request queue and update queue 10, registers for events 80, 67 and 82 and starts the
// action protocol. Reports a second start ("!gInited", "gGameAPIQueue == 0") and then does nothing.
void init();
void shutdown(); // releases the base, then removes both queues; nothing when not started
bool isInited();
void onEvent(uint8_t eventId, void* data);

// The queue every game-logic request passes to the game-server client; null while stopped.
GSProtocol::Queue* getGameAPIQueue();

StarBase* getStarBase();        // null while there is no base
StarBase* getStarBaseChecked(); // reports "gStarBase != nullptr" when there is none
void setStarBase(StarBase* starBase);
// Forgets the base when it is the current one or the kept one (called as a base ends); no
// BaseWatch taken before holds afterwards.
void releaseStarBase(const StarBase* starBase);
// Posts EVENT_STAR_BASE_RELEASE, deletes the current base (unless one is kept for a restart),
// stops the action protocol and forgets the attack and set-name requests. The base ends at once;
// inside a script call its free waits until the outermost call returns.
void releaseStarBase();
bool isReleasingStarBase(); // the release event is out; a star-base request now is refused

namespace detail {
StarBase* const* currentStarBaseSlot(); // where the current base is kept
const uint64_t* releaseCount();         // bases released or dropped so far, in this run
} // namespace detail

// Taken before calling a script that may release the base (any handler of a base event): afterwards
// holds() says whether the current base is still the one it was and none was released meanwhile.
// When not, the caller stops without touching the base or its objects and sends no action.
// Inline and kept in registers: the star base's step asks it once per process.
class BaseWatch {
public:
    BaseWatch()
        : mSlot(detail::currentStarBaseSlot()), mReleaseCount(detail::releaseCount()), mCurrent(*mSlot),
          mReleases(*mReleaseCount) {}
    bool holds() const { return mReleases == *mReleaseCount && *mSlot == mCurrent; }

private:
    StarBase* const* mSlot;
    const uint64_t* mReleaseCount;
    const StarBase* mCurrent;
    uint64_t mReleases;
};

const char* getRequestBaseUrl(); // the path of the last star-base request, without its action
bool isStarBaseRequesting();     // a star-base request or a player search is in flight
bool isRevengeAttack();

// Star-base requests: true when the request was sent.
bool requestOwnStarBase(int kind);
bool requestGuestStarBase(const char* playerId);
bool requestMission(int unused, const char* missionName);
bool requestStarBaseForAttack(const char* playerId, bool afterDownloadContent, bool addReinforcementSquad,
                              bool event);
bool requestStarBaseForPVPAttack(bool tournament);
bool requestStarBaseForPVPReplay(bool tournament, const char* matchId);
bool requestStarBaseForReplay(const char* matchId, bool event);
bool requestStarBaseForRevenge(int starPortUID);
bool requestStarBaseForTutorialAttack(const char* companyMissionId);
bool requestStarBaseForWarAttack(int32_t starBaseId, int32_t starPortBuildId);
bool devRequestMission(const char* playerId, bool space);
bool devRequestStarBase(const char* playerId, bool event, bool space);
bool devRequestStarBaseForAttack(const char* playerId, int group, bool company, bool space);
// The one place that releases the old base and sends a star-base request to baseUrl/action.
bool requestStarBaseImpl(const char* baseUrl, const char* action, gs_protocol::KeyValues* args);

bool switchOwnBaseUrl();       // "space_sb_owner" or "owner" by the base's state; no request
void keepStarBaseForRestart(); // the next own-base request takes the base back without a request
bool hasKeptStarBase();
void dropKeptStarBase(); // at the exit: the kept base goes

// One-shot options of the next star-base request, and values set by the application root.
void setAfterVideoAd();
bool isAfterVideoAd(); // the next star-base request follows a watched video
void setMatchTypeAfterVideoAd(const char* matchType);
void setPremium(bool premium);
// Set by the root when the host runs a mini game beside the content download (never here).
void setMiniGameMode(bool on);
bool isMiniGameMode();
// The account a migration came from, sent with the next own-base request; "" when none.
void setSourceAccountId(const char* sourceId);
const char* getSourceAccountId();

// Requests on the loaded base and the developer's player search (true when sent).
bool requestAttackStart(int32_t starPortBuildId);
bool requestAttackFinish(bool flagged, const char* stats, const char* savedUnits, const char* endReason,
                         int32_t battleTime);
bool requestToSetupPlayerName(const char* playerName, bool setToZero);
bool searchStarBase(int type, const char* value, const char* playerName);

// Store products and purchases.
constexpr int numPurchaseItems = 34;
int getPurchaseItemByName(const char* name); // numPurchaseItems when unknown
const char* getPurchaseItemName(int item);   // "" outside the table
bool startPurchase(int item);
bool startPurchaseByName(const char* name);
void onItemPurchased(const purchase::PurchaseFinishInfo& result);
bool hasSyncActions();
void applySyncActions();

// Neighbours outside the game model, installed by their owners (tests install fakes). Without
// them: no saved script profile is handed over, the game shell counts as not started, nothing
// restarts the game side and no service hears of a loaded own profile.
typedef void (*SetProfileHook)(const void* data, uint32_t size, const char* md5);
typedef bool (*IsGameInitedHook)();
typedef void (*RestartGameHook)();
typedef void (*ProfileLoadedHook)(const game_logic::profile_data::ProfileData& profile);
void setGameHooks(SetProfileHook setProfile, IsGameInitedHook isGameInited);
void setRestartGameHook(RestartGameHook restart);
void runRestartGameHook(); // the installed restart, when there is one
void setProfileLoadedHook(ProfileLoadedHook onProfileLoaded);

} // namespace profile

// The current base, as the game code reads it everywhere.
inline StarBase* getStarBase() {
    return profile::getStarBase();
}
inline StarBase* getStarBaseChecked() {
    return profile::getStarBaseChecked();
}

} // namespace gameAPI
