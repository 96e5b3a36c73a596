// Building a star base from a server profile, in the order its modules depend on each other.
#include "sources/gameapi/logic/starbase/star_base.h"

#include "native/common/content.h"
#include "native/core/assert.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "proto/profile_data.pb.h"
#include "sources/ads/video_ads.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/garbage/garbage.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "sources/gameapi/logic/specialoffers/special_offers.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameapi/protocol/rules/pvp_duel_rules.h"
#include "sources/gameplay/game.h"

#include <algorithm>
#include <cstring>

namespace gameAPI {

namespace pd = game_logic::profile_data;

namespace {

static_assert(StarBase::kMaxGarbages == profile::kMaxGarbage, "one cap of garbage");

// Keeps the first StarBase::kMaxBuildings records of a base's list, with one log line.
template <class Record>
void keepFirstBuilds(google::protobuf::RepeatedPtrField<Record>* builds, const char* where) {
    const int kept = keptRecords(builds->size(), StarBase::kMaxBuildings, [&](int rest) {
        KIV_LOG_WARNING("The %s holds %d buildings at most: %d records beyond are passed over\n", where,
                        StarBase::kMaxBuildings, rest);
    });
    if (kept < builds->size()) builds->DeleteSubrange(kept, builds->size() - kept);
}

constexpr int kDeviceCountryParam = 8;

int toProfileInt(uint32_t value) {
    return int(std::min<uint32_t>(value, INT32_MAX));
}

// Group ids keep all 32 bits: ids from 2^31 up are the negative ids, which take no technologies
// or heroes, and distinct ids stay distinct.
int groupIdOf(uint32_t wire) {
    return int(int32_t(wire));
}

bool isKnownCountry(const char* code) {
    return std::strlen(code) == 2 && std::strcmp(code, "ZZ") != 0;
}

} // namespace

void StarBase::load(const pd::ProfileData& profile) {
    const ObjectStore::Placing placing(mObjectStore);
    const LoadScope loading(*this);
    const int profileMode = int(profile.mode());
    // 4
    if (profileMode == pd::MODE_OWN) {
        content::setPremium(profile.is_premium());
        if (profile.is_premium()) KIV_LOG_INFO("is_premium flag received from starbase!\n");
    }
    // 5
    game::setGameSpeed(1);
    mIsRevengeAttack = gameAPI::profile::isRevengeAttack(); // set by the revenge request
    Unlocks::setCurrentStarBase(this);
    mState = profile.star_base().is_space_base() ? stateSpace : stateOwn;
    // 6
    switch (profileMode) {
    case pd::MODE_OWN:
        mMode = modeOwn;
        break;
    case pd::MODE_OWN_EVENT:
        mMode = modeOwn;
        mIsEventOwnMode = true;
        break;
    case pd::MODE_GUEST:
        mMode = modeGuest;
        KIV_REPORT_MSG(profile.has_guest_mode_data(), "profileData->has_guest_mode_data()");
        mGuestInfo.load(&profile.guest_mode_data());
        break;
    case pd::MODE_ATTACK:
        mMode = modeAttack;
        KIV_REPORT_MSG(profile.has_attack_mode_data(), "profileData->has_attack_mode_data()");
        mAttackInfo.initAttack(profile.attack_mode_data());
        break;
    case pd::MODE_REPLAY: {
        mMode = modeReplay;
        KIV_REPORT_MSG(profile.has_replay_mode_data(), "profileData->has_replay_mode_data()");
        const std::string& replay = profile.replay_mode_data().replay();
        mAttackInfo.initReplay(profile.attack_mode_data(), replay.data(),
                               int(std::min<size_t>(replay.size(), INT32_MAX)));
        mReplayType = profile::replayType(profile.replay_mode_data());
        break;
    }
    case pd::MODE_DEVELOPER:
        mMode = modeDeveloper;
        break;
    case pd::MODE_EDITOR:
        mMode = modeEditor;
        break;
    default:
        KIV_REPORT_MSG(false, "!\"Unknown star base mode!\"");
        break;
    }
    // 7
    int unknownRoles = 0; // reported once for the list
    for (int value : profile.developer_available_actions()) {
        const int role = value - 1;
        if (role >= 0 && role < numAccessRoles)
            mAccessRoles[role] = true;
        else
            ++unknownRoles;
    }
    KIV_REPORT_MSG(unknownRoles == 0, "role >= 0 && role < numAccessRoles");
    // 8
    mPlayerId.assignTruncated(profile.player_id().c_str());
    mIsEpicBase = profile::isEpicBase(mPlayerId.c_str());
    // 9
    mPlayerInfo.load(profile.player_info());
    if (!isKnownCountry(mPlayerInfo.getDetectedCountryCode())) {
        platform::ParamString country;
        if (platform::getParam(kDeviceCountryParam, country) && std::strlen(country.c_str()) == 2)
            mPlayerInfo.setDetectedCountryCode(country.c_str());
    }
    if (mIsEventOwnMode) mPlayerInfo.setAntimatter(0);
    // 10
    const int duelState = DuelState::statusFromProto(profile.duel_status());
    if (mMode == modeOwn) mPlayerInfo.getDuelInfo()->setState(duelState);
    if (mMode == modeAttack) mAttackInfo.getAttackerPlayerInfo()->getDuelInfo()->setState(duelState);
    // 11
    BaseObjectUID::setLastUID(profile.star_base().last_uid());
    // 12
    mMiniBoosts.load(mMode, &profile, &profile.attack_mode_data());
    mPremiumAdvisor.load(profile.profile_advisers().premium_adviser());
    mNumMissionsNeedToCompleteForMultiplayer =
        toProfileInt(profile.num_missions_need_to_complete_for_multiplayer());
    mInventory.load(&profile.star_base().player_modules());
    mArtifactList.load(profile.star_base().player_modules());
    if (profile.has_corporation_info()) mCorporationInfo.load(profile.corporation_info());
    // 13
    if (mState == stateSpace) {
        keepFirstBuilds(const_cast<pd::ProfileData&>(profile).mutable_star_base()->mutable_space_tiles(),
                        "space base's tile list");
        for (const auto& tile : profile.star_base().space_tiles())
            SpacePlatform::create(&tile, this);
    }
    // 14 to 21
    loadBuildings(profile, profileMode);
    loadObjects(profile);
    // 22
    mShield.load(&profile);
    mSinglePlayer.load(&profile);
    mTutorial.load(&profile);
    mAchievements.load(&profile);
    const bool own = mMode == modeOwn;
    Unlocks* unlocks = mPlayerInfo.getUnlocks();
    if (own && !unlocks->isStateLocked(Unlocks::QUESTS)) mQuestList.load(&profile);
    // 23
    if (own) {
        for (SpecialOffers* offers : mSpecialOffers)
            offers->load(&profile);
        special_offers_shop::load();
    }
    // 24
    mSurfaces.load(&profile);
    mSettings.load(&profile);
    if (own) mRevenge.load(&profile);
    mCorporateWars.load(&profile);
    if (profile.has_total_epic_attack()) mTotalEpicAttack = toProfileInt(profile.total_epic_attack());
    // 25
    recruiting::reset();
    if (own && !mIsEventOwnMode) recruiting::load(this, &profile);
    // 26
    if (!mIsEventOwnMode) {
        bool seen = true;
        for (int type : profile.reward_event_types())
            if (type >= 1 && type <= 3) seen = false;
        mPlayerRewards.setPlayerSee(seen);
    }
    // 27
    mChatBanEndTimestamp = profile.chat_ban_end_timestamp();
    mIgnoredChatPlayers.clear();
    for (const std::string& player : gameAPI::profile::ignoredChatPlayers(profile)) {
        if (!mIgnoredChatPlayers.canAdd()) break;
        mIgnoredChatPlayers.add()->assignTruncated(player.c_str());
    }
    // 28
    const bool tutorialActive = mTutorial.isActive();
    if (own && !tutorialActive && mIsEventOwnMode) {
        mEventMissions.load(&profile);
        mEventRewards.load(&profile);
    }
    mPeriodicalEvent.load(&profile);
    if (own && !tutorialActive) {
        mPlayerRewards.load(&profile);
        if (!mIsEventOwnMode) {
            if (!unlocks->isStateLocked(Unlocks::MISSIONS)) mMissions.load(&profile);
            if (!unlocks->isStateLocked(Unlocks::DAILY_REWARDS)) mDailyRewards.load(&profile);
        }
    }
    // 29
    loadDevAttackGroups(profile);
    // 30
    mLastRatingsUpdateTime = profile.last_ratings_update_time();
    setCurrentDeviceBGMode();
    mRateNeedShowPopup = profile.rate_need_show_popup();
    mWarGamesUnlocked = !unlocks->isStateLocked(Unlocks::RAID);
    if (profile.has_video_ads_off()) mVideoAdsOff = profile.video_ads_off();
    if (profile.has_shield_reset_needed()) mShieldResetNeeded = profile.shield_reset_needed();
    // 31
    if (own) {
        mDrones.load(profile);
        // One change event after the walk: a handler may end processes.
        bool bound = false;
        for (Process* process : mProcesses) {
            process->updateDrone();
            bound = bound || process->hasDrone();
            mDrones.assignDrone(process, false);
        }
        if (bound) mDrones.notifyChanged();
    }
    // 32
    if (own && !mIsEventOwnMode) mAuthorization.load(&profile);
    // 33
    if (profile.has_video_ads_count()) video_ads::setVideoAdsLeft(profile.video_ads_count());
    if (profile.has_video_ads_flag()) video_ads::setEnabled(profile.video_ads_flag());
    mHeroesDiscountDuration = profile.heroes_discount_duration();
    mHeroesDiscountEndTimestamp = profile.heroes_discount_end_timestamp();
}

void StarBase::loadBuildings(const pd::ProfileData& profile, int profileMode) {
    // 14: creation order, kept in the profile itself.
    auto* base = const_cast<pd::ProfileData&>(profile).mutable_star_base();
    builds::sortBuilds(base->mutable_builds());
    keepFirstBuilds(base->mutable_builds(), "base");
    // 15
    if (profileMode == pd::MODE_EDITOR) {
        const bool hasPreset =
            KIV_REPORT_MSG(profile.star_base_presets_size() > 0, "profileData->star_base_presets_size() > 0");
        mEditor.init(profile.star_base(), hasPreset ? &profile.star_base_presets(0) : nullptr);
    }
    // 16: each kind's list takes its share of the records at once.
    size_t perKind[Building::numBuildingTypes] = {};
    for (const auto& build : profile.star_base().builds()) {
        const int type = Building::typeFromProto(int(build.type()));
        if (type >= 0 && type < Building::numBuildingTypes) ++perKind[type];
    }
    for (int type = 0; type < Building::numBuildingTypes; ++type)
        if (perKind[type]) mBuildings[type].reserve(mBuildings[type].size() + perKind[type]);
    const bool recordedHealth = mIsEpicBase || mIsRevengeAttack || profileMode == pd::MODE_REPLAY;
    RefusedRecords refused; // records no building was made of, reported once
    const game_logic::builds::Build* firstRefused = nullptr;
    for (const auto& build : profile.star_base().builds()) {
        math::Vec2 cell;
        if (mMode == modeEditor && !mEditor.getPlacement(StarBaseEditor::buildings, build.uid(), &cell))
            continue;
        Building* building = Building::create(build, this);
        if (!building) {
            if (refused.refuse()) firstRefused = &build;
            continue;
        }
        if (mMode == modeEditor) {
            building->setCellPosition(cell);
            continue;
        }
        if (recordedHealth && building->getHealth() < 0.001f) {
            mAttackInfo.markDestroyedBuilding(building);
            building->setDestroyed(true);
            building->markRuined();
        }
    }
    if (!KIV_REPORT_MSG(!refused, mMode == modeEditor ? "building" : "build"))
        KIV_LOG_WARNING(
            "The base's list: %d building records are refused (the first of wire type %d, uid %u)\n",
            refused.count(), int(firstRefused->type()), firstRefused->uid());
    if (mMode != modeEditor) {
        mHasSpaceStarBase = false;
        if (profile.has_space_star_base() && mState != stateSpace) {
            auto* space = const_cast<pd::ProfileData&>(profile).mutable_space_star_base();
            keepFirstBuilds(space->mutable_space_tiles(), "space base's tile list");
            for (const auto& tile : space->space_tiles())
                SpacePlatform::create(&tile, this);
            builds::sortBuilds(space->mutable_builds());
            keepFirstBuilds(space->mutable_builds(), "space base");
            RefusedRecords spaceRefused;
            const game_logic::builds::Build* firstSpaceRefused = nullptr;
            for (const auto& build : space->builds())
                if (!Building::create(build, this) && spaceRefused.refuse()) firstSpaceRefused = &build;
            if (spaceRefused)
                KIV_LOG_WARNING("The space base's list: %d building records are refused (the first of wire "
                                "type %d, uid %u)\n",
                                spaceRefused.count(), int(firstSpaceRefused->type()),
                                firstSpaceRefused->uid());
            mHasSpaceStarBase = true;
        }
    }
    // 17
    for (int type = 0; type < resources::numResourceTypes; ++type) {
        int64_t sum = 0;
        StorageList storages;
        getStorages(type, storages, true, false);
        for (BaseStorage* storage : storages)
            sum += int64_t(storage->getResource(type));
        mResources[type] = int(std::min<int64_t>(sum, INT32_MAX));
    }
    // 18
    if (mMode == modeOwn)
        for (Building* port : mBuildings[Building::btStarPort])
            if (StarPort* starPort = port->getStarPort()) starPort->recalcProductionTime();
    if (profile.star_base().has_producing_star_port_uid()) {
        Building* starPortBuilding =
            getBuildingByUID(int(toProfileInt(profile.star_base().producing_star_port_uid())));
        if (KIV_REPORT(starPortBuilding && starPortBuilding->getBuildingType() == Building::btStarPort) &&
            starPortBuilding->getStarPort())
            starPortBuilding->getStarPort()->startProduction();
    }
}

void StarBase::loadObjects(const pd::ProfileData& profile) {
    // 19
    const pd::StarBase& base = profile.star_base();
    const gameAPI::profile::GarbageIntake intake = gameAPI::profile::garbageIntake(base, mMode);
    for (int i = 0; i < intake.garbage && mGarbages.canAdd(); ++i)
        Garbage::create(base.garbages(i), this);
    for (int i = 0; i < intake.phantoms && mGarbages.canAdd(); ++i)
        Garbage::create(base.phantom_objects(i), this);
    const bool phantoms = mMode == modeOwn || mMode == modeEditor || mMode == modeDeveloper;
    const int offered = base.garbages_size() + (phantoms ? base.phantom_objects_size() : 0);
    KIV_REPORT_MSG(intake.garbage + intake.phantoms == offered, "mGarbages.canAdd()"); // once for all beyond
    // 20
    int skipped = 0;
    for (const auto& record : base.decorations()) {
        math::Vec2 cell;
        if (mMode == modeEditor && !mEditor.getPlacement(StarBaseEditor::decorations, record.uid(), &cell))
            continue;
        if (!mDecorations.canAdd()) {
            ++skipped;
            continue;
        }
        Decoration* decoration = Decoration::create(record, this);
        if (decoration && mMode == modeEditor) decoration->setCellPosition(cell);
    }
    if (skipped > 0) KIV_LOG_WARNING("%d decorations beyond %d are skipped\n", skipped, kMaxDecorations);
    // 21
    // Refused reinforcements are reported once for the list, with their count.
    CorporateHQ* corporateHQ = getCorporateHQ() ? getCorporateHQ()->getCorporateHQ() : nullptr;
    if (!corporateHQ) return;
    RefusedRecords refused;
    const game_logic::units::UnitAttack* first = nullptr;
    for (const auto& unit : profile.corporate_hq_reinforcements())
        if (!corporateHQ->loadReinforcement(units::typeFromProto(unit.type()), toProfileInt(unit.level()),
                                            toProfileInt(unit.count())) &&
            refused.refuse())
            first = &unit;
    if (!KIV_REPORT_MSG(!refused, "corporate headquarters' reinforcements refused"))
        KIV_LOG_WARNING(
            "gameAPI::StarBase::load: %d corporate headquarters' reinforcements refused, the first "
            "of type %d, level %u, count %u\n",
            refused.count(), int(first->type()), first->level(), first->count());
}

void StarBase::loadDevAttackGroups(const pd::ProfileData& profile) {
    auto groupFor = [this](uint32_t id, bool create) -> DevAttackGroup* {
        DevAttackGroup* group = findDevAttackGroup(groupIdOf(id));
        if (!group && create && mDevAttackGroups.canAdd()) {
            group = mDevAttackGroups.add();
            *group = DevAttackGroup{};
            group->groupId = groupIdOf(id);
        }
        return group;
    };
    for (const auto& entry : profile.debug_units_attack_groups()) {
        if (!mDevAttackGroups.canAdd()) break;
        DevAttackGroup* group = mDevAttackGroups.add();
        *group = DevAttackGroup{};
        group->groupId = groupIdOf(entry.group_id());
        for (const auto& unit : entry.units()) {
            const int type = int(unit.type()) - 1;
            if (type < 0 || type >= kNumUnitTypes) continue;
            group->unitCount[type] = toProfileInt(unit.count());
            group->unitLevel[type] = toProfileInt(unit.level());
        }
    }
    for (const auto& entry : profile.debug_technology_attack_groups()) {
        DevAttackGroup* group = groupFor(entry.group_id(), true);
        if (!group || group->groupId < 0) continue;
        for (const auto& tech : entry.technologies()) {
            const int type = int(tech.type()) - 1;
            if (type < 0 || type >= kNumTechTypes) continue;
            group->techCount[type] = toProfileInt(tech.count());
            group->techLevel[type] = toProfileInt(tech.level());
        }
    }
    for (const auto& entry : profile.debug_heroes_attack_groups()) {
        DevAttackGroup* group = groupFor(entry.group_id(), true);
        if (!group || group->groupId < 0) continue;
        for (const auto& hero : entry.heroes()) {
            const int type = int(hero.type()) - 1;
            if (type < 0 || type >= kNumHeroTypes) continue;
            group->heroCount[type] = toProfileInt(hero.count());
            group->heroLevel[type] = toProfileInt(hero.level());
            group->heroGrade[type] = toProfileInt(hero.grade());
        }
    }
}

} // namespace gameAPI
