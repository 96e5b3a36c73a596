// Fuzzes the star base over outside input: a server profile and the economy configs ("resources",
// "resource_crystals", "resource_pack_shop", "technologies", "units"). The input is split into the
// profile's bytes, the configs (trees whose keys come from the readers' vocabulary and whose values
// are fuzzed, NaN and infinities included) and a list of operations; the first byte picks the
// profile mode (1 to 8, or 0 for the profile's own value). Process records (upgrades, limited
// time, queues, research, mercenaries, hero level-ups, garbage removal) with fuzzed times are
// added to the profile's build and garbage records; the test building kinds load them as an own
// base's kinds do. The base is built, started, ticked, driven through the operations (processes
// finished, cancelled, queues ordered and emptied; the player's progress changed and reloaded from
// the input's modules and player records) and destroyed. No assertion may stop the run
// and no sanitizer may report.
#include "fuzz/fuzzed_config.h"
#include "native/core/time.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/modules.pb.h"
#include "proto/player_info.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/processes/production_process.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/support/star_base_engine.h"
#include "tests/support/star_base_kinds.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace pd = game_logic::profile_data;
using gameAPI::StarBase;

// Indexes handed to config::set by installConfigs. Every input sets all five, so no reader works
// from a tree that an earlier input left behind.
const int kEconomyConfigs[] = {gameAPI::resources::kResourcesConfig,
                               gameAPI::resources::kResourceCrystalsConfig,
                               gameAPI::resources::kResourcePackShopConfig,
                               gameAPI::techs::kTechnologiesConfig, gameAPI::units::kUnitsConfig};
const char* const kShopItems[] = {"pack0", "pack1", "pack2"};

// Keys the economy readers look for, and texts they read.
std::vector<std::string>& vocabulary() {
    // The lambda runs once, on the first call, and the list is not changed afterwards. That keeps
    // the pointers handed out by word() valid for the whole process, while a later push_back could
    // move the strings.
    static std::vector<std::string> words = [] {
        std::vector<std::string> list = {"expPerRank",
                                         "freeTimeForUpgradingBuildingAndShip",
                                         "cancelResourceRestorePercent",
                                         "resource_crystals",
                                         "resource_count",
                                         "crystal_cost",
                                         "antimatter_rate",
                                         "resource",
                                         "size",
                                         "prod_cost",
                                         "prod_time",
                                         "research_cost",
                                         "research_time",
                                         "prod_cost_resource",
                                         "research_cost_resource",
                                         "researcher",
                                         "researcher_level",
                                         "health",
                                         "dps",
                                         "hps",
                                         "range",
                                         "speed",
                                         "capacity",
                                         "places_count",
                                         "duration",
                                         "work_time",
                                         "radius",
                                         "splash_size",
                                         "attack_speed",
                                         "favorite_target",
                                         "favorite_damage_coef",
                                         "priority",
                                         "target",
                                         "shoot_over_wall",
                                         "titan",
                                         "energy",
                                         "antimatter",
                                         "crystals",
                                         "1d12h",
                                         "90s",
                                         "-5s",
                                         "0",
                                         "99999999w",
                                         "2W3D4H5M6S",
                                         ""};
        for (const char* item : kShopItems)
            list.push_back(item);
        // Type names are appended by asking the game's own tables, so a new unit or technology
        // type joins the vocabulary without an edit here.
        for (int type = 0; type < gameAPI::units::numUnitTypes; ++type)
            list.push_back(gameAPI::units::getUnitTypeName(type));
        for (int type = 0; type < gameAPI::techs::numTechTypes; ++type)
            list.push_back(gameAPI::techs::getTechTypeName(type));
        return list;
    }();
    return words;
}

// Returns a pointer into the static list, so the caller must not free it. The upper bound is
// size() - 1, which relies on the list never being empty. Its signature also lets installConfigs
// pass it on as the word source for fuzz::addValue.
const char* word(FuzzedDataProvider& in) {
    const std::vector<std::string>& words = vocabulary();
    return words[in.ConsumeIntegralInRange<size_t>(0, words.size() - 1)].c_str();
}

