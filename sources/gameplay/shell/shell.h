// The game shell: the glue between the engine's events, the star-base model and the game scripts.
// Started by the application root (start/stop), it holds the profile documents and installs the
// hooks the game model declares for it. When a star base is ready (event 130) it waits for the
// application to be active, runs "scripts/GameLogic.lua", starts the chat, map, camera,
// pathfinding grid and base border, lets the scripts load their resources, builds the scene on
// event 76 and announces it with event 131; shutdown takes the game side down again. One shell
// object exists between start and stop; the game:: functions reach it. Main thread only.
#pragma once

#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameplay/game_shell.h"
#include "sources/pages/base_page.h"
#include "sources/gameplay/profile_documents.h"

#include <cstdint>

namespace game {

// Engine events the shell sends.
constexpr uint8_t EVENT_GAME_SCENE_READY = 131;       // data: the star base
constexpr uint8_t EVENT_GAME_INPUT_STARTED = 142;     // no data
constexpr uint8_t EVENT_GAME_SHUTDOWN = 148;          // no data
constexpr uint8_t EVENT_SPACE_STAR_BASE_SWITCH = 149; // no data
// Engine events of the static content download the shell follows.
constexpr uint8_t EVENT_MAP_TOUCH = pages::kMapTouchEvent; // data: the touch record the pages send
constexpr uint8_t EVENT_STATIC_CONTENT_INFO = 139;
constexpr uint8_t EVENT_STATIC_CONTENT_DOWNLOADED = 140; // data: bool* a "starter" pack came, or null
constexpr uint8_t EVENT_STATIC_CONTENT_PROGRESS = 141;
constexpr uint8_t EVENT_STATIC_CONTENT_SIZE = 143; // data: the size in bytes (int)

constexpr int kRootQueue = 9; // the deferred starts wait here
constexpr int kGameEffectsQueue = 12;
constexpr int kGameToolsQueue = 16; // the game clock
constexpr int kGridSize = 84;
constexpr const char* kGameLogicScript = "scripts/GameLogic.lua";
constexpr const char* kMapConfig = "configs/map.plist";
constexpr const char* kIdleConfig = "configs/idle.plist";

// The static content download's states as the shell reads them.
enum ContentState { csDownloadNeeded = 2, csQueryFailed = 3, csDownloaded = 5, csDownloadFailed = 6 };

// What the shell asks of modules around it. An unset entry does nothing and answers false, 0 or
// null, except where noted.
struct ShellServices {
    bool (*isAppActive)() = nullptr; // unset: the application core's flag
    // The chat of the own base.
    bool (*chatIsConnected)() = nullptr;
    bool (*chatIsConnecting)() = nullptr;
    void (*chatRequestHistories)() = nullptr; // of the joined rooms
    void (*chatStart)(const char* playerId, const char* playerName, const char* countryCode) = nullptr;
    bool (*chatSetRoom)(const char* jid, int slot, bool withHistory) = nullptr;
    const char* (*chatGroupDomain)() = nullptr;
    void (*chatPauseRooms)() = nullptr; // joined rooms inactive, the chat stays connected
    // The static content download.
    bool (*contentNeedDownload)() = nullptr;
    void (*contentQuery)() = nullptr; // answered by event 139
    int (*contentState)() = nullptr;
    int (*contentDownloadSize)() = nullptr;
    int (*contentProgress)() = nullptr;
    void (*contentStartDownload)() = nullptr;
    // The application root.
    void (*restartGame)() = nullptr; // the root's restart of the game side
    void (*reopenPage)() = nullptr;  // switches to the game page again (an over-long attack load)
    unsigned (*luaErrorCount)() = nullptr;
    int (*performanceLevel)() = nullptr; // unset: 1, idle objects allowed
    // The scene's map objects of the base, after its script event handler is installed.
    void (*createMapObjects)() = nullptr;
    // The map object of a building or decoration placed while the scene stands (bought, given,
    // placed by the editor): installed into the model once the scene's walk has returned and
    // removed when the teardown starts.
    MapObjectHook buildingMapObject = nullptr;
    MapObjectHook decorationMapObject = nullptr;
    // Once the scene objects exist: the restart checker counts the inactive time from now.
    void (*resetInactiveTime)() = nullptr;
    // The profile upload's requests; unset: the star-base action protocol's.
    ProfileDocuments::RequestMaker makeProfileRequest = nullptr;
};

// The program's services: the chat module, the application core, the pages and the scene's map
// objects.
ShellServices programServices();

// Root start-up and exit: the shell with its services, the local profile loaded and the model's
// hooks installed; stop takes the game side down, releases the documents and removes the hooks.
bool start(const ShellServices& services);
void stop();

// The game side. init is run by the deferred start; the others are the scripts' and the model's.
void init(int mode);
void onEvent(uint8_t eventId, void* data);
void shutdown();
void update(float dt);
void startListenInput();
void registerContentEvents();
void startLoadingResources();
void setCanReceiveDownloadSize(bool receive);
void updateCorporationChatRoomAddress();
// Switches the own base between the ground and the space state: the scene goes and comes back
// for the other state through events 149 and 130. The argument is not used. False without a game.
bool requestSpaceStarBase(const char* unused);
// Whether the scene (map, camera, grid and their kin) stands: a script's request or shutdown may
// tear it down while the scene is being built.
bool sceneStands();
bool isLoadingTimeExceeded();
void setLoadingTimeExceeded(bool exceeded);

// The profile documents (no-ops while the shell is stopped).
void setProfile(const char* data, uint32_t size, const char* md5Text);
void loadProfile();
void saveProfile();
void submitProfile();
void applyLanguageSetting();
ProfileDocuments* getProfileDocuments(); // null while stopped

} // namespace game
