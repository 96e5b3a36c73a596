/*
 * Checks a single artifact, from type tables and availability rules to owners, levels, ids and
 * loading, and then the random generator that decides whether a tower artifact works. The fixture
 * installs a small config whose entries differ on purpose: some lack a dictionary, a key or
 * levels, so each fallback has a case. An artifact gets its state from its constructor or from a
 * record, and for tower artifacts loading also sets up the generator from the config. The
 * generator's own tests need no config and capture asserts themselves.
 */
#include "sources/gameapi/logic/artifact/artifact.h"

#include "native/math/random.h"
#include "proto/modules.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/tools/game_random.h"
#include "tests/sources/gameapi/logic/config_fixture.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"

#include <string>
#include <vector>

namespace artifact_test {

using gameAPI::Artifact;
using gameAPI::Building;
using Asserts = std::vector<std::string>;

// Holds the config the cases below rely on; a changed entry here shifts the expected values in the
// availability, activation and loading tests.
class ArtifactTest : public test::ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        mArtifacts = install(config::getIndexByName("modules")).addDict("artifacts");
        // reversibility: units only, not on grenadiers; heroes_destruction: no healer;
        // towers_rampage: not on tesla towers, two levels with probabilities.
        mArtifacts.addDict("reversibility").addDict("disabled_for_units").addBool("grenadier", true);
        plist::Elem heroes = mArtifacts.addDict("heroes_destruction").addDict("disabled_for_heroes");
        heroes.addBool("healer", true);
        // A key that is present but false must count the same as a missing one: the tank stays
        // available.
        heroes.addBool("tank", false);
        plist::Elem rampage = mArtifacts.addDict("towers_rampage");
        rampage.addDict("disabled_for_towers").addBool("tesla_tower", true);
        // The position in this array is the artifact level, so the order of the two additions
        // matters.
        plist::Elem levels = rampage.addArray("levels");
        plist::Elem level0 = levels.addDict(nullptr);
        level0.addInt("coef", 150);
        plist::Elem level1 = levels.addDict(nullptr);
        level1.addInt("coef", 175);
        level1.addInt("duration", 9);
        // As many actions as attempts makes every roll succeed, which keeps the loading test
        // independent of chance; the zero delay keeps successes from being put off.
        plist::Elem probability = level1.addDict("probability");
        probability.addInt("attempts", 4);
        probability.addInt("actions", 4);
        probability.addFloat("delay", 0.0f);
        mArtifacts.addDict("towers_durability"); // no levels, no probability
        mArtifacts.addDict("resurrection");
    }
    // Takes the wire type, one above the model's, and always uses id 7.
    static game_logic::modules::Artifact record(int wireType, uint32_t level) {
        return records::artifact(7, wireType, level);
    }
    plist::Elem mArtifacts;
};

