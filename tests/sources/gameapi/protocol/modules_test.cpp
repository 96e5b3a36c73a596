#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameapi/protocol/rules/modules_rules.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace modules_test {

using namespace game_logic::modules;
using wire::Bytes;
namespace rules = gameAPI::modules;
namespace artifacts = gameAPI::artifacts;

namespace {

const Bytes kTeslaModule = {0x08, 0x05, 0x10, 0x01, 0x10, 0x07, 0x18, 0x05, 0x20, 0x02, 0x28, 0x03, 0x30,
                            0x01, 0x5A, 0x08, 0x08, 0x02, 0x18, 0x17, 0x20, 0x04, 0x20, 0x08, 0x60, 0x01};

Module teslaModule() {
    Module m = records::module(5, MODULE_TYPE_TOWER_TESLA, TIER_TYPE_RARE, 3);
    m.add_module_attributes(MODULE_ATTRIBUTE_BONUS);
    m.set_enabled(true);
    ModuleTechBonus* bonus = m.mutable_module_tech_bonus();
    bonus->set_target_type(MODULE_TECH_BONUS_TYPE_BUILDING);
    bonus->set_target_building_type(game_logic::builds::BUILD_TYPE_WALL);
    bonus->add_target_groups(game_logic::technology::TOWERS);
    bonus->add_target_groups(game_logic::technology::WALLS);
    m.set_slot_index(1);
    return m;
}

TEST(ModulesWire, GoldenBytes) {
    EXPECT_EQ(wire::hex(teslaModule().SerializeAsString()), wire::hex(kTeslaModule));
    Module decoded;
    ASSERT_TRUE(wire::parses(kTeslaModule, &decoded));
    EXPECT_EQ(decoded.SerializeAsString(), teslaModule().SerializeAsString());

    LockedBox box = records::lockedBox(7, TIER_TYPE_LEGENDARY);
    box.add_guarantee_tiers(TIER_TYPE_RARE);
    box.add_guarantee_tiers(TIER_TYPE_SIMPLE);
    EXPECT_EQ(wire::hex(box.SerializeAsString()),
              wire::hex(Bytes{0x08, 0x07, 0x10, 0x03, 0x28, 0x02, 0x28, 0x01}));
    Chip chip;
    chip.set_tier(TIER_TYPE_LEGENDARY);
    chip.set_count(4);
    EXPECT_EQ(wire::hex(chip.SerializeAsString()), wire::hex(Bytes{0x08, 0x03, 0x10, 0x04}));
}

TEST(ModulesWire, AbsentEnumFieldsReadOne) {
    Module m;
    ASSERT_TRUE(wire::parses(Bytes{0x08, 0x01}, &m));
    EXPECT_FALSE(m.has_module_type());
    EXPECT_EQ(m.module_type(), MODULE_TYPE_TOWER_GATLING);
    EXPECT_FALSE(m.has_tier());
    EXPECT_EQ(m.tier(), TIER_TYPE_SIMPLE);
    EXPECT_EQ(Artifact().artifact_type(), ARTIFACT_TYPE_RESURRECTION);
    EXPECT_EQ(ModuleTechBonus().target_type(), MODULE_TECH_BONUS_TYPE_UNIT);
}

template <class M> Bytes again(const Bytes& data) {
    return wire::roundTrip<M>(data);
}

TEST(ModulesWire, InvalidValuesAndUndeclaredFieldsAreWrittenBack) {
    struct Case {
        const char* label;
        Bytes data;
        Bytes written;
        Bytes (*decode)(const Bytes&);
    };
    const Case cases[] = {
        {"module type 36", {0x18, 0x24, 0x28, 0x02}, {0x28, 0x02, 0x18, 0x24}, again<Module>},
        {"tier 4", {0x20, 0x04, 0x08, 0x01}, {0x08, 0x01, 0x20, 0x04}, again<Module>},
        {"artifact field 6", {0x30, 0x01, 0x28, 0x02}, {0x28, 0x02, 0x30, 0x01}, again<Artifact>},
        {"artifact type 23", {0x10, 0x17}, {0x10, 0x17}, again<Artifact>},
        {"player modules field 5",
         {0x2A, 0x00, 0x08, 0x00, 0x10, 0x01},
         {0x08, 0x00, 0x10, 0x01, 0x2A, 0x00},
         again<PlayerModules>},
        {"bonus kind 5", {0x08, 0x05}, {0x08, 0x05}, again<ModuleTechBonus>},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wire::hex(c.decode(c.data)), wire::hex(c.written)) << c.label;
    Module m;
    wire::roundTrip(cases[0].data, &m);
    EXPECT_FALSE(m.has_module_type());
    EXPECT_EQ(m.module_type(), MODULE_TYPE_TOWER_GATLING);
}

// A repeated enum field sent packed and unpacked: the valid values in order, the invalid ones
// kept as unknown varints of the same field.
TEST(ModulesWire, RepeatedEnumsAcceptPackedAndUnpacked) {
    struct Case {
        const char* label;
        uint32_t field;
        std::initializer_list<int64_t> values;
        std::vector<int> kept;
        Bytes written;
        Bytes (*decode)(const Bytes&, std::vector<int>*);
    };
    const Case cases[] = {
        {"module attributes",
         2,
         {1, 12, 7},
         {1, 7},
         {0x10, 0x01, 0x10, 0x07, 0x10, 0x0C},
         [](const Bytes& d, std::vector<int>* kept) {
             Module m;
             const Bytes again = wire::roundTrip(d, &m);
             kept->assign(m.module_attributes().begin(), m.module_attributes().end());
             return again;
         }},
        {"reward attributes",
         4,
         {11, 0},
         {11},
         {0x20, 0x0B, 0x20, 0x00},
         [](const Bytes& d, std::vector<int>* kept) {
             ModuleReward r;
             const Bytes again = wire::roundTrip(d, &r);
             kept->assign(r.module_attributes().begin(), r.module_attributes().end());
             return again;
         }},
        {"bonus groups",
         4,
         {8, 9, 1},
         {8, 1},
         {0x20, 0x08, 0x20, 0x01, 0x20, 0x09},
         [](const Bytes& d, std::vector<int>* kept) {
             ModuleTechBonus b;
             const Bytes again = wire::roundTrip(d, &b);
             kept->assign(b.target_groups().begin(), b.target_groups().end());
             return again;
         }},
        {"guarantee tiers",
         5,
         {3, 3, 4, 2},
         {3, 3, 2},
         {0x28, 0x03, 0x28, 0x03, 0x28, 0x02, 0x28, 0x04},
         [](const Bytes& d, std::vector<int>* kept) {
             LockedBox b;
             const Bytes again = wire::roundTrip(d, &b);
             kept->assign(b.guarantee_tiers().begin(), b.guarantee_tiers().end());
             return again;
         }},
    };
    for (const Case& c : cases) {
        Bytes unpacked;
        for (int64_t v : c.values)
            unpacked = wire::cat({unpacked, wire::vfield(c.field, v)});
        for (const Bytes& data : {wire::packed(c.field, c.values), unpacked}) {
            std::vector<int> kept;
            EXPECT_EQ(wire::hex(c.decode(data, &kept)), wire::hex(c.written))
                << c.label << ": " << wire::hex(data);
            EXPECT_EQ(kept, c.kept) << c.label << ": " << wire::hex(data);
        }
    }
}

TEST(ModulesWire, RequiredFields) {
    const ModuleReward reward = records::moduleReward();
    Chip chip;
    chip.set_tier(TIER_TYPE_RARE);
    const LockedBox box = records::lockedBox(1, TIER_TYPE_SIMPLE);
    const PlayerModules inventory = records::playerModules();
    PVPMatchRewardModules match;
    *match.add_modules() = records::module(1, MODULE_TYPE_UNIT_BUGGY, TIER_TYPE_SIMPLE, 1);
    *match.add_locked_boxes() = box;
    BuySupplyPackResponse bought;
    *bought.mutable_player_modules() = inventory;
    bought.mutable_supply_pack_content()->add_slots();
    const wire::RequiredField fields[] = {
        wire::required<ModuleReward>("ModuleReward.module_type", reward,
                                     [](ModuleReward* r) { r->clear_module_type(); }),
        wire::required<ModuleReward>("ModuleReward.tier", reward, [](ModuleReward* r) { r->clear_tier(); }),
        wire::required<ModuleReward>("ModuleReward.module_level", reward,
                                     [](ModuleReward* r) { r->clear_module_level(); }),
        wire::required<Chip>("Chip.tier", chip, [](Chip* c) { c->clear_tier(); }),
        wire::required<LockedBox>("LockedBox.tier", box, [](LockedBox* b) { b->clear_tier(); }),
        wire::required<PlayerModules>("PlayerModules.aux_value", inventory,
                                      [](PlayerModules* p) { p->clear_aux_value(); }),
        wire::required<PlayerModules>("PlayerModules.num_slots", inventory,
                                      [](PlayerModules* p) { p->clear_num_slots(); }),
        wire::required<PlayerModules>("PlayerModules.locked_boxes.tier", inventory,
                                      [](PlayerModules* p) { p->mutable_locked_boxes(0)->clear_tier(); }),
        wire::required<PVPMatchRewardModules>(
            "PVPMatchRewardModules.locked_boxes.tier", match,
            [](PVPMatchRewardModules* m) { m->mutable_locked_boxes(0)->clear_tier(); }),
        wire::required<BuySupplyPackResponse>(
            "BuySupplyPackResponse.player_modules.aux_value", bought,
            [](BuySupplyPackResponse* b) { b->mutable_player_modules()->clear_aux_value(); }),
        wire::required<BuySupplyPackResponse>(
            "BuySupplyPackResponse.player_modules.locked_boxes.tier", bought,
            [](BuySupplyPackResponse* b) {
                b->mutable_player_modules()->mutable_locked_boxes(0)->clear_tier();
            }),
    };
    wire::expectRequired(fields);
    for (const Bytes& empty : {Bytes{}}) {
        EXPECT_TRUE(wire::parses<Module>(empty));
        EXPECT_TRUE(wire::parses<ModuleTechBonus>(empty));
        EXPECT_TRUE(wire::parses<Artifact>(empty));
        EXPECT_TRUE(wire::parses<SupplyPackSlot>(empty));
        EXPECT_TRUE(wire::parses<SupplyPackContent>(empty));
        BuySupplyPackResponse response;
        ASSERT_TRUE(wire::parses(empty, &response));
        EXPECT_EQ(response.player_modules().num_slots(), 0u);
    }
}

TEST(ModulesRules, KindTables) {
    struct TypeCase {
        ModuleType wire;
        rules::ModuleType type;
        const char* name;
        int32_t hero; // -1: no hero's module
    };
    const TypeCase types[] = {
        {MODULE_TYPE_TOWER_GATLING, rules::tTowerGatling, "gatling", -1},
        {MODULE_TYPE_TOWER_ANTI_AIR, rules::tTowerAntiAir, "aa", -1},
        {MODULE_TYPE_UNIT_ROBO_MINE, rules::tUnitRoboMine, "robotic_mines", -1},
        {MODULE_TYPE_TECH_AIR_STRIKE, rules::tTechAirStrike, "rocket_strike", -1},
        {MODULE_TYPE_TECH_DURTY_BOMB, rules::tTechDurtyBomb, "durty_bomb", -1},
        {MODULE_TYPE_TECH_HACKING, rules::tTechHacking, "hacking", -1},
        {MODULE_TYPE_HERO_TANK_ATTACK, rules::tHeroTank_attack, "tank_attack", gameAPI::heroes::tank},
        {MODULE_TYPE_HERO_KILLER_HEALTH, rules::tHeroKiller_health, "killer_health", gameAPI::heroes::killer},
        {MODULE_TYPE_HERO_HEALER_SHIELD, rules::tHeroHealer_shield, "healer_shield", gameAPI::heroes::healer},
    };
    for (const TypeCase& c : types) {
        rules::ModuleType type = rules::numTypes;
        ASSERT_TRUE(rules::moduleTypeFromWire(c.wire, &type)) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(rules::moduleTypeToWire(type), c.wire) << c.name;
        EXPECT_STREQ(rules::moduleTypeName(type), c.name);
        gameAPI::heroes::HeroType hero = gameAPI::heroes::numTypes;
        EXPECT_EQ(rules::heroOfModule(type, &hero), c.hero >= 0) << c.name;
        if (c.hero >= 0) {
            EXPECT_EQ(hero, c.hero) << c.name;
        }
    }
    for (int32_t v = -1; v <= 37; ++v) {
        EXPECT_EQ(rules::moduleTypeFromWire(v, nullptr), ModuleType_IsValid(v)) << v;
        EXPECT_EQ(rules::tierFromWire(v, nullptr), TierType_IsValid(v)) << v;
        EXPECT_EQ(rules::attributeFromWire(v, nullptr), ModuleAttribute_IsValid(v)) << v;
        EXPECT_EQ(rules::personalBonusTypeFromWire(v, nullptr), ModuleTechBonusType_IsValid(v)) << v;
        EXPECT_EQ(artifacts::artifactTypeFromWire(v, nullptr), ArtifactType_IsValid(v)) << v;
    }
    EXPECT_STREQ(rules::tierName(rules::tLegendary), "legendary");
    EXPECT_STREQ(rules::attributeName(rules::aPerfomance), "performance");
    EXPECT_STREQ(rules::attributeName(rules::aShield), "unit_shield");
    EXPECT_STREQ(rules::attributeName(rules::aDamageDOT), "attack_dot");
    EXPECT_STREQ(rules::personalBonusTypeName(rules::pbtDefenceGroup), "defence_group");
    EXPECT_STREQ(rules::moduleTypeName(rules::numTypes), "");
    EXPECT_EQ(rules::tierToWire(rules::tRare), TIER_TYPE_RARE);
    EXPECT_EQ(rules::attributeToWire(rules::aShieldDuration), MODULE_ATTRIBUTE_SHIELD_DURATION);
    EXPECT_EQ(rules::personalBonusTypeToWire(rules::numPersonalBonusTypes), 0);
}

TEST(ModulesRules, ModuleFromRecord) {
    rules::GameModule module;
    rules::moduleFromProto(teslaModule(), &module);
    EXPECT_EQ(module.id, 5u);
    EXPECT_EQ(module.type, rules::tTowerTesla);
    EXPECT_EQ(module.tier, rules::tRare);
    EXPECT_EQ(module.level, 3u);
    EXPECT_TRUE(module.hasAttribute(rules::aDamage));
    EXPECT_TRUE(module.hasAttribute(rules::aBonus));
    EXPECT_FALSE(module.hasAttribute(rules::aRange));
    EXPECT_FALSE(module.hasAttribute(rules::numAttributes));
    EXPECT_EQ(module.bonus.type, rules::pbtBuilding);
    EXPECT_EQ(module.bonus.buildingType, gameAPI::builds::btWall);
    EXPECT_EQ(module.bonus.unitType, -1);
    EXPECT_EQ(module.bonus.groups, (1u << 3) | (1u << 7));
    EXPECT_TRUE(module.enabled);
    EXPECT_TRUE(module.hasSlotIndex);
    EXPECT_EQ(module.slotIndex, 1u);

    // Without the bonus attribute the bonus record is not read.
    Module plain = teslaModule();
    plain.clear_module_attributes();
    plain.add_module_attributes(MODULE_ATTRIBUTE_HEALTH);
    plain.clear_slot_index();
    rules::moduleFromProto(plain, &module);
    EXPECT_EQ(module.bonus.type, rules::numPersonalBonusTypes);
    EXPECT_EQ(module.bonus.groups, 0);
    EXPECT_FALSE(module.hasSlotIndex);

    // A bonus attribute without a bonus record reads the default record: a unit bonus, no unit.
    Module bare = records::module(6, MODULE_TYPE_UNIT_BUGGY, TIER_TYPE_SIMPLE, 1);
    bare.add_module_attributes(MODULE_ATTRIBUTE_BONUS);
    rules::moduleFromProto(bare, &module);
    EXPECT_EQ(module.bonus.type, rules::pbtUnit);
    EXPECT_EQ(module.bonus.unitType, -1);
    bare.mutable_module_tech_bonus()->set_target_unit_type(game_logic::units::HEAVY_ROBOT);
    rules::moduleFromProto(bare, &module);
    EXPECT_EQ(module.bonus.unitType, 9);
}

TEST(ModulesRules, ModuleFromReward) {
    ModuleReward reward = records::moduleReward();
    reward.add_module_attributes(MODULE_ATTRIBUTE_CAPACITY);
    reward.set_is_random(true);
    rules::GameModule module;
    bool isRandom = false;
    rules::moduleFromReward(reward, &module, &isRandom);
    EXPECT_TRUE(isRandom);
    EXPECT_EQ(module.id, 0u);
    EXPECT_EQ(module.type, rules::tUnitBuggy);
    EXPECT_EQ(module.tier, rules::tRare);
    EXPECT_EQ(module.level, 3u);
    EXPECT_TRUE(module.hasAttribute(rules::aCapacity));
    EXPECT_TRUE(module.enabled && module.playerSee && module.playerSeeSetup);
    EXPECT_FALSE(module.temporarySlot || module.requireUserAction);
}

rules::GameModule gameModule(uint32_t id, rules::ModuleTier tier, uint32_t level) {
    rules::GameModule m;
    m.id = id;
    m.tier = tier;
    m.level = level;
    return m;
}

TEST(ModulesRules, InventoryOrderIsTierThenLevelThenArrival) {
    std::vector<rules::GameModule> modules;
    const rules::GameModule arrivals[] = {
        gameModule(1, rules::tSimple, 5), gameModule(2, rules::tLegendary, 2),
        gameModule(3, rules::tLegendary, 7), gameModule(4, rules::tLegendary, 2),
        gameModule(5, rules::tRare, 9)};
    for (const rules::GameModule& m : arrivals)
        rules::insertOrdered(&modules, m);
    std::vector<uint32_t> ids;
    for (const rules::GameModule& m : modules)
        ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{3, 2, 4, 5, 1}));

    std::vector<rules::GameLockedBox> boxes;
    const rules::ModuleTier tiers[] = {rules::tRare, rules::tSimple, rules::tLegendary, rules::tRare};
    for (uint32_t i = 0; i < std::size(tiers); ++i) {
        rules::GameLockedBox box;
        box.id = i;
        box.tier = tiers[i];
        rules::insertOrdered(&boxes, box);
    }
    ids.clear();
    for (const rules::GameLockedBox& b : boxes)
        ids.push_back(b.id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{2, 0, 3, 1}));
}