void installConfigs(FuzzedDataProvider& in) {
    for (int index : kEconomyConfigs) {
        plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
        const plist::Elem dict(root);
        // Each config gets 0 to 12 top-level entries. Keys are drawn independently, so the same
        // key can come up more than once, and a count of 0 installs an empty dictionary.
        for (int count = in.ConsumeIntegralInRange<int>(0, 12); count > 0; --count)
            fuzz::addValue(dict, word(in), in, 3, &word);
        config::set(index, root, "");
    }
}

// The building kinds with storages, mines and centres; their figures come from the input.
void setFigures(const pd::ProfileData& profile, FuzzedDataProvider& in) {
    // The map outlives an input, so it is emptied first; otherwise a uid used by an earlier
    // profile would keep its old figures. Builds that share a uid share one entry and the last one
    // wins, though each still consumes its own draws.
    test::figuresByUid().clear();
    for (const auto& build : profile.star_base().builds())
        test::figuresByUid()[build.uid()] = {in.ConsumeIntegralInRange<int>(-10, 1 << 20),
                                             in.ConsumeIntegralInRange<int>(-10, 1 << 20),
                                             fuzz::fuzzFloat(in)};
}

// One step for run(). The operands are kept raw and each operation reduces them to the range it
// wants, so the same a or b can serve as a type, an amount or an index.
struct Op {
    uint8_t kind;
    int32_t a, b;
};

// Times of a process record: within the usual range, at a bound, or anything.
uint32_t fuzzSeconds(FuzzedDataProvider& in) {
    // Draws 2 and 3 both reach the default, so about half the values can be any 32-bit number.
    // Case 1 gives 0 or one of 2147483647, 2147483648 and 2147483649: the largest value a signed
    // int holds and the two just above it.
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        return in.ConsumeIntegralInRange<uint32_t>(0, 600);
    case 1:
        return in.ConsumeBool() ? uint32_t(INT32_MAX) + in.ConsumeIntegralInRange<uint32_t>(0, 2) : 0u;
    default:
        return in.ConsumeIntegral<uint32_t>();
    }
}

void fuzzProcessData(game_logic::processes::ProcessData* data, FuzzedDataProvider& in) {
    data->set_elapsed_time(fuzzSeconds(in));
    data->set_duration(fuzzSeconds(in));
    data->set_server_value(in.ConsumeIntegral<uint32_t>());
    // The start time falls between 1699967232 and 1700032767, that is 32768 seconds before the
    // centre to 32767 after it. Without the draw the field keeps whatever the parsed profile had.
    if (in.ConsumeBool()) data->set_start_time(1700000000u + in.ConsumeIntegral<uint16_t>() - 32768u);
    if (in.ConsumeBool()) data->set_drone_uid(in.ConsumeIntegralInRange<uint32_t>(0, 8));
}

// A value of a record's enum: any the wire can carry (an unknown one never reaches a parsed record).
template <class Enum> Enum pickEnum(FuzzedDataProvider& in, bool (*isValid)(int), Enum fallback) {
    // Numbers the enum does not define are replaced by the fallback, so a setter is never given an
    // undefined value. The range reaches one below zero to exercise that path too.
    const int value = in.ConsumeIntegralInRange<int>(-1, 16);
    return isValid(value) ? Enum(value) : fallback;
}

