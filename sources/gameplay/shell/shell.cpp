#include "sources/gameplay/shell/shell.h"

#include "sources/gameplay/shell/scene_objects.h"

#include "native/app/app.h"
#include "native/common/config.h"
#include "native/core/call_gate.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/seams.h"
#include "native/core/time.h"
#include "native/core/vary.h"
#include "native/graphics/2d/animsprite.h"
#include "native/graphics/material.h"
#include "native/graphics/textureloader.h"
#include "native/lua/luakivprivate.h"
#include "native/ui/page_manager/page_manager.h"
#include "native/network/chat/chat.h"
#include "native/network/chat/chat_filter.h"
#include "native/lua/script_chat.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/corporationinfo/corporation_info.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"
#include "sources/gameapi/logic/specialoffers/special_offers.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/starbase/star_base_lua.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameplay/camera/cameraorl.h"
#include "sources/gameplay/game.h"
#include "sources/gameplay/hero3d/hero3d.h"
#include "sources/gameplay/idle/idle.h"
#include "sources/gameplay/input/input_manager.h"
#include "sources/gameplay/map/base_border.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/pathfinder/pathfinder_search.h"
#include "sources/gameplay/update_logic/building_update_logic.h"
#include "sources/gameplay/update_logic/hero_update_logic.h"
#include "sources/gameplay/update_logic/heropad_update_logic.h"
#include "sources/gameplay/update_logic/unit_update_logic.h"
#include "sources/gameplay/update_logic/star_base_battle_model.h"
#include "sources/pages/gui_page.h"
#include "sources/tools/game_random.h"
#include "sources/tools/lua_support/request_functions.h"

#include <memory>

