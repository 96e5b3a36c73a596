#include "sources/gameapi/logic/starbase/star_base.h"

#include "native/core/call_gate.h"
#include "native/core/seams.h"
#include "native/lua/binding.h"
#include "native/common/account_new.h"
#include "native/common/content.h"
#include "native/common/content_download.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/time.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/profile_data.pb.h"
#include "sources/ads/video_ads.h"
#include "sources/gameapi/logic/buildings/defensive/walls_helper.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/garbage/garbage.h"
#include "sources/gameapi/logic/specialoffers/special_offers.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameapi/protocol/rules/pvp_duel_rules.h"
#include "sources/gameplay/game.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace gameAPI {
namespace {
seams::Slot<StarBase::FreshStartHook> gFreshStartHook({"gameAPI::StarBase::setFreshStartHook",
                                                       seams::kProgram, seams::kStart,
                                                       "the restart checker (GameRestartChecker::init)"});
} // namespace

void StarBase::setFreshStartHook(FreshStartHook hook) {
    gFreshStartHook = hook;
}

bool StarBase::takeFreshStart() {
    const bool set = std::exchange(sFirstAfterStart, false);
    return (gFreshStartHook && gFreshStartHook()) || set;
}

namespace {

constexpr int kGameApiQueue = 10; // VARY_GAME_API_QUEUE

const char* const kModeNames[] = {"mode_own",    "mode_guest",     "mode_attack",
                                  "mode_replay", "mode_developer", "mode_editor"};

// A handler the base lets go may be running the script that made it go: it raises nothing more
// and is freed at the safe point.
void retireHandler(GameAPIEventHandler* handler, GameAPIEventHandler::Retired why,
                   const GameAPIEventHandler* successor = nullptr) {
    if (handler) handler->retire(why, successor);
    luaKiv::deleteLater(handler);
}

} // namespace

StarBase::StarBase(const game_logic::profile_data::ProfileData* profileData)
    : mObjectStore(ObjectStore::create()), mPlayerInfo(this), mShield(this), mAttackInfo(this),
      mGuestInfo(this), mSinglePlayer(this), mPremiumAdvisor(this), mCorporationInfo(this), mTutorial(this),
      mMatchLogList(this), mAchievements(this), mSettings(this), mQuestList(this), mInventory(this),
      mArtifactList(this), mSurfaces(this), mRevenge(this), mCorporateWars(this), mSpacePlatforms(this),
      mHeroesInventory(this), mPlayerRewards(this), mMissions(this), mEventMissions(this),
      mEventRewards(this), mDailyRewards(this), mPeriodicalEvent(this), mMiniBoosts(this), mWarGames(this),
      mEditor(this), mDrones(this), mAuthorization(this) {
    mLastUpdateCounter = kiv_time::getPerformanceCounter();
    for (int i = 0; i < kNumSpecialOffers; ++i)
        mSpecialOffers[i] = new SpecialOffers(this, i);
    if (!KIV_REPORT(profileData)) return;
    load(*profileData);
}

StarBase::~StarBase() {
    if (!mEnded) {
        KIV_LOG_ERROR("star base freed without its end\n");
#ifndef NDEBUG
        KIV_ASSERT_MSG(false, "star base freed without its end");
#endif
    }
    for (SpecialOffers*& offers : mSpecialOffers) {
        delete offers;
        offers = nullptr;
    }
    mObjectStore->release();
    // The base and its member parts leave the handle table, their end marks with them.
    luaKiv::detachObjectBlock(this, sizeof(StarBase));
}

void StarBase::release(StarBase* base) {
    if (!base || base->mEnded) return;
    base->end();
    luaKiv::deleteLater(base);
}

void StarBase::end() {
    mEnded = true;
    // Stopped first: an ended base neither ticks nor calls its handler again.
    if (inQueue()) vary::remove(this);
    mStarted = false;
    // Every script handle of the base and of its member parts (attack info, inventories,
    // surfaces ...) goes dead, and none is handed out again until the free.
    luaKiv::endObjectBlock(this, sizeof(StarBase));
    profile::releaseStarBase(this);
    // Retired first: ending the objects tells no script of the released base.
    retireHandler(std::exchange(mEventHandler, nullptr), GameAPIEventHandler::Retired::kReleased);
    WallsHelper::getInstance()->clearAll();
    destroyObjects();
    for (SpecialOffers* offers : mSpecialOffers)
        if (offers) {
            offers->leave();
            luaKiv::endObject(offers);
        }
    special_offers_shop::clear();
    Unlocks::setCurrentStarBase(nullptr);
}

void StarBase::destroyObjects() {
    // Each object leaves its registry as it goes; the loops take whatever is left. Buildings go
    // from the back of their lists, so that no list shifts its rest down for each.
    for (BuildingList& list : mBuildings)
        while (!list.empty())
            Building::destroy(list.back());
    while (!mGarbages.empty())
        Garbage::destroy(mGarbages[0]);
    while (!mProcesses.empty())
        Process::destroy(mProcesses[0]);
    while (!mDecorations.empty())
        Decoration::destroy(mDecorations[0]);
}