// Adds process records, chosen and timed by the input, to the build and garbage records.
void addProcessRecords(pd::ProfileData* profile, FuzzedDataProvider& in) {
    namespace gb = game_logic::builds;
    auto* base = profile->mutable_star_base();
    // The loop ends at the first false draw, so the records that gain processes are the leading
    // ones of the list. An exhausted provider returns false, which also ends it.
    for (int i = 0; i < base->builds_size() && in.ConsumeBool(); ++i) {
        gb::Build* build = base->mutable_builds(i);
        // Each bit independently switches on one kind of record: 5, for example, adds an upgrade
        // process (1) and a unit queue (4). The mutable_ accessors create the submessage when it
        // is absent, so a chosen record exists even if all its values come out as zero.
        const uint8_t kinds = in.ConsumeIntegral<uint8_t>();
        if (kinds & 1) fuzzProcessData(build->mutable_upgrade_process()->mutable_process_data(), in);
        if (kinds & 2) fuzzProcessData(build->mutable_limited_time_process()->mutable_process_data(), in);
        if (kinds & 4) {
            // Tasks are appended to those the profile already carried. The process record is
            // decided by a separate draw below, so a queue without a running process and a process
            // without tasks both occur.
            for (int count = in.ConsumeIntegralInRange<int>(0, 4); count > 0; --count) {
                gb::ProductionUnitTask* task = build->add_production_unit_tasks();
                task->set_unit_type(
                    pickEnum(in, game_logic::units::UnitType_IsValid, game_logic::units::UnitType_MIN));
                // The count borrows the mix made for times, so it can be zero, small or beyond the
                // range of a signed int.
                task->set_count(fuzzSeconds(in));
            }
            if (in.ConsumeBool())
                fuzzProcessData(build->mutable_production_unit_process()->mutable_process_data(), in);
        }
        if (kinds & 8) {
            for (int count = in.ConsumeIntegralInRange<int>(0, 4); count > 0; --count) {
                gb::ProductionTechnologyTask* task = build->add_production_technology_tasks();
                task->set_technology_type(pickEnum(in, game_logic::technology::TechnologyType_IsValid,
                                                   game_logic::technology::TechnologyType_MIN));
                task->set_count(fuzzSeconds(in));
            }
            if (in.ConsumeBool())
                fuzzProcessData(build->mutable_production_technology_process()->mutable_process_data(), in);
        }
        if (kinds & 16) {
            gb::ResearchUnitProcess* research = build->mutable_research_unit_process();
            fuzzProcessData(research->mutable_process_data(), in);
            research->set_unit_type(
                pickEnum(in, game_logic::units::UnitType_IsValid, game_logic::units::UnitType_MIN));
        }
        if (kinds & 32) {
            gb::ResearchTechnologyProcess* research = build->mutable_research_technology_process();
            fuzzProcessData(research->mutable_process_data(), in);
            research->set_technology_type(pickEnum(in, game_logic::technology::TechnologyType_IsValid,
                                                   game_logic::technology::TechnologyType_MIN));
        }
        if (kinds & 64)
            build->set_mercenaries_end_time(1700000000u + in.ConsumeIntegral<uint16_t>() - 32768u);
        if (kinds & 128) {
            // Unlike the single-process records above, hero research is a repeated field: this
            // adds a further entry and leaves the parsed ones in place.
            gb::ResearchHeroProcess* research = build->add_research_hero_processes();
            fuzzProcessData(research->mutable_process_data(), in);
            research->set_hero_type(
                pickEnum(in, game_logic::heroes::HeroType_IsValid, game_logic::heroes::HeroType_MIN));
        }
    }
    for (int i = 0; i < base->garbages_size() && in.ConsumeBool(); ++i)
        fuzzProcessData(base->mutable_garbages(i)->mutable_remove_process()->mutable_process_data(), in);
}

// A process of the base, picked by the operand; null when there is none.
gameAPI::Process* pickProcess(StarBase* base, int32_t pick) {
    // The cast to unsigned keeps the index in range for negative operands. With four processes,
    // pick -1 becomes 4294967295 and selects index 3, whereas a signed remainder would give -1.
    const int count = base->getProcessesCount();
    return count > 0 ? base->getProcess(int(uint32_t(pick) % uint32_t(count))) : nullptr;
}

// Declared ahead because run() dispatches to both before their definitions.
void driveProcess(StarBase* base, const Op& op);
void driveProgress(StarBase* base, const Op& op);

// Player records of the input that the progress operations load: modules (artifacts) and a
// player's description (unlocks).
game_logic::modules::PlayerModules gModules;
// Refilled together with gModules for every input before the operations run; driveProgress only
// reads them, so one input can load the same records several times.
game_logic::player_info::PlayerInfo gPlayerInfo;