namespace game {
namespace {

// The model's questions of the scene, as its replay looks them up: a defender spawns from the pad
// of its type, which counts it; a hero's record names its hero logic, a unit's its unit logic, a
// tower's its building logic, a heal effect a unit or else a building.
bool sceneHolds(gameAPI::AttackInfo::SceneAsk ask, int id) {
    using Ask = gameAPI::AttackInfo::SceneAsk;
    switch (ask) {
    case Ask::padOfHeroType:
        return HeropadUpdateLogic::getHeroPadByHeroType(id) != nullptr;
    case Ask::padSpawned:
        if (HeropadUpdateLogic* pad = HeropadUpdateLogic::getHeroPadByHeroType(id)) {
            pad->countSpawn();
            return true;
        }
        return false;
    case Ask::heroOfId:
        return HeroUpdateLogic::getHeroByUID(id) != nullptr;
    case Ask::unitOfId:
        return UnitUpdateLogic::findByUID(id) != nullptr;
    case Ask::buildingOfUid:
        return BuildingUpdateLogic::findByUID(id) != nullptr;
    case Ask::unitOrBuildingOfId:
        return UnitUpdateLogic::findByUID(id) != nullptr || BuildingUpdateLogic::findByUID(id) != nullptr;
    }
    return false;
}

constexpr int kDefaultMaxLoadingTime = 60; // seconds
constexpr float kReopenFade = 0.3f;        // seconds

// Registered by init, in this order (the content events follow).
constexpr uint8_t kInitEvents[] = {21, 2, 12, 13, 110, 136, 137, 111, 112, 113, 121};
// Unregistered by shutdown.
// clang-format off
constexpr uint8_t kShutdownEvents[] = {
    110, 136, EVENT_MAP_TOUCH, 21, EVENT_STAR_BASE_READY, 2, 12, 13, 137, 111, 112, 113, 121,
    EVENT_STATIC_CONTENT_INFO, EVENT_STATIC_CONTENT_PROGRESS, EVENT_STATIC_CONTENT_DOWNLOADED,
    EVENT_STATIC_CONTENT_SIZE, EVENT_RESOURCES_LOADING_PROGRESS, EVENT_RESOURCES_LOADED};
// clang-format on

void reregister(uint8_t eventId) {
    event::unregisterCallback(eventId, &onEvent);
    event::registerCallback(eventId, &onEvent);
}

// The services of the running shell, one row per entry: who fills each in the program.
constexpr const char* kProgramServices = "the game shell's program services (game::programServices)";
constexpr const char* kRootServices = "the root's shell start (root::startShell)";
#define KIV_SHELL_ENTRY(field, filler, by)                                                                   \
    {{"game::ShellServices::" #field, seams::filler, seams::kShell, by},                                     \
     [](const ShellServices& services) { return services.field != nullptr; }},
// clang-format off
seams::Slot<ShellServices> gServices({
    KIV_SHELL_ENTRY(isAppActive, kProgram, kProgramServices)
    KIV_SHELL_ENTRY(chatIsConnected, kProgram, kProgramServices)
    KIV_SHELL_ENTRY(chatIsConnecting, kProgram, kProgramServices)
    KIV_SHELL_ENTRY(chatRequestHistories, kProgram, kProgramServices)
    KIV_SHELL_ENTRY(chatStart, kProgram, kProgramServices)
    KIV_SHELL_ENTRY(chatSetRoom, kProgram, kProgramServices)
    KIV_SHELL_ENTRY(chatGroupDomain, kProgram, kProgramServices)
    KIV_SHELL_ENTRY(chatPauseRooms, kProgram, kProgramServices)
    KIV_SHELL_ENTRY(contentNeedDownload, kProgram, kRootServices)
    KIV_SHELL_ENTRY(contentQuery, kProgram, kRootServices)
    KIV_SHELL_ENTRY(contentState, kProgram, kRootServices)
    KIV_SHELL_ENTRY(contentDownloadSize, kProgram, kRootServices)
    KIV_SHELL_ENTRY(contentProgress, kProgram, kRootServices)
    KIV_SHELL_ENTRY(contentStartDownload, kProgram, kRootServices)
    KIV_SHELL_ENTRY(restartGame, kProgram, kRootServices)
    KIV_SHELL_ENTRY(reopenPage, kProgram, kProgramServices)
    KIV_SHELL_ENTRY(luaErrorCount, kProgram, kRootServices)
    KIV_SHELL_ENTRY(performanceLevel, kProgram, kRootServices)
    KIV_SHELL_ENTRY(createMapObjects, kProgram, kProgramServices)
    KIV_SHELL_ENTRY(buildingMapObject, kProgram, kProgramServices)
    KIV_SHELL_ENTRY(decorationMapObject, kProgram, kProgramServices)
    KIV_SHELL_ENTRY(resetInactiveTime, kProgram, kRootServices)
    KIV_SHELL_ENTRY(makeProfileRequest, kNone, "a test double: the default makes the star-base action protocol's requests")
});
// clang-format on
#undef KIV_SHELL_ENTRY

class Shell {
public:
    explicit Shell(const ShellServices& services)
        : mServices(gServices.value() = services), mDocuments(services.makeProfileRequest) {}
    ~Shell() { gServices = ShellServices(); }
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    ShellServices& mServices; // the slot's, while the shell runs
    ProfileDocuments mDocuments;
    battle::StarBaseBattleModel mBattleModel;
    bool mInited = false;
    int64_t mLoadingStartTime = 0;
    bool mLoadingTimeExceeded = false;
    bool mResourcesLoadedReported = false;
    bool mGameObjectsCreatedReported = false;
    bool mIdleMade = false;
    bool mSceneUp = false;     // the start made the map, camera, grid and their kin
    bool mTearingDown = false; // a scripts' call during the teardown finds the scene half gone
    SimpleString<64> mDownloadSizeCallback;

    bool isAppActive() const { return mServices.isAppActive ? mServices.isAppActive() : app::isActive(); }
    void onResourcesLoaded();
    void buildScene(gameAPI::StarBase* base);
    // False when a script called meanwhile released the base.
    bool createSceneObjects(gameAPI::StarBase* base, const gameAPI::profile::BaseWatch& watch);
    void onContentInfo();
    void onContentDownloaded(void* data);
    void onChatConnectResult();
};

std::unique_ptr<Shell> gShell;

bool shellIsInited() {
    return gShell && gShell->mInited;
}

void shellSetProfile(const void* data, uint32_t size, const char* md5) {
    setProfile(static_cast<const char*>(data), size, md5);
}

void onRequestFinished(uint8_t, void* data) {
    if (gShell && data) gShell->mDocuments.onRequestFinished(*static_cast<GSProtocol::Response*>(data));
}

void restartGame() {
    if (gShell && gShell->mServices.restartGame) gShell->mServices.restartGame();
}

// Waits in the root queue until the application is active, then runs fn until it answers true;
// an fn that answers false runs again once the outermost call has ended, so what it ended has
// been freed by then.
class DeferredCaller : public Vary {
public:
    explicit DeferredCaller(bool (*fn)(bool), bool flag = false) : mFn(fn), mFlag(flag) {}
    bool update(float) override {
        if (!gShell) return false;
        if (!gShell->isAppActive()) {
            KIV_LOG_INFO("wait\n");
            return true;
        }
        if (mWaiting && luaKiv::getSafePointCount() == mSafePoint) return true;
        if (mFn(mFlag)) return false;
        mWaiting = true;
        mSafePoint = luaKiv::getSafePointCount();
        return true;
    }
    void destroy() override { delete this; }

private:
    bool (*mFn)(bool);
    bool mFlag;
    bool mWaiting = false;
    uint32_t mSafePoint = 0;
};

// A defender hero's death, as the attack state reports it, frees a place for the hero pads.
void onDefenderHeroDied() {
    herospawn::onDefenderKilled();
}

void queueDeferred(DeferredCaller* caller) {
    if (!vary::add(caller, kRootQueue)) {
        KIV_LOG_ERROR("The root queue is missing: a deferred game step is dropped\n");
        caller->destroy();
    }
}

// A base that arrives while a game runs (a script asked for it without shutting the game down)
// replaces that game: the running one is shut down as the scripts' shutdown does it, and the new
// one starts after the safe point, once what the teardown ended has been freed.
bool deferredGameStart(bool) {
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    if (!base) return true;
    if (gShell->mSceneUp) {
        KIV_LOG_WARNING("game::init: a game runs; it is shut down before the next base starts\n");
        shutdown();
        return false;
    }
    init(base->getMode());
    return true;
}

bool deferredDownloadingFinish(bool starterDownloaded) {
    if (starterDownloaded)
        restartGame();
    else if (gameAPI::profile::getStarBase())
        startLoadingResources();
    return true;
}

void Shell::onContentInfo() {
    const int state = mServices.contentState ? mServices.contentState() : 0;
    if (state == csDownloadNeeded) {
        reregister(EVENT_STATIC_CONTENT_PROGRESS);
        reregister(EVENT_STATIC_CONTENT_DOWNLOADED);
        luaKiv::callLuaProc("Loading", "startDownloading",
                            mServices.contentDownloadSize ? mServices.contentDownloadSize() : -1);
        if (mServices.contentStartDownload) mServices.contentStartDownload();
    } else if (state == csQueryFailed) {
        platform::showMessageBox("Error has occurred while requesting content info!", "Error", &restartGame);
    }
}

void Shell::onContentDownloaded(void* data) {
    event::unregisterCallback(EVENT_STATIC_CONTENT_PROGRESS, &onEvent);
    event::unregisterCallback(EVENT_STATIC_CONTENT_DOWNLOADED, &onEvent);
    const int state = mServices.contentState ? mServices.contentState() : 0;
    if (state == csDownloaded) {
        queueDeferred(new DeferredCaller(&deferredDownloadingFinish, data && *static_cast<bool*>(data)));
    } else if (state == csDownloadFailed) {
        platform::showMessageBox("Error", "Error has occurred while downloading content info!", &restartGame);
    }
}

void Shell::onChatConnectResult() {
    if (mServices.chatIsConnected && mServices.chatIsConnected()) {
        if (mServices.chatSetRoom) mServices.chatSetRoom(chat::getGlobalChatJID(), 0, false);
        updateCorporationChatRoomAddress();
        if (mInited) luaKiv::callLuaProc(nullptr, "onChatConnected");
    } else if (mInited) {
        luaKiv::callLuaProc(nullptr, "onChatNotConnected");
    }
}

// The tiles of the base's surface, and the idle objects where the performance allows them and
// the base is neither attacked nor in space.
void Shell::buildScene(gameAPI::StarBase* base) {
    map::createMapContent();
    const int level = mServices.performanceLevel ? mServices.performanceLevel() : 1;
    if (level <= 0 || base->getMode() == gameAPI::StarBase::modeAttack ||
        base->getState() == gameAPI::StarBase::stateSpace)
        return;
    idle::init(kIdleConfig);
    mIdleMade = true;
    const plist::Elem placements = map::getLoadedInfo().getElement("idles");
    for (uint32_t i = 0; i < placements.getNumElems(); ++i)
        idle::create(placements.getElementAt(i));
}

bool Shell::createSceneObjects(gameAPI::StarBase* base, const gameAPI::profile::BaseWatch& watch) {
    luaKiv::LuaRef ref = luaKiv::callLuaFunc<luaKiv::LuaRef>(nullptr, "luaCreateGameAPIEventHandler");
    if (!watch.holds()) {
        luaKiv::unref(ref);
        return false;
    }
    auto* handler = new GameAPIEventHandler();
    handler->setHandlerRef(ref);
    base->setEventHandler(handler);
    // From here on what the model places gets its map object at once, also what the walk's scripts
    // buy or are given on the way; the walk makes those of what stood as it began.
    GameAPIEventHandler::setMapObjectHooks(mServices.buildingMapObject, mServices.decorationMapObject);
    gameAPI::AttackInfo::setSceneHook(&sceneHolds);
    seams::setStanding(seams::kScene, true);
    if (mServices.createMapObjects) mServices.createMapObjects();
    if (!watch.holds()) {
        GameAPIEventHandler::setMapObjectHooks(nullptr, nullptr);
        gameAPI::AttackInfo::setSceneHook(nullptr);
        seams::setStanding(seams::kScene, false);
        return false;
    }
    if (mServices.resetInactiveTime) mServices.resetInactiveTime();
    return true;
}

void Shell::onResourcesLoaded() {
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    if (!mInited || !base) return;
    if (!mResourcesLoadedReported) {
        platform::trackEvent("start_game", "orl_start", "resources_loaded", "");
        mResourcesLoadedReported = true;
    }
    const int64_t elapsed = kiv_time::getSecondsSince(mLoadingStartTime);
    if (base->getMode() == gameAPI::StarBase::modeAttack && base->getAttackInfo()->getTimerEnabled()) {
        const int maxTime = config::get(config::getIndexByName("config"))
                                .getElement("game")
                                .getElement("max_loading_time")
                                .getInt(kDefaultMaxLoadingTime);
        if (elapsed > maxTime) {
            mLoadingTimeExceeded = true;
            if (mServices.reopenPage)
                mServices.reopenPage();
            else
                seams::reachedEmpty(seams::find("game::ShellServices::reopenPage"));
            return;
        }
    }
    buildScene(base);
    // Each script called from here on may release the base (a star-base request) or shut the
    // game down: the scene is then built no further.
    const gameAPI::profile::BaseWatch watch;
    const auto stopped = [&] { return !watch.holds() || !mInited || !mSceneUp; };
    luaKiv::callLuaProc(nullptr, "onResourcesLoaded");
    if (stopped()) return;
    loadProfile();
    if (stopped()) return;
    battle::installModel(&mBattleModel);
    // An attack's and a replay's searches spend a budget of nodes, not of time, so that a battle
    // searches the same ways on any machine; the own base keeps the time budget.
    const int mode = base->getMode();
    if (mode == gameAPI::StarBase::modeAttack || mode == gameAPI::StarBase::modeReplay)
        pathfinder::setSearchClock(&pathfinder::nodeCountClock);
    if (!createSceneObjects(base, watch) || stopped()) return;
    input_manager::init();
    if (base->getState() == gameAPI::StarBase::stateSpace &&
        (base->getMode() == gameAPI::StarBase::modeAttack ||
         base->getMode() == gameAPI::StarBase::modeReplay))
        map::openSpacePlatformApproaches();
    if (!base->isStarted()) base->start();
    luaKiv::callLuaProc(nullptr, "onAfterSceneLoaded");
    if (stopped()) return;
    if (!mGameObjectsCreatedReported) {
        SimpleString<16> errors;
        errors.appendFormatTruncated("%u", mServices.luaErrorCount ? mServices.luaErrorCount() : 0u);
        platform::setCustomParam("num_lua_errors", errors.c_str());
        platform::trackEvent("start_game", "orl_start", "game_objects_created", "");
        mGameObjectsCreatedReported = true;
    }
    event::send(EVENT_GAME_SCENE_READY, base);
}

// The program's chat: the swear filter, the player and the country.
void programChatStart(const char* playerId, const char* playerName, const char* countryCode) {
    chat::setSwearingFilter(config::get(config::getIndexByName("swearing")));
    chat::init(playerId, playerName, true);
    chat::connect(countryCode);
}

void programChatRequestHistories() {
    for (int room = 0; room < chat::kNumChatRooms; ++room)
        if (chat::isChatRoomAvailable(room)) chat::getChatRoomHistory(room);
}

// The game page again, with the current page's parameters.
void programReopenPage() {
    const PageParams* params = page_manager::getLastPageParams();
    pages::switchToPage(GUIPage::kName, params ? *params : PageParams(), kReopenFade);
}

// A downloaded picture (a path in the documents) as a material named by that path, its texture
// coordinates covering the image's own part of the texture; one reference for the caller.
RefCount* programOfferMaterial(const char* path) {
    if (!path || !*path) return nullptr;
    return Material::create(path, ".", file::stDocuments);
}

} // namespace

ShellServices programServices() {
    ShellServices services;
    services.isAppActive = &app::isActive;
    services.chatIsConnected = &chat::isConnected;
    services.chatIsConnecting = &chat::isConnecting;
    services.chatRequestHistories = &programChatRequestHistories;
    services.chatStart = &programChatStart;
    services.chatSetRoom = &chat::setChatRoom;
    services.chatGroupDomain = &chat::getGroupChatDomain;
    services.chatPauseRooms = &chat::pauseRooms;
    services.reopenPage = &programReopenPage;
    services.createMapObjects = &createStarBaseMapObjects;
    services.buildingMapObject = &buildingMapObjectHook;
    services.decorationMapObject = &decorationMapObjectHook;
    return services;
}

namespace {

// What the scripts' game-control functions reach while the shell runs.
const lua_support::GameShellCalls kScriptCalls = {
    &onEvent,
    &isLoadingTimeExceeded,
    [] { setLoadingTimeExceeded(false); },
    &shutdown,
    &startListenInput,
    &update,
    &saveProfile,
    &setCanReceiveDownloadSize,
    &updateCorporationChatRoomAddress,
    [] { requestSpaceStarBase(nullptr); },
};

} // namespace

bool start(const ShellServices& services) {
    if (gShell) {
        KIV_LOG_ERROR("The game shell is started already\n");
        return false;
    }
    gShell = std::make_unique<Shell>(services);
    gShell->mDocuments.loadLocal();
    applyLanguageSetting();
    setIsInitedHook(&shellIsInited);
    gameAPI::setOfferMediaHooks({&programOfferMaterial, &TextureLoader::use2xTextures});
    seams::setStanding(seams::kShell, true);
    gameAPI::profile::setGameHooks(&shellSetProfile, &shellIsInited);
    lua_support::setGameShellCalls(&kScriptCalls);
    event::registerCallback(EVENT_GS_REQUEST_FINISHED, &onRequestFinished);
    return true;
}

void stop() {
    if (!gShell) return;
    shutdown();
    seams::setStanding(seams::kShell, false);
    event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &onRequestFinished);
    gameAPI::profile::setGameHooks(nullptr, nullptr);
    lua_support::setGameShellCalls(nullptr);
    gameAPI::setOfferMediaHooks({});
    setIsInitedHook(nullptr);
    if (hero3d::isInited()) hero3d::shutdown();
    gShell.reset();
}

void init(int mode) {
    // The scripts' start may release the base: it is freed once init is done, and init stops
    // there without touching it.
    const luaKiv::CallScope hold;
    const gameAPI::profile::BaseWatch watch;
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    if (!gShell || !base) return;
    Shell& shell = *gShell;
    if (shell.mSceneUp || shell.mTearingDown) {
        // Its modules are up: a second start would make them twice.
        KIV_LOG_ERROR("game::init: a game runs already\n");
        return;
    }
    const ShellServices& services = shell.mServices;
    // The scripts about to start hold their profile defaults until their own load: nothing is
    // saved before it, neither by this start's scripts nor by an exit on the way.
    shell.mDocuments.forgetLoad();
    // A start that follows a start the scripts cut short finds these registered already.
    for (uint8_t id : kInitEvents)
        reregister(id);
    registerContentEvents();

    luaKiv::loadScript(kGameLogicScript, file::stData);
    luaKiv::callLuaProc(nullptr, "GameLogicInit");
    if (!watch.holds()) {
        KIV_LOG_WARNING("game::init: the star base was released by GameLogicInit\n");
        return;
    }

    if (mode == gameAPI::StarBase::modeOwn && !base->isEventOwnMode()) {
        const bool connecting = services.chatIsConnecting && services.chatIsConnecting();
        if (connecting || (services.chatIsConnected && services.chatIsConnected())) {
            if (connecting) KIV_LOG_WARNING("Warn: chat is in connecting state on game::init\n");
            if (services.chatRequestHistories) services.chatRequestHistories();
        } else if (services.chatStart) {
            services.chatStart(base->getPlayerId(), base->getPlayerInfo()->getName(),
                               base->getPlayerInfo()->getSelectedCountryCode());
        }
    }

    shell.mSceneUp = true;
    map::init();
    map::loadFromPlist(kMapConfig, file::stData);
    const bool space = base->getState() == gameAPI::StarBase::stateSpace;
    cameraorl::init();
    pathfinder::init(kGridSize, kGridSize, space);
    const math::Vec2 centre = map::getMapSizeInPoints() * 0.5f;
    cameraorl::setPos(centre.x, centre.y, cameraorl::aForce);
    starbase_border::create(space);
    hero3d::init(); // once; without its resources heroes run without models
    herospawn::init();
    setDefenderHeroDiedHook(&onDefenderHeroDied);
    GameRandom::startTimer(kGameToolsQueue);

    if (services.contentNeedDownload && services.contentNeedDownload()) {
        if (services.contentQuery) services.contentQuery();
    } else {
        startLoadingResources();
    }
    // The loading scripts may have released the base; the modules are up all the same, and the
    // teardown that follows needs the mark.
    initOfferForAdvisor();
    shell.mInited = true;
}

void startLoadingResources() {
    if (!gShell) return;
    registerContentEvents();
    gameAPI::StarBase* base = gameAPI::profile::getStarBase(); // nil to the scripts when none
    if (luaKiv::callLuaFunc<bool>(nullptr, "luaCheckNeedDownloadResources", base)) {
        luaKiv::callLuaProc(nullptr, "luaShowDownloadResourcesConfirmationDialog");
        return;
    }
    luaKiv::callLuaProc("Loading", "finishDownloading");
    reregister(EVENT_RESOURCES_LOADED);
    reregister(EVENT_RESOURCES_LOADING_PROGRESS);
    luaKiv::callLuaProc(nullptr, "luaUnloadUnneededAndLoad", gameAPI::profile::getStarBase());
}

void registerContentEvents() {
    reregister(EVENT_STATIC_CONTENT_SIZE);
    reregister(EVENT_STATIC_CONTENT_INFO);
}

void onEvent(uint8_t eventId, void* data) {
    if (!gShell) return;
    Shell& shell = *gShell;
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    switch (eventId) {
    case 2:
        if (base && base->isStarted()) {
            saveProfile();
            submitProfile();
        }
        break;
    case 12:
        luaKiv::callLuaProc(nullptr, "onAppDeactivate");
        break;
    case 13:
        luaKiv::callLuaProc(nullptr, "onAppActivate");
        break;
    case EVENT_RESOURCES_LOADING_PROGRESS:
        // The loader sends the percent as the pointer's value.
        luaKiv::callLuaProc(nullptr, "onLoadingProgressChanged", int(reinterpret_cast<intptr_t>(data)));
        break;
    case EVENT_RESOURCES_LOADED:
        event::unregisterCallback(EVENT_RESOURCES_LOADING_PROGRESS, &onEvent);
        event::unregisterCallback(EVENT_RESOURCES_LOADED, &onEvent);
        if (!data)
            shell.onResourcesLoaded();
        else if (shell.mInited)
            luaKiv::callLuaProc(nullptr, "onResourcesLoadingFailed"); // the scripts decide what follows
        break;
    case EVENT_CHAT_MESSAGE_RECEIVED:
        if (data)
            luaKiv::callLuaProc(nullptr, "onChatMessageReceived",
                                static_cast<chat::AbstractMessageResponse*>(data));
        break;
    case EVENT_CHAT_CONNECTION_RESULT:
        shell.onChatConnectResult();
        break;
    case EVENT_CHAT_DISCONNECTED:
        luaKiv::callLuaProc(nullptr, "onChatDisconnected");
        break;
    case EVENT_CHAT_ROOM_CONNECTED:
        luaKiv::callLuaProc(nullptr, "onChatRoomConnected", data ? *static_cast<int*>(data) : -1);
        break;
    case EVENT_MAP_TOUCH:
        if (data) input_manager::onInput(*static_cast<const app::InputEvent*>(data));
        break;
    case EVENT_STAR_BASE_READY:
        event::unregisterCallback(EVENT_STAR_BASE_READY, &onEvent);
        if (!base) {
            KIV_LOG_ERROR("A star base was announced, but there is none\n");
            break;
        }
        shell.mLoadingStartTime = kiv_time::getSecondsSince1970();
        queueDeferred(new DeferredCaller(&deferredGameStart));
        break;
    case EVENT_STAR_BASE_FOUND:
        if (const auto* found = static_cast<const StarBaseFound*>(data))
            luaKiv::callLuaProc(nullptr, "onStarBaseFound", found->playerId ? found->playerId : "",
                                found->online);
        break;
    case EVENT_ATTACK_STATUS_CHANGED:
        luaKiv::callLuaProc(nullptr, "onAttackStatusChanged");
        break;
    case EVENT_STATIC_CONTENT_INFO:
        shell.onContentInfo();
        break;
    case EVENT_STATIC_CONTENT_DOWNLOADED:
        shell.onContentDownloaded(data);
        break;
    case EVENT_STATIC_CONTENT_PROGRESS:
        luaKiv::callLuaProc("Loading", "setDownloadProgress",
                            shell.mServices.contentProgress ? shell.mServices.contentProgress() : -1);
        break;
    case EVENT_STATIC_CONTENT_SIZE:
        if (!shell.mDownloadSizeCallback.empty())
            luaKiv::callLuaProc(nullptr, shell.mDownloadSizeCallback.c_str(),
                                data ? *static_cast<int*>(data) : 0);
        break;
    case EVENT_SPACE_STAR_BASE_SWITCH:
        event::unregisterCallback(EVENT_SPACE_STAR_BASE_SWITCH, &onEvent);
        event::send(EVENT_STAR_BASE_READY, base);
        break;
    default:
        break;
    }
}

namespace {

// The scene's modules in the order they go; a full shutdown tells the scripts and saves between.
void tearDownScene(bool full) {
    Shell& shell = *gShell;
    // The map goes: what the model places from now on waits for the next scene's walk.
    GameAPIEventHandler::setMapObjectHooks(nullptr, nullptr);
    gameAPI::AttackInfo::setSceneHook(nullptr);
    seams::setStanding(seams::kScene, false);
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    if (full && base) base->setEventHandler(nullptr);
    starbase_border::destroy();
    if (full) {
        luaKiv::callLuaProc(nullptr, "onBeforeShutdownGame");
        saveProfile();
        submitProfile();
    }
    GameRandom::stopTimer();
    vary::clearQueue(kGameToolsQueue);
    vary::clearQueue(map::kQueue);
    input_manager::shutdown();
    vary::clearQueue(kGameEffectsQueue);
    // The next base loads its own; the space switch keeps these for the same base.
    if (full) AnimSprite::removeAllFramesStorages();
    battle::installModel(nullptr);
    pathfinder::setSearchClock(nullptr);
    setDefenderHeroDiedHook(nullptr);
    herospawn::shutdown();
    for (uint8_t id : kShutdownEvents)
        event::unregisterCallback(id, &onEvent);
    if (full) luaKiv::callLuaProc(nullptr, "onShutdownGame");
    cameraorl::shutdown();
    map::destroySprites();
    map::shutdown();
    if (shell.mIdleMade) idle::shutdown();
    shell.mIdleMade = false;
    if (shell.mServices.chatPauseRooms)
        shell.mServices.chatPauseRooms();
    else
        seams::reachedEmpty(seams::find("game::ShellServices::chatPauseRooms"));
    pathfinder::shutdown();
    shell.mSceneUp = false;
}

} // namespace

void shutdown() {
    if (!gShell) return;
    Shell& shell = *gShell;
    if (shell.mTearingDown) {
        KIV_LOG_WARNING("game::shutdown: the game is being shut down already\n");
        return;
    }
    if (!shell.mInited) {
        for (uint8_t id : {EVENT_RESOURCES_LOADING_PROGRESS, EVENT_RESOURCES_LOADED, EVENT_STAR_BASE_READY})
            event::unregisterCallback(id, &onEvent);
        return;
    }
    shell.mTearingDown = true;
    tearDownScene(true);
    shell.mTearingDown = false;
    shell.mInited = false;
    event::send(EVENT_GAME_SHUTDOWN, nullptr);
}

bool sceneStands() {
    return gShell && gShell->mSceneUp;
}

bool requestSpaceStarBase(const char*) {
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    if (!gShell || !gShell->mInited || gShell->mTearingDown || !base) {
        KIV_LOG_ERROR("requestSpaceStarBase: no game runs\n");
        return false;
    }
    gameAPI::protocol::sendActions(false);
    reregister(EVENT_SPACE_STAR_BASE_SWITCH);
    // The scene goes; the shell stays started, with the base's script handler and the documents.
    const gameAPI::profile::BaseWatch watch;
    gShell->mTearingDown = true;
    tearDownScene(false);
    gShell->mTearingDown = false;
    if (!watch.holds()) {
        // What the teardown's map objects called released the base: no base to switch.
        KIV_LOG_WARNING("requestSpaceStarBase: the star base was released by the teardown\n");
        event::unregisterCallback(EVENT_SPACE_STAR_BASE_SWITCH, &onEvent);
        return false;
    }
    if (base->isStarted()) base->stop();
    reregister(EVENT_STAR_BASE_READY); // a star-base request may have registered it already
    base->setState(base->getState() == gameAPI::StarBase::stateSpace ? gameAPI::StarBase::stateOwn
                                                                     : gameAPI::StarBase::stateSpace);
    event::send(EVENT_SPACE_STAR_BASE_SWITCH, nullptr);
    gameAPI::profile::switchOwnBaseUrl();
    return true;
}

void update(float dt) {
    if (!gShell) return;
    if (gShell->mInited) {
        cameraorl::update(dt);
        input_manager::update(dt);
    }
    gShell->mDocuments.update(dt);
}

void startListenInput() {
    reregister(EVENT_MAP_TOUCH); // once, however often the scripts ask
    event::send(EVENT_GAME_INPUT_STARTED, nullptr);
}

void setCanReceiveDownloadSize(bool receive) {
    if (gShell) gShell->mDownloadSizeCallback = receive ? "luaOnGotDownloadContentSize" : "";
}

void updateCorporationChatRoomAddress() {
    if (!gShell) return;
    const ShellServices& services = gShell->mServices;
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    if (!services.chatIsConnected || !services.chatIsConnected() || !base) return;
    const char* id = base->getCorporationInfo()->getId();
    SimpleString<256> room, donateRoom;
    if (id && *id) {
        const char* domain = services.chatGroupDomain ? services.chatGroupDomain() : "";
        room.appendFormatTruncated("%s@%s", id, domain ? domain : "");
        donateRoom.appendFormatTruncated("donate_%s@%s", id, domain ? domain : "");
    }
    if (services.chatSetRoom) {
        services.chatSetRoom(room.c_str(), 1, true);
        services.chatSetRoom(donateRoom.c_str(), 3, true);
    }
    if (GameAPIEventHandler* handler = base->getEventHandler()) handler->onCorporationChanged();
}

bool isLoadingTimeExceeded() {
    return gShell && gShell->mLoadingTimeExceeded;
}

void setLoadingTimeExceeded(bool exceeded) {
    if (gShell) gShell->mLoadingTimeExceeded = exceeded;
}

void setProfile(const char* data, uint32_t size, const char* md5Text) {
    if (gShell) gShell->mDocuments.setServerProfile(data, size, md5Text);
}

void loadProfile() {
    if (!gShell || !ProfileDocuments::modeAllowsProfiles()) return;
    applyLanguageSetting();
    gShell->mDocuments.load();
}

void saveProfile() {
    if (gShell) gShell->mDocuments.save();
}

void submitProfile() {
    if (gShell) gShell->mDocuments.submit();
}

void applyLanguageSetting() {
    if (gShell) gShell->mDocuments.applyLanguageSetting();
}

ProfileDocuments* getProfileDocuments() {
    return gShell ? &gShell->mDocuments : nullptr;
}

} // namespace game