TEST(ModulesRules, LevelCeilings) {
    struct Case {
        int32_t normal, legendary;
        bool set;
        uint32_t keptNormal, keptLegendary;
    };
    const Case cases[] = {{5, 7, true, 5, 7},
                          {12, 15, true, 9, 9},
                          {9, 0, false, 0, 0},
                          {0, 9, false, 0, 0},
                          {-1, 5, false, 0, 0}};
    for (const Case& c : cases) {
        rules::LevelCeilings ceilings;
        EXPECT_EQ(rules::levelCeilings(c.normal, c.legendary, &ceilings), c.set)
            << c.normal << " " << c.legendary;
        EXPECT_EQ(ceilings.normal, c.keptNormal);
        EXPECT_EQ(ceilings.legendary, c.keptLegendary);
    }
}

rules::GameModule heroModule(rules::ModuleType type, bool enabled, int64_t slot) {
    rules::GameModule m;
    m.type = type;
    m.enabled = enabled;
    m.hasSlotIndex = slot >= 0;
    m.slotIndex = slot >= 0 ? uint32_t(slot) : 0;
    return m;
}

TEST(ModulesRules, HeroModulesTakeTheirSlots) {
    const std::vector<rules::GameModule> modules = {
        heroModule(rules::tHeroTank_attack, true, -1),   // slot 0 by default
        heroModule(rules::tHeroTank_health, true, 0),    // slot 0 taken: no slot
        heroModule(rules::tHeroTank_shield, true, 2),    //
        heroModule(rules::tHeroHealer_attack, true, 3),  // no such slot
        heroModule(rules::tHeroKiller_attack, false, 1), // disabled
        heroModule(rules::tTowerTesla, true, 1),         // not a hero's module
        heroModule(rules::tHeroHealer_health, true, 0xFFFFFFFF),
        heroModule(rules::tHeroHealer_shield, true, 1),
    };
    test::LogCapture log;
    rules::HeroModuleSlots slots;
    rules::placeHeroModules(modules, &slots);
    using Row = std::array<int32_t, rules::kHeroModuleSlots>;
    EXPECT_EQ(slots[gameAPI::heroes::tank], (Row{0, -1, 2}));
    EXPECT_EQ(slots[gameAPI::heroes::killer], (Row{-1, -1, -1}));
    EXPECT_EQ(slots[gameAPI::heroes::healer], (Row{-1, 7, -1}));
    // One line for the list, naming the first module left out and counting them all.
    EXPECT_EQ(log.countOf("Too match active modules for hero '"), 1u);
    EXPECT_TRUE(log.contains(
        "Too match active modules for hero 'tank', module name = 'tank_health' (3 modules keep no slot)\n"));
}