// Stands in for the system's time counter. Only operation 0 of run() moves it while an input is
// running, so time stands still during all the other operations.
int64_t gCounter = 0;
int64_t counter() {
    return gCounter;
}

// The base's totals are what its listed storages hold, in whole units: every gain and payment
// moves both by the same amount. Totals beyond the int range are capped and not compared.
void checkTotals(StarBase* base) {
    for (int type = 0; type < gameAPI::resources::numResourceTypes; ++type) {
        StarBase::StorageList storages;
        base->getStorages(type, storages, true, false);
        // Summed in 64 bits because several storages together can exceed an int: two holding
        // 2147483647 each give 4294967294, which the check below then leaves uncompared.
        int64_t held = 0;
        for (gameAPI::BaseStorage* storage : storages)
            held += int64_t(storage->getResource(type));
        if (held < INT32_MAX && held != base->getResource(type)) {
            fprintf(stderr, "resource %d: the storages hold %lld, the base counts %d\n", type,
                    (long long)held, base->getResource(type));
            // Aborting makes libFuzzer treat the input as a crash and save it, with the line
            // printed above telling which resource differs.
            abort();
        }
    }
}

// Applies the operations in order and compares the totals before the first one and after each. A
// mismatch that came from loading is thus told apart from one caused by an operation, and the run
// stops right at the operation that caused it.
void run(StarBase* base, const std::vector<Op>& ops) {
    checkTotals(base);
    const math::Vec2 cell(4.0f, 4.0f);
    for (const Op& op : ops) {
        // The remainder takes the sign of op.a, so negative operands reach below -1: -7 % 5 is -2,
        // which gives type -3. The same holds for every signed remainder below.
        const int type = op.a % 5 - 1; // -1 to 3: one bad type on each side
        switch (op.kind % 16) {
        case 0:
            // Moves the clock by 0 to 9999.9 seconds in tenths: op.a = 25 adds 2.5 seconds' worth
            // of ticks. The frame time passed to update stays at 0.016 however far the clock
            // jumped.
            gCounter += int64_t(uint32_t(op.a) % 100000) * kiv_time::kCounterFrequency / 10;
            base->update(0.016f);
            break;
        case 1:
            base->addResource(type, op.b);
            break;
        case 2:
            base->buyResource(type, op.b);
            base->canBuyResource(type, op.b);
            break;
        case 3: {
            // The operand is made unsigned because the result indexes an array. The divisor has to
            // match the length of kShopItems.
            const char* item = kShopItems[uint32_t(op.a) % 3];
            base->getShopItemResourceCount(item);
            base->getShopItemCrystalCost(item);
            base->canBuyResource(item);
            base->buyResource(item);
            break;
        }
        case 4:
            base->addCrystals(op.b, "fuzz");
            base->hasEnoughCrystals(op.a);
            break;
        case 5:
            base->addExp(op.b);
            base->addExpForTime(op.a);
            base->getExpForRankUp();
            break;
        case 6: {
            // One operand yields several ids through different divisors: op.a = 25 asks for kind
            // 0, building type 24 and hero 0. Op.b goes in unreduced as the second argument, so
            // levels and counts may be negative or huge.
            const int kind = op.a % 12 - 1;
            base->getBuildingUpgradeCost(op.a % 60 - 1, op.b);
            base->getBuildingUpgradeTime(op.a % 60 - 1, op.b);
            base->getHeroLevelUpCost(op.a % 4 - 1, op.b);
            base->getHeroLevelUpTime(op.a % 4 - 1, op.b);
            base->getTechResearchCost(kind, op.b);
            base->getTechResearchTime(kind, op.b);
            base->getUnitResearchCost(kind, op.b);
            base->getUnitResearchTime(kind, op.b);
            base->getTechProductionCost(kind, op.b);
            base->getTechProductionTime(kind, op.b);
            base->getUnitProductionTime(kind, op.b);
            base->getUnitResourceCount(kind, op.b);
            base->getTechProductionTimeForCrystalsCost(kind, op.b);
            base->getUnitProductionTimeForCrystalsCost(kind, op.b);
            base->convertToUnitsProductionTimeWithCommandCenter(op.b);
            base->getStarPortShipUpgradeCost(op.b);
            base->getStarPortShipUpgradeTime(op.b);
            base->getBoostValue(op.a);
            break;
        }
        case 7:
            base->getResourceCapacity(type);
            base->getFreeSpaceForResource(type);
            base->hasEnoughResource(type, op.b);
            base->getResource(type);
            break;
        case 8:
            base->buyCrystals(op.b, "transaction", "item");
            break;
        case 9:
            base->createGarbage(op.a % 8 - 1, cell);
            base->tutor_createDecoration(op.a % 30 - 1, cell);
            // The building type is reduced as unsigned and stays within 0 to 56, while the process
            // type may be negative. The pair is not matched, so a process can be requested for a
            // building of an unrelated type.
            base->createProcess(op.b % 14 - 1, base->getBuildingOfTypeOrNull(uint32_t(op.a) % 57));
            break;
        case 10:
            base->getBuildingOfType(op.a % 60 - 1, op.b);
            base->getBuildingByUID(op.b);
            base->getDecoration(op.b);
            base->getDecorationsCount(op.a % 30 - 1);
            base->getGarbageByIndex(op.b);
            base->getStarportAtIndex(op.b);
            base->getHeadquartersLevel();
            base->getUnitResearchBuildingOfType(op.a % 60 - 1);
            break;
        case 11:
            base->setAttackSpeed(op.b);
            base->getBackgroundRunTime(op.b);
            base->setCurrentDeviceBGMode();
            break;
        case 12:
            // Toggles the base, so the operations that follow may run on a stopped one, and the
            // input may end with the base stopped when destroy() is called.
            if (base->isStarted())
                base->stop();
            else
                base->start();
            break;
        case 13:
            driveProcess(base, op);
            break;
        case 14:
            driveProgress(base, op);
            break;
        default:
            base->takeResource(type, op.b);
            base->storeResource(type, op.b);
            break;
        }
        checkTotals(base);
    }
}