// Each listed type belongs to exactly one group, and its name and wire value both convert back to
// the same type.
TEST_F(ArtifactTest, TypesNamesGroupsAndWireValues) {
    const struct {
        int type;
        const char* name;
        bool unit, hero, tower;
    } cases[] = {
        {Artifact::tResurrection, "resurrection", true, false, false},
        {Artifact::tClonning, "clonning", true, false, false},
        {Artifact::tHeroesDestruction, "heroes_destruction", false, true, false},
        {Artifact::tReversibility, "reversibility", true, false, false},
        {Artifact::tHeroesReactivity, "heroes_reactivity", false, true, false},
        {Artifact::tReflection, "reflection", true, false, false},
        {Artifact::tHeroesBerserk, "heroes_berserk", false, true, false},
        {Artifact::tTowersDurability, "towers_durability", false, false, true},
        {Artifact::tTowersReflection, "towers_reflection", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(Artifact::getArtifactTypeName(c.type), c.name);
        EXPECT_EQ(Artifact::getArtifactTypeByName(c.name), c.type);
        EXPECT_EQ(Artifact::isForUnit(c.type), c.unit);
        EXPECT_EQ(Artifact::isForHero(c.type), c.hero);
        EXPECT_EQ(Artifact::isForTower(c.type), c.tower);
        EXPECT_EQ(Artifact::typeFromProto(Artifact::typeToProto(c.type)), c.type);
    }
    // Pins the actual number, since a round trip alone would also pass if both directions were
    // shifted alike.
    EXPECT_EQ(Artifact::typeToProto(Artifact::tTowersReflection), 22);
    EXPECT_EQ(takeAsserts(), Asserts{});

    // Failed lookups by name or wire value give numTypes, and failed name queries give an empty
    // string rather than null, so the results can be compared or printed directly.
    EXPECT_EQ(Artifact::getArtifactTypeByName("unknown"), Artifact::numTypes);
    EXPECT_EQ(Artifact::getArtifactTypeByName(nullptr), Artifact::numTypes);
    EXPECT_STREQ(Artifact::getArtifactTypeName(Artifact::numTypes), "");
    EXPECT_STREQ(Artifact::getArtifactTypeName(-1), "");
    // Wire values run from 1 to 22, so 23 and 0 are the nearest wrong ones on either side.
    EXPECT_EQ(Artifact::typeFromProto(23), Artifact::numTypes);
    EXPECT_EQ(Artifact::typeFromProto(0), Artifact::numTypes);
    // The first two asserts come from the name lookups. The four range checks after them raise
    // only three, so one of those refuses silently.
    EXPECT_EQ(takeAsserts(),
              (Asserts{"Unknown artifact type name!", "Unknown artifact type name!",
                       "artifactType < numTypes", "artifactType < numTypes", "artifactType < numTypes"}));
    EXPECT_FALSE(Artifact::isForUnit(Artifact::numTypes));
    EXPECT_FALSE(Artifact::isForHero(-1));
    EXPECT_EQ(takeAsserts(), (Asserts{"Artifact::isForUnit(). Wrong artifact type",
                                      "Artifact::isForUnit(). Unknown artifact type",
                                      "Artifact::isForHero(). Unknown artifact type"}));
}

// Variants of a tower share one base type, under which the config is read; a building without
// variants, such as the wall, is its own base.
TEST_F(ArtifactTest, TowerGroupsShareTheirBaseType) {
    const struct {
        int member, base;
    } cases[] = {
        {Building::btGattlingTower, Building::btGattlingTower},
        {Building::btGattlingTower_am, Building::btGattlingTower},
        {Building::btSpaceGattlingTower, Building::btGattlingTower},
        {Building::btRocketLauncher_am, Building::btRocketLauncher},
        {Building::btSpaceRocketLauncher, Building::btRocketLauncher},
        {Building::btSpaceMultiRocket, Building::btMultiRocket},
        {Building::btSpaceAntiAircraftTower, Building::btAntiAircraftTower},
        {Building::btTeslaTower_am, Building::btTeslaTower},
        {Building::btSpacePlasmaTower, Building::btPlasmaTower},
        {Building::btWall, Building::btWall},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Artifact::getTowerTypeByType(c.member), c.base) << c.member;
}

// Two levels of absence differ: an artifact with no config entry is available to nobody, while an
// entry without a disabled list, or a list without the owner's key, allows the owner.
TEST_F(ArtifactTest, AvailabilityMatrix) {
    enum Owner { unit, hero, tower };
    const struct {
        int type;
        Owner owner;
        int ownerType;
        bool available;
    } cases[] = {
        {Artifact::tReversibility, unit, gameAPI::units::utMarine, true},
        {Artifact::tReversibility, unit, gameAPI::units::utGrenadier, false},
        {Artifact::tResurrection, unit, gameAPI::units::utGrenadier, true}, // entry without the dictionary
        {Artifact::tClonning, unit, gameAPI::units::utMarine, false},       // no entry at all
        {Artifact::tHeroesDestruction, hero, 0, true},                      // tank: false in the dictionary
        {Artifact::tHeroesDestruction, hero, 1, true},                      // killer: missing key
        {Artifact::tHeroesDestruction, hero, 2, false},                     // healer
        {Artifact::tTowersRampage, tower, Building::btGattlingTower, true},
        {Artifact::tTowersRampage, tower, Building::btTeslaTower, false},
        {Artifact::tTowersRampage, tower, Building::btTeslaTower_am, false}, // read under its group
        {Artifact::tTowersRampage, tower, Building::btSpaceTeslaTower, false},
        {Artifact::tTowersQuantum, tower, Building::btGattlingTower, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " owner " + std::to_string(c.ownerType));
        // Owner numbers overlap between the three groups, so the group picks the query.
        const bool got = c.owner == unit   ? Artifact::getInfo_isAvailableForUnit(c.type, c.ownerType)
                         : c.owner == hero ? Artifact::getInfo_isAvailableForHero(c.type, c.ownerType)
                                           : Artifact::getInfo_isAvailableForTower(c.type, c.ownerType);
        EXPECT_EQ(got, c.available);
    }
    // Being unavailable is an ordinary answer here and raises no assert.
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// An artifact holds at most one owner, of its own group, and must be taken off before it is set
// again.
TEST_F(ArtifactTest, ActivationSetsOneOwnerUntilTakenOff) {
    Artifact reversibility(Artifact::tReversibility, 2);
    EXPECT_FALSE(reversibility.canActivateForHero(0)); // a unit artifact
    // The config disables grenadiers for this artifact. Activating raises an assert, while the
    // plain question before it was refused silently.
    EXPECT_FALSE(reversibility.activateForUnit(gameAPI::units::utGrenadier));
    EXPECT_EQ(takeAsserts(), Asserts{"Fail to activate artifact for unit."});
    EXPECT_TRUE(reversibility.activateForUnit(gameAPI::units::utMarine));
    EXPECT_TRUE(reversibility.isActive());
    EXPECT_EQ(reversibility.getUnitsType(), gameAPI::units::utMarine);
    // Riders are not disabled in the config; the refusal comes from the marine who already has it.
    EXPECT_FALSE(reversibility.canActivateForUnit(gameAPI::units::utRider));
    EXPECT_TRUE(reversibility.deactivate());
    // Taking off twice is refused without an assert and leaves the owner at kNoUnit.
    EXPECT_FALSE(reversibility.deactivate());
    EXPECT_EQ(reversibility.getUnitsType(), Artifact::kNoUnit);
    EXPECT_EQ(takeAsserts(), Asserts{});

    Artifact heroes(Artifact::tHeroesDestruction, 1);
    // Hero 3 is out of range and hero 2, the healer, is disabled; the two reasons raise different
    // asserts.
    EXPECT_FALSE(heroes.canActivateForHero(3));
    EXPECT_FALSE(heroes.canActivateForHero(2));
    EXPECT_EQ(takeAsserts(), (Asserts{"heroType < Hero::numTypes", "can"}));
    EXPECT_TRUE(heroes.activateForHero(1));
    EXPECT_EQ(heroes.getHeroType(), 1);

    Artifact rampage(Artifact::tTowersRampage, 0);
    // 57 is past the last building type.
    EXPECT_FALSE(rampage.canActivateForTower(57));
    EXPECT_TRUE(rampage.activateForTower(Building::btSpaceGattlingTower));
    // The group's base type serves for the config check only; the owner stays the exact variant.
    EXPECT_EQ(rampage.getTowerType(), Building::btSpaceGattlingTower); // kept as given
    EXPECT_EQ(takeAsserts(), Asserts{"towerType < Building::numBuildingTypes"});
}

TEST_F(ArtifactTest, LevelsAndIds) {
    // Level 5 is above the maximum of 4: the constructor lowers it and raises an assert.
    Artifact capped(Artifact::tClonning, 5);
    EXPECT_EQ(capped.getLevel(), Artifact::getMaxLevel());
    // Setting 5 raises an assert as well, and the level is still 4 afterwards.
    capped.setLevel(5);
    EXPECT_EQ(capped.getLevel(), 4);
    EXPECT_EQ(takeAsserts(), (Asserts{"Invalid artifact level!", "level <= getMaxLevel()"}));

    // The counter is shared by all artifacts, so it is set here to make the next ids known: 41 and
    // 42.
    Artifact::setUIDCounter(40);
    Artifact first(Artifact::tClonning, 1), second(Artifact::tClonning, 1);
    // Construction assigns no id; -1 marks an artifact that has none yet.
    EXPECT_EQ(first.getUID(), -1);
    first.generateUID();
    second.generateUID();
    EXPECT_EQ(first.getUID(), 41);
    EXPECT_EQ(second.getUID(), 42);
    // An id is given once. The second call raises an assert and keeps 41, so references by id stay
    // valid.
    first.generateUID();
    EXPECT_EQ(first.getUID(), 41);
    EXPECT_EQ(takeAsserts(), Asserts{"mUID == -1"});
}

TEST_F(ArtifactTest, LoadKeepsTheOwnerOfItsGroupOnly) {
    game_logic::modules::Artifact unit = record(Artifact::tReversibility + 1, 4);
    // Grenadiers are disabled for this artifact in the config, yet loading keeps the owner:
    // availability is checked when an artifact is set, not when it is loaded.
    unit.set_unit_type(game_logic::units::GRENADIER);
    unit.set_hero_type(game_logic::heroes::HERO_TYPE_KILLER); // ignored: not a hero artifact
    unit.set_player_see(true);
    Artifact loaded;
    ASSERT_TRUE(loaded.load(unit));
    EXPECT_EQ(loaded.getUID(), 7);
    EXPECT_EQ(loaded.getType(), Artifact::tReversibility);
    EXPECT_EQ(loaded.getLevel(), 4);
    EXPECT_EQ(loaded.getUnitsType(), gameAPI::units::utGrenadier);
    EXPECT_EQ(loaded.getHeroType(), Artifact::kNoHero);
    EXPECT_TRUE(loaded.isPlayerSeen());
    // The two seen flags are separate; setting one in the record leaves the other off.
    EXPECT_FALSE(loaded.isPlayerSeenSetup());
    EXPECT_FALSE(loaded.hasProbability()); // a unit artifact never reads the config
    EXPECT_EQ(takeAsserts(), Asserts{});

    Artifact tooHigh;
    // One above the maximum fails the load, unlike the constructor, which lowers the level.
    EXPECT_FALSE(tooHigh.load(record(1, 5)));
    EXPECT_EQ(takeAsserts(), Asserts{"Artifact level is too high!"});
}

TEST_F(ArtifactTest, TowerArtifactsRollTheirLevelsProbability) {
    // Level 1 picks the second entry of "levels", with coef 175 and the 4 of 4 probability.
    game_logic::modules::Artifact tower = record(Artifact::tTowersRampage + 1, 1);
    tower.set_tower_type(
        game_logic::builds::BuildType(gameAPI::builds::buildingTypeToWire(Building::btGattlingTower)));
    Artifact rampage;
    ASSERT_TRUE(rampage.load(tower));
    EXPECT_TRUE(rampage.hasProbability());
    for (int roll = 0; roll < 4; ++roll)
        EXPECT_TRUE(rampage.rollUsing()) << roll; // 4 of 4 succeed
    EXPECT_TRUE(rampage.isUsing());
    // The first level's 150 here would mean that the level was not used as the index.
    EXPECT_EQ(rampage.getLevelParam("coef"), 175);
    // The config has 9 for "duration", but the value kept from the first request is returned
    // whatever the key, so one artifact object can serve only one parameter.
    EXPECT_EQ(rampage.getLevelParam("duration"), 175); // the value is read once
    EXPECT_EQ(takeAsserts(), Asserts{});

    // A level without "probability" falls back to the entry, which has none either.
    tower.set_artifact_type(game_logic::modules::ArtifactType(Artifact::tTowersDurability + 1));
    Artifact durability;
    // Loading succeeds even with no usable probability; the artifact then just never works.
    ASSERT_TRUE(durability.load(tower));
    EXPECT_FALSE(durability.rollUsing());
    // An artifact without levels answers 0.
    EXPECT_EQ(durability.getLevelParam("duration"), 0);
    // The first two asserts come from the load, the last from rolling with no attempts set up.
    EXPECT_EQ(takeAsserts(), (Asserts{"Invalid artifact type!", "numAttempts > 0", "mAttempts"}));

    Artifact unitArtifact(Artifact::tResurrection, 1);
    EXPECT_EQ(unitArtifact.getLevelParam("coef"), 0);
}

// The arguments are successes per run, rolls per run and the delay between successes in seconds.
// Chance decides only which rolls of a run succeed, never how many.
TEST(GameRandomTest, RunsHoldExactlyTheirActions) {
    test::AssertCapture asserts;
    // A fixed seed makes a failure repeatable; the expected counts hold for any order.
    math::logicRandom().seed(11);
    GameRandom random;
    ASSERT_TRUE(random.init(3, 8, 0.0));
    // A new run starts by itself after the eighth roll, with no further init.
    for (int run = 0; run < 3; ++run) {
        int successes = 0;
        for (int roll = 0; roll < 8; ++roll)
            successes += random.roll() ? 1 : 0;
        EXPECT_EQ(successes, 3) << run;
    }
    EXPECT_TRUE(asserts.expressions().empty());

    // Nine successes can't fit in two rolls, so both succeed; init raises an assert but still
    // returns true.
    EXPECT_TRUE(random.init(9, 2, 0.0)); // cut to the attempts
    EXPECT_TRUE(random.roll());
    EXPECT_TRUE(random.roll());
    // A failed init also ends the earlier setup: the next roll fails where the previous two
    // succeeded.
    EXPECT_FALSE(random.init(1, 0, 0.0));
    EXPECT_FALSE(random.roll());
    EXPECT_EQ(asserts.expressions(), (Asserts{"numActions <= numAttempts", "numAttempts > 0", "mAttempts"}));
}

// With a 1.0 s delay and 0.5 s between rolls, two neighbouring rolls can't both succeed, but rolls
// two apart can.
TEST(GameRandomTest, ADelayMovesASuccessToALaterSlot) {
    test::AssertCapture asserts;
    GameRandom random;
    ASSERT_TRUE(random.init(2, 4, 1.0)); // two successes: after 0.5 s the second one must wait
    std::vector<bool> rolls;
    for (int roll = 0; roll < 4; ++roll) {
        rolls.push_back(random.roll());
        random.advance(0.5);
    }
    int successes = 0;
    for (bool success : rolls)
        successes += success ? 1 : 0;
    // Successes never come closer than the delay; one that would is moved or lost.
    EXPECT_LE(successes, 2);
    // The slots are random and a delayed success may find no later one, so one success is as valid
    // as two.
    EXPECT_GE(successes, 1);
    for (size_t i = 0; i + 1 < rolls.size(); ++i)
        EXPECT_FALSE(rolls[i] && rolls[i + 1]) << i;

    // Starting over also clears the delay: the first roll must succeed even if the last success
    // above was only 0.5 s ago.
    ASSERT_TRUE(random.init(2, 2, 1.0)); // both slots succeed, but the second comes too soon
    EXPECT_TRUE(random.roll());
    EXPECT_FALSE(random.roll()); // no later slot in the run: lost
    // Longer than the delay, so the lost success does not hold back the next run.
    random.advance(2.0);
    EXPECT_TRUE(random.roll()); // a new run
    EXPECT_TRUE(asserts.expressions().empty());
}

} // namespace artifact_test
