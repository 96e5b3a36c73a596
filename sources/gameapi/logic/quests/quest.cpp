/*
 * Runs a quest from the server's record to its claimed reward. load joins the record with the
 * quest's config entry; game events then raise mProgress or trigger a recount, and checkProgress
 * decides when the objective is met. complete closes the action once, after which claimReward may
 * pay out. Beside this, mResourcesState follows the optional content pack, which is requested,
 * downloaded and opened through content events handled in onEvent. Calls to the event handler can
 * re-enter or destroy the quest, so state is settled before them.
 */
#include "sources/gameapi/logic/quests/quest.h"

#include "native/lua/binding.h"
#include "native/common/config.h"
#include "native/common/content.h"
#include "native/common/content_download.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/graphics/textureloader.h"
#include "proto/quests.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/buildings/military/star_port.h"
#include "sources/gameapi/logic/buildings/military/unit_research.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/quests/quest_list.h"
#include "sources/gameapi/logic/missions/mission_support.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/modules_rules.h"

#include <algorithm>
#include <cstring>

namespace gameAPI {

namespace {

using progress_support::clampCounter;
using progress_support::handlerOf;

// Indexed by ActionType, so both orders must stay in step: "train" sits at index 3, the value of
// atUnitProduction.
constexpr const char* kActionNames[Quest::numActionTypes] = {
    "build",        "upgrade",      "research", "train",
    "join_corp",    "corp_war",     "corp_win", "extend_star_port_capacity",
    "enter_league", "client_manual"};

// Returns count, one past the last valid index, when the name is null or unknown.
int namedIndex(const char* name, int count, const char* (*nameOf)(int32_t)) {
    for (int i = 0; i < count; ++i)
        if (name && std::strcmp(nameOf(i), name) == 0) return i;
    return count;
}

} // namespace

Quest::~Quest() {
    luaKiv::detachObject(this); // every script handle of the quest goes dead
    // The quest may die in the middle of a download; a listener left registered would be called
    // after its destruction.
    event::unregisterListener(EVENT_CONTENT_REQUEST_COMPLETE, this);
    event::unregisterListener(EVENT_CONTENT_DOWNLOADING_COMPLETE, this);
    event::unregisterListener(EVENT_CONTENT_DOWNLOADING_ERROR, this);
}

// Walks the group in order and returns the first entry of that name, or an invalid element. Unlike
// the index lookup, it reports bad arguments and an unlisted group.
plist::Elem Quest::findQuestInfo(const char* name, const char* group) {
    // Both checks are evaluated before the return, so two bad arguments give two reports.
    const bool named = KIV_REPORT(name && *name);
    const bool grouped = KIV_REPORT(group && *group);
    if (!named || !grouped) return plist::Elem();
    const plist::Elem allQuests = config::get(config::getIndexByName("quests")).getElement(group);
    if (!KIV_REPORT(allQuests.isValid())) return plist::Elem();
    for (uint32_t i = 0; i < allQuests.getNumElems(); ++i) {
        const plist::Elem entry = allQuests.getElementAt(i);
        if (std::strcmp(entry.getElement("name").getString(""), name) == 0) return entry;
    }
    return plist::Elem();
}

plist::Elem QuestInfoIndex::find(const char* name, const char* group) {
    if (!name || !group) return plist::Elem();
    // The group's map is created even when the config lacks the group, so a failed group is read
    // once too and later lookups simply miss.
    auto [at, added] = mGroups.try_emplace(group);
    if (added) {
        const plist::Elem allQuests = config::get(config::getIndexByName("quests")).getElement(group);
        for (uint32_t i = 0; allQuests.isValid() && i < allQuests.getNumElems(); ++i) {
            const plist::Elem entry = allQuests.getElementAt(i);
            // try_emplace keeps the first of duplicate names, which makes this lookup agree with
            // findQuestInfo.
            at->second.try_emplace(entry.getElement("name").getString(""), entry);
        }
    }
    const auto entry = at->second.find(name);
    return entry == at->second.end() ? plist::Elem() : entry->second;
}

bool Quest::hasQuestGroup(const char* group) {
    return group && *group && config::get(config::getIndexByName("quests")).getElement(group).isValid();
}

const char* Quest::getQuestTitle(const char* name, const char* group) {
    const plist::Elem questInfo = findQuestInfo(name, group).getElement("title");
    return KIV_REPORT(questInfo.isValid()) ? questInfo.getString("") : "";
}

const char* Quest::getQuestDesc(const char* name, const char* group) {
    const plist::Elem questInfo = findQuestInfo(name, group).getElement("desc");
    return KIV_REPORT(questInfo.isValid()) ? questInfo.getString("") : "";
}

// An unknown or null name is reported and gives numActionTypes, which load rejects.
Quest::ActionType Quest::getActionTypeByName(const char* name) {
    for (int i = 0; i < numActionTypes; ++i)
        if (name && std::strcmp(kActionNames[i], name) == 0) return ActionType(i);
    KIV_REPORT_MSG(false, "!\"Unknown action type!\"");
    return numActionTypes;
}

// With a capacity of 32, a name of 31 characters passes and one of 32 does not. load cuts longer
// names instead of refusing them, and the config lookup then uses the cut text.
bool Quest::fitsName(const char* name) {
    return name && std::strlen(name) < size_t(kNameCapacity);
}

// Server fields are copied before the config is consulted, so a false return leaves the quest
// partly filled and it should not be used. The meaning of the config's target text depends on the
// action type.
bool Quest::load(const game_logic::quests::Quest* info, StarBase* starBase, QuestInfoIndex* index) {
    if (!KIV_REPORT_MSG(info && starBase, "info && starBase")) return false;
    mStarBase = starBase;
    mName.assignTruncated(info->name().c_str());
    mGroup.assignTruncated(info->group().c_str());
    mProgress = info->progress();
    mActionCompleted = info->action_completed();
    mFailed = info->action_failed();
    mRewardClaimed = info->reward_claimed();
    mTargetStarPortCapacity = 0;
    mResourcesState = rsNotLoaded;
    // A failed action also counts as completed, so later events and checks skip it, while mFailed
    // blocks the reward.
    if (mFailed) mActionCompleted = true;
    const plist::Elem entry =
        index ? index->find(getName(), getGroup()) : findQuestInfo(getName(), getGroup());
    if (!entry.isValid()) return false;
    mActionType = getActionTypeByName(entry.getElement("action").getString(""));
    const char* target = entry.getElement("target").getString("");
    switch (mActionType) {
    case atBuildingBuild:
    case atBuildingUpgrade:
        mTargetBuildingType = Building::getTypeByName(target);
        // An unknown building name ends the load here, since checkProgress later passes this type
        // to the star base.
        if (mTargetBuildingType < 0 || mTargetBuildingType >= Building::numBuildingTypes) return false;
        break;
    case atUnitResearch:
    case atUnitProduction:
        mTargetUnitType = units::getUnitTypeByName(target);
        if (mTargetUnitType < 0 || mTargetUnitType >= StarBase::kNumUnitTypes) return false;
        break;
    case atStarPortCapacity:
        mTargetStarPortCapacity = entry.getElement("star_port_capacity").getInt(0);
        KIV_REPORT(mTargetStarPortCapacity > 0);
        break;
    case numActionTypes:
        KIV_REPORT_MSG(false, "!\"Unknown quest action type!\"");
        return false;
    // The remaining actions need no target; their goal is the amount, the corporation membership
    // or the profile.
    default:
        break;
    }
    mLevel = entry.getElement("level").getInt(0);
    mAmount = entry.getElement("amount").getInt(0);
    mRewardTitan = entry.getElement("reward_titan").getInt(0);
    mRewardEnergy = entry.getElement("reward_energy").getInt(0);
    mRewardCrystals = entry.getElement("reward_crystals").getInt(0);
    const plist::Elem modules = entry.getElement("reward_modules");
    if (modules.isValid() && modules.getNumElems() > 0) {
        // Only the first listed module becomes the reward.
        const plist::Elem module = modules.getElementAt(0);
        mRewardIsModule = true;
        mRewardModuleType = namedIndex(module.getElement("module_type").getString(""), modules::numTypes,
                                       &modules::moduleTypeName);
        mRewardModuleLevel = module.getElement("module_level").getInt(0);
        // As with the module type, an unknown tier name is stored as the count, numTiers.
        mRewardModuleTier =
            namedIndex(module.getElement("module_tier").getString(""), modules::numTiers, &modules::tierName);
    }
    mDownloadable = entry.getElement("downloadable").getBool(false);
    const plist::Elem newer = entry.getElement("downloadable_new");
    // When present, the newer key wins in both directions: downloadable true with downloadable_new
    // false gives false.
    if (newer.isValid()) mDownloadable = newer.getBool(false);
    const plist::Elem condition = entry.getElement("start_condition");
    if (condition.isValid())
        mStartCondition.assignTruncated(condition.getElement("quest_name").getString(""));
    return true;
}

// Only the player's own base can claim; a quest loaded for a base in another mode stays
// unclaimable.
bool Quest::canClaimReward() const {
    return mActionCompleted && !mFailed && !mRewardClaimed && mStarBase &&
           mStarBase->getMode() == StarBase::modeOwn;
}

bool Quest::isStartConditionCompleted() const {
    if (mStartCondition.empty()) return true;
    if (!KIV_REPORT(mStarBase)) return false;
    const Quest* required = mStarBase->getQuests()->getQuestByName(mStartCondition.c_str());
    // The required quest must have its reward claimed, not merely its action completed. One that
    // is absent from the list does not block.
    return !required || required->isRewardClaimed();
}

// For a quest named intro this gives quest_intro, or quest_intro_2x when double-size textures are
// in use. Every content call must use this same name.
std::string Quest::getContentName() const {
    return std::string("quest_") + getName() + (TextureLoader::use2xTextures() ? "_2x" : "");
}

// A claimed quest or one whose start condition is open is reported and stays inactive.
bool Quest::activate() {
    if (!KIV_REPORT(!mRewardClaimed) ||
        !KIV_REPORT_MSG(isStartConditionCompleted(), "startConditionCompleted"))
        return false;
    mActive = true;
    return true;
}

bool Quest::deactivate() {
    mActive = false;
    return true;
}

// The flags are set before the handler runs, so a nested completion is refused. The handler call
// is the last step, and the callers in this class touch no member after it.
void Quest::complete(bool failed) {
    if (!KIV_REPORT(!mActionCompleted)) return;
    mActionCompleted = true;
    mFailed = failed;
    if (GameAPIEventHandler* handler = handlerOf(mStarBase)) handler->onQuestCompleted(getName());
}

// Safe to call repeatedly: a completed quest returns at once. Building and star port goals are
// recounted from the base, so their progress can also fall; the event-driven goals only compare
// the stored count with the amount.
void Quest::checkProgress() {
    if (mActionCompleted || !mStarBase) return;
    switch (mActionType) {
    case atBuildingBuild:
    case atBuildingUpgrade: {
        // A build goal accepts any building of level 1 or more, an upgrade goal needs mLevel. With
        // mLevel 3 and an amount of 2, buildings at levels 1, 3 and 4 count 2 and complete the
        // quest.
        const int threshold = mActionType == atBuildingBuild ? 1 : mLevel;
        int count = 0;
        if (const StarBase::BuildingList* buildings = mStarBase->getBuildings(mTargetBuildingType))
            for (const Building* building : *buildings)
                count += building->getLevel() >= threshold;
        mProgress = count;
        if (mProgress >= mAmount) complete(false);
        break;
    }
    case atUnitResearch:
        // The goal is a single level, so the amount is not consulted and progress goes straight to
        // 1.
        if (BaseUnitResearch::getUnitCurrentLevel(mTargetUnitType, mStarBase) >= mLevel) {
            mProgress = 1;
            complete(false);
        }
        break;
    case atUnitProduction:
    case atCorpWar:
    case atCorpWin:
    case atManual:
        if (mProgress >= mAmount) complete(false);
        break;
    case atJoinCorp:
        // A non-empty corporation id means membership; the progress count plays no part.
        if (*mStarBase->getCorporationInfo()->getId()) complete(false);
        break;
    case atStarPortCapacity: {
        int count = 0;
        if (const StarBase::BuildingList* ports = mStarBase->getBuildings(Building::btStarPort))
            for (const Building* port : *ports)
                count += static_cast<const StarPort*>(port)->getTotalCapacity() >= mTargetStarPortCapacity;
        mProgress = count;
        if (mProgress >= mAmount) complete(false);
        break;
    }
    default: // atEnterLeague completes through the profile only
        break;
    }
}

void Quest::countEvent(ActionType type) {
    if (mActionCompleted || mActionType != type) return;
    // Stops at INT32_MAX, as one more increment would overflow a signed int.
    mProgress = mProgress < INT32_MAX ? mProgress + 1 : mProgress;
    checkProgress();
}

void Quest::onUnitProduced(int unitType) {
    if (mActionCompleted || mActionType != atUnitProduction || unitType != mTargetUnitType || !mStarBase)
        return;
    // Units produced while their research is below the quest's level do not count, even if the
    // level is reached later.
    if (BaseUnitResearch::getUnitCurrentLevel(unitType, mStarBase) < mLevel) return;
    countEvent(atUnitProduction);
}

// The event only prompts a new check: completion still needs the corporation id, so a quest
// notified before the id is set stays open.
void Quest::onJoinCorp() {
    countEvent(atJoinCorp);
}

void Quest::onCorpWar() {
    countEvent(atCorpWar);
}

void Quest::onCorpWin() {
    countEvent(atCorpWin);
}

void Quest::setProgressForManual(int progress) {
    if (!KIV_REPORT(mActionType == atManual) || !KIV_REPORT(!mActionCompleted)) return;
    if (progress == mProgress) return;
    // The inner max keeps the upper bound from dropping below 0, which std::clamp requires. With
    // an amount of 5, a call with 9 stores and sends 5, and the check below then completes the
    // quest.
    mProgress = std::clamp(progress, 0, std::max(mAmount, 0));
    protocol::starBaseAction(protocol::sbaQuestSetProgress,
                             {{"quest_name", getName()}, {"progress", int32_t(mProgress)}});
    checkProgress();
}

void Quest::setCompleteManual() {
    if (!KIV_REPORT(!mActionCompleted)) return;
    // The server is told the full amount before complete runs the handler. Completion is set
    // directly here, without a comparison in checkProgress.
    protocol::starBaseAction(protocol::sbaQuestSetProgress,
                             {{"quest_name", getName()}, {"progress", int32_t(mAmount)}});
    complete(false);
}

// Ends the quest with both flags set, so canClaimReward stays false from then on.
void Quest::setFailedManual() {
    if (!KIV_REPORT(!mActionCompleted)) return;
    protocol::starBaseAction(protocol::sbaQuestSetIsFail, {{"quest_name", getName()}});
    complete(true);
}

bool Quest::claimReward() {
    if (!KIV_REPORT_MSG(canClaimReward(), "can")) return false;
    // Claimed before the payouts, whose handlers may claim again (it is claimed) or release the
    // base (the claim stops there).
    mRewardClaimed = true;
    const BaseObject::Watch watch(nullptr);
    if (mRewardTitan > 0) mStarBase->creditResource(resources::rtTitan, mRewardTitan);
    // The check is repeated after every payout, because each one can run handlers. Once it fails,
    // mStarBase and the other members must not be read, so the server request is not sent either.
    if (!watch.holds()) return false;
    if (mRewardEnergy > 0) mStarBase->creditResource(resources::rtEnergy, mRewardEnergy);
    if (!watch.holds()) return false;
    if (mRewardCrystals > 0) mStarBase->creditCrystals(mRewardCrystals, "quest");
    if (!watch.holds()) return false;
    protocol::starBaseAction(protocol::sbaQuestClaimReward, {{"quest_id", getName()}});
    mActive = false;
    // The pack is dropped and the quest made inactive before the handler is told, so the handler
    // sees the final state.
    releaseResources();
    if (GameAPIEventHandler* handler = handlerOf(mStarBase)) handler->onQuestRewardClaimed(getName());
    return true;
}

// A query with side effects: it opens a downloaded pack on first use and remembers that in
// mResourcesState, or starts the download when the pack is absent. A quest without a pack becomes
// loaded at once.
bool Quest::isResourcesLoaded() {
    const std::string pack = getContentName();
    if (!mDownloadable || content::isDownloaded(pack.c_str())) {
        if (mResourcesState == rsLoaded) return true;
        if (mDownloadable && !content::open(pack.c_str())) {
            // A pack that does not open is not loaded: it is asked for again.
            KIV_LOG_INFO("isResourcesLoaded() can't open content.\n");
            mResourcesState = rsNotLoaded;
            return false;
        }
        mResourcesState = rsLoaded;
        return true;
    }
    KIV_LOG_INFO("isResourcesLoaded() not loaded.\n");
    startDownloadResources();
    return false;
}

void Quest::startDownloadResources() {
    const std::string pack = getContentName();
    if (mResourcesState == rsDownloading) {
        KIV_LOG_INFO("startDownloadResources() already downloading.\n");
        return;
    }
    if (mResourcesState == rsLoaded || content::isDownloaded(pack.c_str())) {
        KIV_LOG_INFO("startDownloadResources() already loaded.\n");
        return;
    }
    // Another pack's update holds this one back. The state stays unchanged, so a later call can
    // try again.
    if (content::isUpdating()) {
        KIV_LOG_INFO("startDownloadResources() some content is already downloading.\n");
        return;
    }
    // Registered before the request, so that a reply raised during the request itself is not
    // missed.
    event::registerListener(EVENT_CONTENT_REQUEST_COMPLETE, this);
    content::requestName(pack.c_str());
    mResourcesState = rsDownloading;
}

// Resetting the state makes the next isResourcesLoaded call start over, including a new download
// if the pack was removed.
void Quest::releaseResources() {
    const std::string pack = getContentName();
    if (mDownloadable && content::isDownloaded(pack.c_str())) content::remove(pack.c_str());
    mResourcesState = rsNotLoaded;
}

// The events arrive in stages: the request's reply swaps its own listener for the two download
// listeners, and either download event removes both of those.
void Quest::onEvent(uint8_t eventId, void* data) {
    switch (eventId) {
    case EVENT_CONTENT_REQUEST_COMPLETE:
        event::unregisterListener(EVENT_CONTENT_REQUEST_COMPLETE, this);
        event::registerListener(EVENT_CONTENT_DOWNLOADING_COMPLETE, this);
        event::registerListener(EVENT_CONTENT_DOWNLOADING_ERROR, this);
        // The payload is an int status; the download starts only for 0.
        if (data && *static_cast<const int*>(data) == 0)
            content::startDownload();
        else
            KIV_LOG_INFO("onEvent() EVENT_CONTENT_REQUEST_COMPLETE error.\n");
        break;
    case EVENT_CONTENT_DOWNLOADING_COMPLETE:
        event::unregisterListener(EVENT_CONTENT_DOWNLOADING_COMPLETE, this);
        event::unregisterListener(EVENT_CONTENT_DOWNLOADING_ERROR, this);
        if (!data) {
            KIV_LOG_INFO("onEvent() EVENT_CONTENT_DOWNLOADING_COMPLETE error.\n");
            break;
        }
        if (GameAPIEventHandler* handler = handlerOf(mStarBase)) {
            // The handler may release the base, and this quest with it.
            const profile::BaseWatch watch;
            handler->onQuestContentDownloadingComplete();
            if (!watch.holds()) break;
        }
        // The handler may already have opened the pack through isResourcesLoaded; the state check
        // avoids a second open.
        if (mResourcesState != rsLoaded) {
            if (content::open(getContentName().c_str())) {
                mResourcesState = rsLoaded;
            } else {
                KIV_LOG_INFO("onEvent() can't open content.\n");
                mResourcesState = rsNotLoaded;
            }
        }
        break;
    case EVENT_CONTENT_DOWNLOADING_ERROR:
        event::unregisterListener(EVENT_CONTENT_DOWNLOADING_COMPLETE, this);
        event::unregisterListener(EVENT_CONTENT_DOWNLOADING_ERROR, this);
        KIV_LOG_INFO("onEvent() EVENT_CONTENT_DOWNLOADING_ERROR.\n");
        break;
    default:
        break;
    }
}

} // namespace gameAPI

// The values scripts name as fields of Quest.
namespace {
// The numbers come from the enum itself, so scripts that use these names keep working when
// ActionType is reordered.
constexpr luaKiv::EnumEntry kQuestScriptConstants[] = {
    {"Quest", "atBuildingBuild", gameAPI::Quest::atBuildingBuild},
    {"Quest", "atBuildingUpgrade", gameAPI::Quest::atBuildingUpgrade},
    {"Quest", "atUnitResearch", gameAPI::Quest::atUnitResearch},
    {"Quest", "atUnitProduction", gameAPI::Quest::atUnitProduction},
    {"Quest", "atStarPortCapacity", gameAPI::Quest::atStarPortCapacity},
    {"Quest", "atEnterLeague", gameAPI::Quest::atEnterLeague},
    {"Quest", "atManual", gameAPI::Quest::atManual},
    {"Quest", "numActionTypes", gameAPI::Quest::numActionTypes},
};
} // namespace
KIV_LUA_ENUMS(kQuestScriptConstants);