// Asks one process for its figures, then finishes, cancels, orders or takes out, or ticks it.
void driveProcess(StarBase* base, const Op& op) {
    gameAPI::Process* process = pickProcess(base, op.a);
    if (!process) return;
    // The figures are read before anything is done to the process, because finishing or cancelling
    // below can end it and leave the pointer unusable.
    process->getRemainingTime();
    process->getTotalTime();
    process->getFinishNowPrice();
    process->canFinishNow();
    const int type = op.b % 12 - 1;
    // The count comes from the bits above the lowest eight so that it varies apart from the type.
    // For op.b = 1280 the type is 1280 % 12 - 1 = 7 and the count is 5 % 40 - 2 = 3.
    const int count = int(op.b >> 8) % 40 - 2;
    // The type is tested before the static_cast, which is valid only for the two production kinds.
    // For any other process queue stays null and the queue operations do nothing.
    auto* queue = process->getType() == gameAPI::Process::ProductionUnit ||
                          process->getType() == gameAPI::Process::ProductionTech
                      ? static_cast<gameAPI::ProductionProcess*>(process)
                      : nullptr;
    if (queue) {
        queue->getCurrentItemRemainingTime();
        queue->getGroupRemainingTime(op.b % 18 - 1);
        queue->getTotalProductionTime();
        queue->getFinishSeconds();
    }
    // The action uses the upper 16 bits, while pickProcess uses the whole operand. With four
    // processes, op.a = 131073 (0x20001) picks process 1 and action 2, adding to the queue.
    switch (uint32_t(op.a >> 16) % 5) {
    case 0:
        if (process->canFinishNow()) process->finishNow(); // the process is gone after it
        break;
    case 1: {
        // The owner cancels it and lets it go; the next tick ends it.
        auto* holder = dynamic_cast<test::ProcessHolder*>(process->getOwner());
        if (holder && process->cancel()) {
            holder->forgetProcess(process);
            base->updateProcess(process, 0.0f);
        }
        break;
    }
    case 2:
        if (queue) queue->addToQueue(type, count);
        break;
    case 3:
        if (queue) queue->removeFromQueue(type, count);
        break;
    default:
        // Ticks this one process by 0 to 9999.9 seconds without moving the clock: op.b = 125 gives
        // 12.5 seconds.
        base->updateProcess(process, float(uint32_t(op.b) % 100000) / 10.0f);
        break;
    }
}

