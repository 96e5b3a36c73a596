/*
 * Checks how a star base's artifact list loads records, hands out ids, sets artifacts on owners,
 * fuses them and forgets them. Tests mostly build a base from profile records, drive the list, and
 * then compare three things: the model, the text of the actions queued for the server, and the
 * asserts raised. The config must be installed before a base is built, because loading a base
 * reads it. Reading the asserts also empties them, so every comparison covers just the calls since
 * the previous one.
 */
#include "sources/gameapi/logic/artifact/artifact_list.h"

#include "native/core/object_handles.h"
#include "proto/modules.pb.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/support/star_base_support.h"

namespace artifact_list_test {

using gameAPI::Artifact;
using gameAPI::ArtifactList;
using gameAPI::Building;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
using Asserts = std::vector<std::string>;

class ArtifactListTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        // Must precede ownList(): loading a tower artifact reads its probability from this config.
        plist::Elem modules = install(config::getIndexByName("modules"));
        plist::Elem artifacts = modules.addDict("artifacts");
        // An empty entry is enough to allow every owner of the artifact's group; a type without an
        // entry is available to none.
        for (const char* name : {"resurrection", "heroes_destruction", "reflection"})
            artifacts.addDict(name);
        // Without attempts above zero, loading artifact 12 would raise asserts that the tests
        // comparing them don't expect.
        plist::Elem probability = artifacts.addDict("towers_durability").addDict("probability");
        probability.addInt("attempts", 2);
        probability.addInt("actions", 1);
        modules.addBool("fuse_any_artifacts", true);
        modules.addInt("module_max_level", 9); // the module inventory loads with every base
    }
    // The own base with artifacts 3 (resurrection, level 1), 9 (heroes_destruction, level 2) and
    // 12 (towers_durability set on a gattling tower, level 0); field 7 of the record is lastUID.
    ArtifactList* ownList(pd::ModeType mode = pd::MODE_OWN, int64_t lastUID = 5) {
        ProfileBuilder builder(mode);
        // Record types are one above the model's, as wire value 0 is no artifact; hence the + 1 on
        // each type.
        auto* modules = builder.edit().mutable_star_base()->mutable_player_modules();
        *modules->add_artifacts() = records::artifact(3, Artifact::tResurrection + 1, 1);
        *modules->add_artifacts() = records::artifact(9, Artifact::tHeroesDestruction + 1, 2);
        auto* tower = modules->add_artifacts();
        *tower = records::artifact(12, Artifact::tTowersDurability + 1, 0);
        // Building types have their own wire numbering, so the model's value can't be stored
        // directly.
        tower->set_tower_type(
            game_logic::builds::BuildType(gameAPI::builds::buildingTypeToWire(Building::btGattlingTower)));
        // A negative value leaves the field unset; others are stored as uint32_t, so 4294967295
        // survives.
        if (lastUID >= 0) modules->set_artifacts_last_uid(uint32_t(lastUID));
        return make(builder.build())->getArtifactList();
    }
};