TEST(ModulesRules, FreeSlots) {
    auto module = [](bool temporary, bool waiting) {
        rules::GameModule m;
        m.temporarySlot = temporary;
        m.requireUserAction = waiting;
        return m;
    };
    auto box = [](bool waiting) {
        rules::GameLockedBox b;
        b.requireUserAction = waiting;
        return b;
    };
    struct Case {
        uint32_t numSlots;
        std::vector<rules::GameModule> modules;
        std::vector<rules::GameLockedBox> boxes;
        uint32_t free;
    };
    const Case cases[] = {
        {10, {}, {}, 10},
        {10, {module(false, false), module(true, false), module(false, true)}, {box(false), box(true)}, 8},
        {1, {module(false, false), module(false, false)}, {box(false)}, 0},
        {0, {}, {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules::freeSlots(c.numSlots, c.modules, c.boxes), c.free) << c.numSlots;
}

TEST(ModulesRules, LockedBoxKeepsEightGuaranteeTiers) {
    LockedBox record = records::lockedBox(3, TIER_TYPE_RARE);
    record.set_player_see(true);
    for (int i = 0; i < 10; ++i)
        record.add_guarantee_tiers(i % 2 ? TIER_TYPE_LEGENDARY : TIER_TYPE_SIMPLE);
    test::LogCapture log;
    rules::GameLockedBox box;
    EXPECT_FALSE(rules::lockedBoxFromProto(record, &box));
    EXPECT_TRUE(log.contains("more than 8 guarantee tiers"));
    EXPECT_EQ(box.id, 3u);
    EXPECT_EQ(box.tier, rules::tRare);
    EXPECT_TRUE(box.playerSee);
    EXPECT_EQ(box.numGuaranteeTiers, 8u);
    EXPECT_EQ(box.guaranteeTiers[0], rules::tSimple);
    EXPECT_EQ(box.guaranteeTiers[7], rules::tLegendary);
    record.clear_guarantee_tiers();
    EXPECT_TRUE(rules::lockedBoxFromProto(record, &box));
    EXPECT_EQ(box.numGuaranteeTiers, 0u);
}

TEST(ModulesRules, SupplyPackSlots) {
    BuySupplyPackResponse response;
    SupplyPackContent* content = response.mutable_supply_pack_content();
    SupplyPackSlot* both = content->add_slots();
    *both->mutable_module() = records::module(41, MODULE_TYPE_UNIT_MARINE, TIER_TYPE_SIMPLE, 1);
    both->mutable_hero_cards()->set_count(9);
    content->add_slots(); // neither
    SupplyPackSlot* cards = content->add_slots();
    cards->mutable_hero_cards()->set_type(game_logic::heroes::HERO_TYPE_HEALER);
    cards->mutable_hero_cards()->set_count(3);
    std::vector<rules::SupplyPackSlotEntry> slots(4);
    rules::supplyPackSlotsFromProto(response, &slots);
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[0].type, rules::stModule);
    EXPECT_EQ(slots[0].moduleId, 41u);
    EXPECT_EQ(slots[1].type, rules::stHeroCards);
    EXPECT_EQ(slots[1].heroType, gameAPI::heroes::healer);
    EXPECT_EQ(slots[1].count, 3u);
    rules::supplyPackSlotsFromProto(BuySupplyPackResponse(), &slots);
    EXPECT_TRUE(slots.empty());
}

TEST(ModulesRules, MatchRewardHoldsSixteenModulesAndEightBoxes) {
    struct Case {
        int modules;
        int boxes;
        size_t keptModules;
        size_t keptBoxes;
        bool complete;
    };
    const Case cases[] = {
        {20, 0, 16, 0, false}, {16, 8, 16, 8, true}, {1, 9, 1, 8, false}, {0, 0, 0, 0, true}};
    for (const Case& c : cases) {
        PVPMatchRewardModules reward;
        for (int i = 0; i < c.modules; ++i)
            *reward.add_modules() =
                records::module(uint32_t(i + 1), MODULE_TYPE_TOWER_PLASMA, TIER_TYPE_RARE, 1);
        for (int i = 0; i < c.boxes; ++i)
            *reward.add_locked_boxes() = records::lockedBox(uint32_t(i + 1), TIER_TYPE_SIMPLE);
        test::LogCapture log;
        std::vector<rules::GameModule> modules;
        std::vector<rules::GameLockedBox> boxes;
        EXPECT_EQ(rules::matchRewardFromProto(reward, &modules, &boxes), c.complete)
            << c.modules << "/" << c.boxes;
        EXPECT_EQ(modules.size(), c.keptModules);
        EXPECT_EQ(boxes.size(), c.keptBoxes);
        if (!modules.empty()) {
            EXPECT_EQ(modules.front().id, 1u);
            EXPECT_EQ(modules.back().id, uint32_t(c.keptModules));
        }
    }
}

TEST(ModulesRules, ChipsAddUpPerTier) {
    google::protobuf::RepeatedPtrField<Chip> chips;
    const std::pair<TierType, int64_t> entries[] = {{TIER_TYPE_LEGENDARY, -1},
                                                    {TIER_TYPE_SIMPLE, 4},
                                                    {TIER_TYPE_SIMPLE, 6},
                                                    {TIER_TYPE_RARE, 0xFFFFFFFF}};
    for (const auto& [tier, count] : entries) {
        Chip* chip = chips.Add();
        chip->set_tier(tier);
        if (count >= 0) chip->set_count(uint32_t(count));
    }
    std::array<uint32_t, rules::numTiers> totals = {0, 5, 0};
    rules::addChips(chips, &totals);
    EXPECT_EQ(totals, (std::array<uint32_t, rules::numTiers>{10, 0xFFFFFFFF, 0}));
}

TEST(ArtifactsRules, TargetsFollowTheKind) {
    struct Case {
        const char* label;
        ArtifactType type;
        bool unit, hero, tower;
        int32_t unitType, heroType, towerType;
    };
    const Case cases[] = {
        {"unit artifact", ARTIFACT_TYPE_BERSERK, true, true, true, 1, -1, -1},
        {"hero artifact ignores the unit", ARTIFACT_TYPE_HEROES_DESTRUCTION, true, true, false, -1, 2, -1},
        {"hero artifact without its hero", ARTIFACT_TYPE_HEROES_BERSERK, true, false, true, -1, -1, -1},
        {"tower artifact", ARTIFACT_TYPE_TOWERS_REFLECTION, false, false, true, -1, -1,
         gameAPI::builds::btTeslaTower},
        {"unit artifact without targets", ARTIFACT_TYPE_REVERSIBILITY, false, false, false, -1, -1, -1},
    };
    for (const Case& c : cases) {
        Artifact record;
        record.set_id(8);
        record.set_artifact_type(c.type);
        record.set_level(4);
        if (c.unit) record.set_unit_type(game_logic::units::GRENADIER);
        if (c.hero) record.set_hero_type(game_logic::heroes::HERO_TYPE_HEALER);
        if (c.tower) record.set_tower_type(game_logic::builds::BUILD_TYPE_TESLA_TOWER);
        artifacts::GameArtifact artifact;
        ASSERT_TRUE(artifacts::artifactFromProto(record, &artifact)) << c.label;
        EXPECT_EQ(artifact.unitType, c.unitType) << c.label;
        EXPECT_EQ(artifact.heroType, c.heroType) << c.label;
        EXPECT_EQ(artifact.towerType, c.towerType) << c.label;
        EXPECT_EQ(artifact.isActive(), c.unitType >= 0 || c.heroType >= 0 || c.towerType >= 0) << c.label;
        EXPECT_EQ(artifacts::artifactTypeToWire(artifact.type), c.type);
    }
    EXPECT_STREQ(artifacts::artifactTypeName(artifacts::tTowersRampage), "towers_rampage");
    EXPECT_STREQ(artifacts::artifactTypeName(artifacts::tClonning), "clonning");
    EXPECT_EQ(artifacts::artifactKind(artifacts::tHeroesReactivity), artifacts::akHero);
    EXPECT_EQ(artifacts::artifactKind(artifacts::tReflection), artifacts::akUnit);
}

TEST(ArtifactsRules, LevelAboveFourIsRefused) {
    Artifact record;
    record.set_level(5);
    test::AssertCapture asserts;
    artifacts::GameArtifact artifact;
    EXPECT_FALSE(artifacts::artifactFromProto(record, &artifact));
    EXPECT_TRUE(asserts.has("Artifact level is too high!"));
    ASSERT_EQ(asserts.count(), 1u);
    EXPECT_FALSE(asserts.raised()[0].fatal);
}

} // namespace

} // namespace modules_test