void StarBase::setEventHandler(GameAPIEventHandler* handler) {
    if (handler == mEventHandler) return;
    using Retired = GameAPIEventHandler::Retired;
    retireHandler(std::exchange(mEventHandler, handler), mEnded ? Retired::kReleased : Retired::kReplaced,
                  handler);
    if (mEnded) retireHandler(std::exchange(mEventHandler, nullptr), Retired::kReleased);
}

bool StarBase::start() {
    if (!KIV_REPORT_MSG(!mEnded, "start of an ended star base")) return false;
    if (inQueue()) return mStarted;
    mStarted = vary::add(this, kGameApiQueue);
    KIV_REPORT(mStarted);
    return mStarted;
}

void StarBase::stop() {
    KIV_REPORT(mStarted && inQueue());
    if (inQueue()) vary::remove(this);
    mStarted = false;
}

bool StarBase::updateProcess(Process* process, float seconds) {
    if (!process) return false;
    // The handlers told of the step may end the process (with its owner or this base): it is
    // freed only after its own end below, which then does nothing. The call that made the step
    // (a script's action, an answer, the tick) delivers what it raised once the action is through,
    // after what the action sends for it; a step made outside any such call holds its own.
    const luaKiv::CallScope scope;
    std::optional<luaKiv::NotifyHold> hold;
    if (!luaKiv::isNotifyHeld()) hold.emplace();
    if (process->update(seconds)) return true;
    Process::destroy(process);
    return false;
}

bool StarBase::update(float dt) {
    // A handler told of a change during the step may release this base: it is freed only after
    // the step, which goes no further than that change. The handlers hear of the tick's changes
    // once it is through.
    const luaKiv::NotifyHold hold;
    const profile::BaseWatch watch;
    int64_t now = 0;
    const double elapsedMs = kiv_time::getElapsedMsSince(mLastUpdateCounter, &now);
    mLastUpdateCounter = now;
    const float scale = inQueue() ? vary::getTimeScale(_getQueue()) : 1.0f;
    const float seconds = float(elapsedMs * 0.001) * scale;
    // The server's clock, read at most once a tick, by the modules whose entries end at server
    // times and only while they hold any.
    int64_t serverNow = 0;
    bool serverNowRead = false;
    const auto serverTime = [&] {
        if (!std::exchange(serverNowRead, true)) serverNow = GSProtocol::getServerTimeCurrent();
        return serverNow;
    };
    mShield.update(seconds);
    if (!watch.holds()) return true;
    if (mMode == modeOwn) {
        updateProcesses(seconds);
        if (!watch.holds()) return true;
        mPremiumAdvisor.update(seconds);
        if (!watch.holds()) return true;
        if (mDrones.canRetire() && mDrones.update(serverTime())) updateProcessDrones();
        if (!watch.holds()) return true;
    }
    if (mAttackInfo.isValid()) mAttackInfo.update(dt);
    if (!watch.holds()) return true;
    // The countdowns take the time that passed, not the scheduler's step, which is capped.
    if (mMissions.isLoaded()) mMissions.update(seconds);
    if (!watch.holds()) return true;
    if (mDailyRewards.isLoaded()) mDailyRewards.update(seconds);
    if (!watch.holds()) return true;
    mMiniBoosts.update(seconds);
    return true;
}

void StarBase::updateProcesses(float seconds) {
    // The processes registered when the walk starts, each once, in the list's order: one that a
    // completion adds goes after them, and a removal moves the walk's place and end with the list
    // (see removeProcess), also for a walk that a completion started inside this one. The tick's
    // scope (update) holds what a handler ends until the tick returns, so a process that a handler
    // ended is still there for its own end below, which then does nothing. A handler that
    // releases a base or makes another one current stops the walk through stopProcessWalks: the
    // step itself asks nothing but its place and end.
    Process* const* const list = mProcesses.begin(); // the list's storage is the base's own
    ProcessWalk walk{list, list + mProcesses.size(), list, this, sProcessWalks};
    sProcessWalks = &walk;
    for (Process* const* next = walk.next; next < walk.end; next = walk.next) {
        walk.bound = walk.end;
        do {
            Process* const process = *next;
            walk.next = ++next;
            if (!process->update(seconds)) {
                Process::destroy(process);
                break;
            }
        } while (next < walk.bound);
    }
    sProcessWalks = walk.outer;
}

void StarBase::stopProcessWalks() {
    for (ProcessWalk* walk = sProcessWalks; walk; walk = walk->outer) {
        walk->end = walk->next;
        walk->bound = walk->base->mProcesses.begin();
    }
}