// New ids come from a counter that loading raises to the larger of lastUID and the highest loaded
// id. With lastUID 5 and ids up to 12 the counter is 12 and the next artifact gets 13; with 40 it
// gets 41.
TEST_F(ArtifactListTest, LoadKeepsGoodRecordsAndNewIdsContinueAboveThem) {
    const struct {
        const char* name;
        int64_t lastUID;
        int expectedNewId; // -1: refused, the actions carry ids as int
    } cases[] = {
        {"field 7 below the loaded ids", 5, 13},
        {"field 7 above them", 40, 41},
        {"field 7 one below the int range", INT32_MAX - 1, INT32_MAX},
        {"field 7 at the int range", INT32_MAX, -1},
        {"field 7 past the int range", 4294967295, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArtifactList* list = ownList(pd::MODE_OWN, c.lastUID);
        ASSERT_EQ(list->getArtifactsCount(), 3);
        // Compared as int64_t, since the last case lies beyond int and must not wrap to a negative
        // counter.
        EXPECT_EQ(Artifact::getUIDCounter(), std::max<int64_t>(c.lastUID, 12));
        // A refused add must leave the list as it was: still three artifacts, and one assert.
        EXPECT_EQ(list->addArtifact(Artifact::tReflection, 2), c.expectedNewId >= 0);
        if (c.expectedNewId >= 0) {
            EXPECT_EQ(list->getArtifactByIndex(3)->getUID(), c.expectedNewId);
            EXPECT_EQ(takeAsserts(), Asserts{});
        } else {
            EXPECT_EQ(list->getArtifactsCount(), 3);
            EXPECT_EQ(takeAsserts(), Asserts{"Artifact id is too high!"});
        }
        EXPECT_EQ(actions(), ""); // a local artifact is not reported
    }
    // A second load replaces the contents. The maximum level is 4, so the record with id 2 and
    // level 5 is dropped while its neighbours stay, and the load still returns true.
    game_logic::modules::PlayerModules modules;
    *modules.add_artifacts() = records::artifact(1, 1, 4);
    *modules.add_artifacts() = records::artifact(2, 1, 5);
    *modules.add_artifacts() = records::artifact(4, 2, 0);
    ArtifactList* list = mBase->getArtifactList();
    EXPECT_TRUE(list->load(modules));
    ASSERT_EQ(list->getArtifactsCount(), 2);
    // Indices close up over the dropped record: id 4 sits at index 1.
    EXPECT_EQ(list->getArtifactByIndex(1)->getUID(), 4);
    EXPECT_EQ(list->getArtifactByIndex(-1), nullptr);
    EXPECT_EQ(list->getArtifactByIndex(2), nullptr);
    // numTypes is the first value past the valid types; the next call has a valid type but level
    // 5.
    EXPECT_FALSE(list->addArtifact(Artifact::numTypes, 1));
    EXPECT_FALSE(list->addArtifact(0, 5));
    // Asserts are compared in call order: the load, the two bad indices, then the two refused
    // adds.
    EXPECT_EQ(takeAsserts(),
              (Asserts{"Artifact level is too high!", "Artifact index invalid!", "Artifact index invalid!",
                       "type < Artifact::numTypes", "Fail to add artifact, level is too high!"}));
}

// Each successful change queues one action, and a refused one queues none, so the action text at
// the end lists just the four that worked.
TEST_F(ArtifactListTest, SettingOnOwnersAndTakingOffAreReported) {
    ArtifactList* list = ownList();
    // A new artifact goes to the end, after the three loaded ones, at index 3.
    ASSERT_TRUE(list->addArtifact(Artifact::tReflection, 1));
    Artifact* unit = list->getArtifactByIndex(3);
    EXPECT_TRUE(list->activateArtifactForUnit(unit, gameAPI::units::utRider));
    EXPECT_TRUE(list->activateArtifactForHero(list->getArtifactByUID(9), 2));
    // Artifact 12 was loaded already set on a gattling tower, and a set artifact accepts no other
    // owner, so it has to be taken off first.
    Artifact* tower = list->getArtifactByUID(12);
    EXPECT_TRUE(list->deactivateArtifact(tower));
    EXPECT_TRUE(list->activateArtifactForTower(tower, Building::btGattlingTower_am));
    EXPECT_FALSE(list->activateArtifactForHero(unit, 0)); // set already
    // Artifact 3 has no owner, so there is nothing to take off.
    EXPECT_FALSE(list->deactivateArtifact(list->getArtifactByUID(3)));
    EXPECT_FALSE(list->activateArtifactForUnit(nullptr, 0));
    const int unitId = unit->getUID();
    // Owners are sent as wire values: hero 2 goes out as 3. The tower is sent as the exact variant
    // asked for, not as its group's base type.
    EXPECT_EQ(actions(),
              "set_artifact_to_units_by_id(artifact_id=" + std::to_string(unitId) +
                  ",units_type=3);set_artifact_to_hero(artifact_id=9,hero_type=3);"
                  "takeoff_artifact(artifact_id=12);set_artifact_to_tower(artifact_id=12,tower_type=" +
                  std::to_string(gameAPI::builds::buildingTypeToWire(Building::btGattlingTower_am)) + ")");
    // Only the null artifact raises an assert; the two refusals before it are silent.
    EXPECT_EQ(takeAsserts(), Asserts{"artifact"});
    EXPECT_EQ(list->getArtifactLevelForHero(Artifact::tHeroesDestruction, 2), 2);
    // Artifact 9 is set on hero 2 only, so hero 0 gets level 0, meaning no such artifact.
    EXPECT_EQ(list->getArtifactLevelForHero(Artifact::tHeroesDestruction, 0), 0);
    EXPECT_EQ(list->getArtifactLevelForUnit(Artifact::tReflection, gameAPI::units::utRider), 1);
    EXPECT_TRUE(list->checkArtifactWithParams(Artifact::tReflection, gameAPI::units::utRider));
}

// One artifact, set on the plain gattling tower, must be found through every variant of that
// tower.
TEST_F(ArtifactListTest, TowerQueriesMapTheAskedTypeToItsGroup) {
    ArtifactList* list = ownList();
    for (int towerType :
         {Building::btGattlingTower, Building::btGattlingTower_am, Building::btSpaceGattlingTower}) {
        SCOPED_TRACE(towerType);
        EXPECT_TRUE(list->checkArtifactWithParamsForTower(Artifact::tTowersDurability, towerType));
        EXPECT_EQ(list->getArtifactCountByOwnerType(towerType), 1);
        EXPECT_EQ(list->getArtifactsForTower(towerType).size(), 1u);
    }
    EXPECT_EQ(list->getArtifactCountByOwnerType(Building::btTeslaTower), 0);
    EXPECT_TRUE(list->hasArtifact(Artifact::tTowersDurability));
    EXPECT_FALSE(list->hasArtifact(Artifact::tTowersQuantum));
    EXPECT_EQ(list->getArtifactsByType(Artifact::tResurrection).size(), 1u);
    // None of the records carries a seen flag, so all three count as new.
    EXPECT_EQ(list->getNumNewArtifacts(), 3);
    EXPECT_TRUE(ArtifactList::canFuseAnyArtifacts());
}

TEST_F(ArtifactListTest, SeenFlagsReportOnlyTheChangeToSeen) {
    ArtifactList* list = ownList();
    Artifact* artifact = list->getArtifactByUID(3);
    EXPECT_TRUE(list->setArtifactPlayerSeen(artifact, true));
    EXPECT_TRUE(list->setArtifactPlayerSeen(artifact, true)); // unchanged: nothing sent
    // Going back to unseen changes the model but sends nothing.
    EXPECT_TRUE(list->setArtifactPlayerSeen(artifact, false));
    EXPECT_FALSE(artifact->isPlayerSeen());
    EXPECT_TRUE(list->setArtifactPlayerSeenSetup(artifact, true));
    // Artifact 3 is unseen again by the first flag, yet the count drops from 3 to 2: the setup
    // flag is enough to make it no longer new.
    EXPECT_EQ(list->getNumNewArtifacts(), 2);
    // Never added to the list, so it is refused even though its type and level are valid.
    Artifact stranger(Artifact::tResurrection, 1);
    EXPECT_FALSE(list->setArtifactPlayerSeen(&stranger, true));
    EXPECT_EQ(actions(), "artifacts_set_player_see(object_id=3);artifacts_set_player_see_setup(object_id=3)");
    EXPECT_EQ(takeAsserts(), Asserts{"can"});
}

TEST_F(ArtifactListTest, FusingRaisesTheLevelAndDestroysTheDonor) {
    ArtifactList* list = ownList();
    Artifact* donor = list->getArtifactByUID(3);
    // Taken before the fusion, because the donor pointer can't be used once the artifact is
    // destroyed.
    const luaKiv::ObjectHandle donorHandle = luaKiv::findObjectHandle(donor);
    ASSERT_TRUE(donorHandle.isSet());
    EXPECT_TRUE(list->upgradeArtifact(9, 3)); // level 2 + level 1 + 1 = 4
    EXPECT_EQ(list->getArtifactsCount(), 2);
    EXPECT_EQ(list->getArtifactByUID(9)->getLevel(), 4);
    EXPECT_EQ(list->getArtifactByUID(3), nullptr);
    EXPECT_EQ(luaKiv::resolveHandle(donorHandle), nullptr); // a script reaches nothing freed
    EXPECT_EQ(actions(), "upgrade_artifacts(upgrade_artifact_id=9,donor_artifact_id=3)");
    EXPECT_EQ(calls(), "onArtifactListUpdated true");
    EXPECT_EQ(takeAsserts(), Asserts{});

    // Drops the successful fusion's action, so that the empty action text below speaks for the
    // refused calls alone.
    mRecorder.clear();
    // Equal or negative ids are refused before any lookup result matters; after that a missing
    // donor and a missing master each have their own assert.
    const struct {
        int upgrade, donor;
        Asserts asserts;
    } refused[] = {
        {9, 9, {"Fail to upgrade artifact! UIDs are invalid!", "Fail to upgrade artifact!"}},
        {-1, 9, {"Fail to upgrade artifact! UIDs are invalid!", "Fail to upgrade artifact!"}},
        {9, 77, {"donorArtifact != nullptr"}},
        {77, 12, {"masterArtifact != nullptr"}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(std::to_string(c.upgrade) + "<-" + std::to_string(c.donor));
        EXPECT_FALSE(list->upgradeArtifact(c.upgrade, c.donor));
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    EXPECT_EQ(actions(), "");
    EXPECT_EQ(list->getArtifactsCount(), 2);
}

TEST_F(ArtifactListTest, HandlesOfRemovedArtifactsGoDead) {
    ArtifactList* list = ownList();
    // Collected while the artifacts still exist; the load below destroys them all.
    std::vector<luaKiv::ObjectHandle> handles;
    for (int i = 0; i < list->getArtifactsCount(); ++i)
        handles.push_back(luaKiv::findObjectHandle(list->getArtifactByIndex(i)));
    list->load(game_logic::modules::PlayerModules());
    EXPECT_EQ(list->getArtifactsCount(), 0);
    for (const auto& handle : handles)
        EXPECT_EQ(luaKiv::resolveHandle(handle), nullptr);
}

// On an event base the whole list is emptied by the first successful setting, after its action is
// queued. The artifact passed in is destroyed too, so callers must not use its pointer after the
// call.
TEST_F(ArtifactListTest, AnEventBaseForgetsItsArtifactsOnceOneIsSet) {
    ArtifactList* list = ownList(pd::MODE_OWN_EVENT);
    ASSERT_TRUE(mBase->isEventOwnMode());
    const luaKiv::ObjectHandle handle = luaKiv::findObjectHandle(list->getArtifactByUID(9));
    EXPECT_TRUE(list->activateArtifactForHero(list->getArtifactByUID(9), 0));
    EXPECT_EQ(actions(), "set_artifact_to_hero(artifact_id=9,hero_type=1)");
    EXPECT_EQ(list->getArtifactsCount(), 0);
    EXPECT_EQ(luaKiv::resolveHandle(handle), nullptr);
}

} // namespace artifact_list_test