// The player's progress: artifacts set, taken off, seen and fused, the advisor counted down,
// bought and exchanging, tutorial themes changed, achievements claimed, unlocks opened, and the
// input's records loaded into the artifact list and the unlocks.
void driveProgress(StarBase* base, const Op& op) {
    gameAPI::ArtifactList* artifacts = base->getArtifactList();
    const int count = artifacts->getArtifactsCount();
    // With an empty list the artifact is null, and cases 0 and 1 pass that null on to the list's
    // methods.
    gameAPI::Artifact* artifact =
        count > 0 ? artifacts->getArtifactByIndex(int(uint32_t(op.a) % uint32_t(count))) : nullptr;
    const int owner = op.b % 60 - 1;
    gameAPI::PremiumAdvisor* advisor = base->getPremiumAdvisor();
    gameAPI::Tutorial* tutorial = base->getTutorial();
    // The action drops the lowest eight bits of op.a, while the artifact index uses all of them.
    // For op.a = 770 (0x302) and four artifacts, the index is 2 and the action is 3.
    switch (uint32_t(op.a >> 8) % 12) {
    case 0:
        // The same artifact and owner number go through all three calls, so the second and third
        // meet whatever state the one before left.
        artifacts->activateArtifactForUnit(artifact, owner);
        artifacts->activateArtifactForHero(artifact, owner);
        artifacts->activateArtifactForTower(artifact, owner);
        break;
    case 1:
        artifacts->deactivateArtifact(artifact);
        // The seen flag is set only on an artifact the list still reports as its own after the
        // deactivation.
        if (artifacts->contains(artifact)) artifacts->setArtifactPlayerSeen(artifact, op.b & 1);
        break;
    case 2:
        artifacts->upgradeArtifact(op.a % 8, op.b % 8);
        artifacts->addArtifact(op.a % 24 - 1, op.b % 6 - 1);
        break;
    case 3:
        // Loading may replace the list's contents, so the artifact picked above is not touched
        // after this point; the loop asks the list afresh.
        artifacts->load(gModules);
        for (gameAPI::Artifact* tower : artifacts->getArtifactsForTower(owner)) {
            tower->rollUsing();
            tower->getLevelParam("coef");
        }
        break;
    case 4:
        advisor->update(float(uint32_t(op.b) % 100000) / 10.0f);
        advisor->setAdvisorTimeLeft(op.b);
        break;
    case 5:
        advisor->exchangeResource(op.a % 5 - 1, op.b, op.b % 5 - 1);
        advisor->getMaxNumResourceForExchange(op.a % 5 - 1, op.b % 5 - 1);
        advisor->getNumDestResourceAfterExchange(op.a % 5 - 1, op.b % 5 - 1, op.b);
        break;
    case 6: {
        const char* const items[] = {"advisor", "advisor_chief", "advisor_high", "advisor_premium"};
        // The low bit of op.b feeds both the flag and the item, so items 1 and 3 come with true
        // and items 0 and 2 with false.
        advisor->buy("t", op.b & 1, items[uint32_t(op.b) % 4]);
        break;
    }
    case 7:
        tutorial->addNewTheme(op.b & 1 ? "TutorialAttack" : "module_tutorial");
        // The theme index runs from -4 to 2 and is not tied to the theme just added, so these
        // calls can name a theme that does not exist.
        tutorial->setThemeCompleteSteps(op.b % 4 - 1, op.a);
        tutorial->setThemeParamInt(op.b % 4 - 1, "count", op.a);
        tutorial->setThemeComplete(op.b % 4 - 1, op.a & 1);
        break;
    case 8:
        tutorial->addNecessaryResources(op.a % 100, op.b % 100, op.b % 7);
        tutorial->getThemeParamString(op.b % 4 - 1, "count", "");
        break;
    case 9:
        base->getAchievements()->claimReward(op.b % 4 - 1);
        base->getAchievements()->getCompletePercent(op.b % 4 - 1);
        break;
    case 10:
        base->getPlayerInfo()->getUnlocks()->load(&gPlayerInfo);
        gameAPI::Unlocks::getCurrentUnlocks()->openState(op.b % 18 - 1);
        break;
    default:
        base->getAuthorization()->seeOffer();
        base->getAuthorization()->applyOffer();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The clock starts at 1000 seconds rather than zero, and the source is installed before the
    // engine starts so that startup already reads the substituted time.
    gCounter = 1000 * kiv_time::kCounterFrequency;
    kiv_time::detail::setCounterSource(&counter);
    test::startStarBaseEngine("/tmp/star_base_fuzzer_XXXXXX");
    // Requests the base makes go to fuzz::dropSend, and no operation in this target hands back an
    // answer.
    gameAPI::protocol::setRequestProxy(&fuzz::dropSend);
    test::registerTestBuildingKinds(true);
    test::loadsProcessRecords() = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > (1u << 20)) return 0;
    // The mode (0 keeps the profile's own), the profile's length and bytes, then the rest.
    const int mode = data[0] % 9;
    // The length is little-endian and is cut to the bytes present: 0x10, 0x01 means 272, but in a
    // 100-byte input it becomes 97. This keeps the provider's start and size below within the
    // buffer.
    const size_t profileSize = std::min<size_t>(size_t(data[1]) | size_t(data[2]) << 8, size - 3);
    pd::ProfileData profile;
    // A profile that does not parse ends the input here, before any shared state is touched, so
    // there is nothing to undo.
    if (!profile.ParsePartialFromArray(data + 3, int(profileSize))) return 0;
    FuzzedDataProvider in(data + 3 + profileSize, size - 3 - profileSize);
    // Configs, figures and process records must be in place before the base is constructed from
    // the profile. The order of the draws is also the input format: moving one gives saved corpus
    // inputs a different meaning.
    installConfigs(in);
    setFigures(profile, in);
    addProcessRecords(&profile, in);
    const std::string modules = in.ConsumeRandomLengthString(512);
    // A failed parse can leave a half-filled message behind, so it is cleared and the operations
    // then load an empty record.
    if (!gModules.ParsePartialFromString(modules)) gModules.Clear();
    const std::string info = in.ConsumeRandomLengthString(512);
    if (!gPlayerInfo.ParsePartialFromString(info)) gPlayerInfo.Clear();
    std::vector<Op> ops;
    // At most 64 operations are taken, nine bytes each. If the input runs out inside one, the
    // operands still to be drawn get the provider's minimum, INT32_MIN.
    while (in.remaining_bytes() > 0 && ops.size() < 64)
        ops.push_back(
            {in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>()});
    if (mode > 0) profile.set_mode(pd::ModeType(mode));
    gameAPI::profile::ProfileMode protocolMode;
    // When the profile's mode has no counterpart here, protocol::init is skipped, yet the base is
    // still built and driven.
    if (gameAPI::profile::modeFromWire(profile.mode(), &protocolMode))
        gameAPI::protocol::init(protocolMode.mode, false, "apply_actions", 1000, 1);
    StarBase* base = new StarBase(&profile);
    base->start();
    run(base, ops);
    // The base is ended through destroy() and not with delete. The profile it was given is a local
    // that outlives it.
    base->destroy();
    // This state belongs to the class and not to the base, so destroying the base does not cover
    // it. Resetting it here keeps one input's star port choice from reaching the next.
    gameAPI::ProductionUnitProcess::resetNextStarPort();
    gameAPI::protocol::reset();
    return 0;
}