void StarBase::updateProcessDrones() {
    // A process that binds a free drone here marks it as taken, so that the next one passes it
    // over. The change event comes after the walk: no script runs while it goes on.
    bool bound = false;
    for (Process* process : mProcesses) {
        const bool hadDrone = process->getDroneUID() != -1;
        process->updateDrone();
        if (hadDrone || !process->hasDrone()) continue;
        mDrones.assignDrone(process, false);
        bound = true;
    }
    if (bound) mDrones.notifyChanged();
}

const char* StarBase::getModeName(int mode) {
    if (!KIV_REPORT(mode >= 0 && mode < numModes)) return "";
    return kModeNames[mode];
}

bool StarBase::isItMyBase() const {
    return mPlayerId.length() > 0 && std::strcmp(mPlayerId.c_str(), account_new::getAccountId().c_str()) == 0;
}

const char* StarBase::getIgnoredChatPlayer(int index) const {
    if (index < 0 || index >= int(mIgnoredChatPlayers.size())) return "";
    return mIgnoredChatPlayers[uint32_t(index)].c_str();
}

SpecialOffers* StarBase::getSpecialOffers(int index) {
    if (!KIV_REPORT(index >= 0 && index < kNumSpecialOffers)) return nullptr;
    return mSpecialOffers[index];
}

void StarBase::setAttackSpeed(int speed) {
    if (!KIV_REPORT(mMode == modeAttack)) return;
    if (!KIV_REPORT(speed > 0 && speed <= 4)) return;
    if (speed == mAttackSpeed) return;
    mAttackSpeed = speed;
    game::setGameSpeed(speed);
}

void StarBase::setCurrentDeviceBGMode() {
    bool allowed = true;
    if (mMode == modeAttack || mMode == modeReplay)
        allowed = mAttackInfo.isValid() && mAttackInfo.getStatus() == AttackInfo::sFinished;
    platform::setDeviceBGMode(allowed);
}

int StarBase::getBackgroundRunTime(int otherwise) {
    int seconds = -1;
    if (mMode == modeAttack && mAttackInfo.isValid() &&
        (mAttackInfo.getStatus() == AttackInfo::sGoingToBattle ||
         mAttackInfo.getStatus() == AttackInfo::sBattle)) {
        const float remaining = mAttackInfo.getRemainingBattleTime();
        seconds =
            std::isfinite(remaining) && remaining > -1.0e9f && remaining < 1.0e9f ? int(remaining) + 10 : -1;
    } else if (content::isDownloading() || content::isUpdating()) {
        seconds = 0;
    }
    return seconds < 0 ? otherwise : seconds;
}

const StarBase::DevAttackGroup* StarBase::getDevAttackGroup(int index) const {
    if (index < 0 || index >= int(mDevAttackGroups.size())) return nullptr;
    return &mDevAttackGroups[uint32_t(index)];
}

int StarBase::getDevAttackGroupId(int index) const {
    const DevAttackGroup* group = getDevAttackGroup(index);
    if (!KIV_REPORT_MSG(group, "group >= 0 && group < mDevAttackGroups.size()")) return -1;
    return group->groupId;
}

StarBase::DevAttackGroup* StarBase::findDevAttackGroup(int groupId) {
    for (DevAttackGroup& group : mDevAttackGroups)
        if (group.groupId == groupId) return &group;
    return nullptr;
}

} // namespace gameAPI

// The values scripts name as fields of StarBase.
namespace {
constexpr luaKiv::EnumEntry kStarBaseScriptConstants[] = {
    {"StarBase", "modeOwn", gameAPI::profile::modeOwn},
    {"StarBase", "modeGuest", gameAPI::profile::modeGuest},
    {"StarBase", "modeAttack", gameAPI::profile::modeAttack},
    {"StarBase", "modeReplay", gameAPI::profile::modeReplay},
    {"StarBase", "modeDeveloper", gameAPI::profile::modeDeveloper},
    {"StarBase", "modeEditor", gameAPI::profile::modeEditor},
    {"StarBase", "numModes", gameAPI::profile::numModes},
    {"StarBase", "stateOwn", gameAPI::StarBase::stateOwn},
    {"StarBase", "stateSpace", gameAPI::StarBase::stateSpace},
    {"StarBase", "numStates", gameAPI::StarBase::numStates},
    {"StarBase", "ReplayBase", gameAPI::StarBase::ReplayBase},
    {"StarBase", "ReplayDuel", gameAPI::StarBase::ReplayDuel},
    {"StarBase", "ReplayWar", gameAPI::StarBase::ReplayWar},
    {"StarBase", "ReplayRaid", gameAPI::StarBase::ReplayRaid},
    {"StarBase", "ReplayRevenge", gameAPI::StarBase::ReplayRevenge},
    {"StarBase", "numReplayTypes", gameAPI::StarBase::numReplayTypes},
};
} // namespace
KIV_LUA_ENUMS(kStarBaseScriptConstants);
