// The hero pad over the base's hero inventory: the defenders of its record, the player's choice
// with its actions, and the readers of an empty pad.
#include "sources/gameapi/logic/buildings/military/hero_pad.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "tests/support/star_base_support.h"

namespace hero_pad_test {

using gameAPI::Building;
using gameAPI::Hero;
using gameAPI::HeroPad;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace gh = game_logic::heroes;
using Asserts = std::vector<std::string>;

// Checks how hero pads and the base's hero inventory agree on who defends. build() writes a
// headquarters with three heroes and three pads into a profile and makes the base from it; from
// then on each hero carries the uid of its pad, and the pads are read back through that. The
// record tests look at the state straight after loading, while the choice test changes it step by
// step on one base, so its steps depend on their order. The radius test needs no base, just the
// buildings config.
constexpr uint32_t kHQ = 1, kPad = 5, kEmptyPad = 6, kNoTypePad = 7;

class HeroPadTest : public test::StarBaseFixture {
protected:
    // One grade per type with a maximum level of 5, so the level 2 killers and the level 3 tank
    // below are valid at grade 1.
    void SetUp() override {
        StarBaseFixture::SetUp();
        plist::Elem grades = install(config::getIndexByName("heroes")).addDict("grade_info");
        for (const char* type : {"tank", "killer", "healer"})
            grades.addArray(type).addDict(nullptr).addInt("max_hero_level", 5);
    }
    // The order of the buildings matters: the records are edited by index, so 0 is the
    // headquarters, 1 is kPad and 3 is kNoTypePad. The killers are added before the tank, which
    // fixes the inventory order that padUids() reports.
    void build(pd::ModeType mode, gh::HeroType defender) {
        ProfileBuilder builder(mode);
        builder.building(kHQ, Building::btHeadquarters)
            .building(kPad, Building::btHeroPad)
            .building(kEmptyPad, Building::btHeroPad)
            .building(kNoTypePad, Building::btSpaceHeroPad);
        auto* builds = builder.edit().mutable_star_base()->mutable_builds();
        gh::Hero killers = records::hero(gh::HERO_TYPE_KILLER, 2, 1);
        // Two clones make two heroes out of this one record.
        killers.add_clones()->set_clone_uid(0);
        killers.add_clones()->set_clone_uid(1);
        *builds->Mutable(0)->add_heroes() = killers;
        *builds->Mutable(0)->add_heroes() = records::hero(gh::HERO_TYPE_TANK, 3, 1);
        builds->Mutable(1)->mutable_hero_defender()->set_hero_type(defender);
        // Setting another field makes the defender record present while its hero type stays unset;
        // kEmptyPad, at index 2, gets no defender record at all.
        builds->Mutable(3)->mutable_hero_defender()->set_value_2(1);
        if (mode != pd::MODE_OWN) builder.modeRecords();
        make(builder.build());
    }
    // Null both for an unknown uid and for a building that is not a hero pad, so a test has to
    // check the result before using it.
    HeroPad* pad(uint32_t uid) { return dynamic_cast<HeroPad*>(mBase->getBuildingByUID(int(uid))); }
    std::vector<int> padUids() {
        std::vector<int> uids;
        for (int i = 0; i < mBase->getHeroesInventory()->getHeroesCount(); ++i)
            uids.push_back(mBase->getHeroesInventory()->getHeroByID(i)->getHeroPadUID());
        return uids;
    }
};

TEST_F(HeroPadTest, TheRecordPutsItsHeroesOnThePad) {
    build(pd::MODE_OWN, gh::HERO_TYPE_KILLER);
    EXPECT_EQ(takeAsserts(), Asserts{});
    ASSERT_NE(pad(kPad), nullptr);
    EXPECT_EQ(pad(kPad)->getHeroesSize(), 2);
    EXPECT_EQ(pad(kPad)->getHeroType(), Hero::killer);
    EXPECT_EQ(pad(kPad)->getHeroLevel(), 2);
    // Both killers stand on pad 5; the tank, last in the inventory, has 0 for no pad.
    EXPECT_EQ(padUids(), (std::vector<int>{5, 5, 0}));
    EXPECT_TRUE(mBase->getHeroesInventory()->getHeroByID(0)->isEnabledForDefense());
    // Putting the recorded defenders in place is part of loading and must not be sent back as a
    // player's action.
    EXPECT_EQ(actions(), "");
}

TEST_F(HeroPadTest, PadsWithoutHeroesReadAsEmpty) {
    const struct {
        const char* name;
        pd::ModeType mode;
        gh::HeroType defender;
        Asserts asserts;
    } cases[] = {
        {"own base, type without heroes",
         pd::MODE_OWN,
         gh::HERO_TYPE_HEALER,
         {"!\"There is no loaded hero!\""}},
        {"editor: no assertion", pd::MODE_EDITOR, gh::HERO_TYPE_HEALER, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.mode, c.defender);
        std::vector<std::string> raised = takeAsserts();
        // Compares the count of this one message, so other assertions raised while the base is
        // built do not matter here.
        EXPECT_EQ(std::count(raised.begin(), raised.end(), "!\"There is no loaded hero!\""),
                  std::count(c.asserts.begin(), c.asserts.end(), "!\"There is no loaded hero!\""));
        for (uint32_t uid : {kPad, kEmptyPad, kNoTypePad}) {
            if (c.mode == pd::MODE_EDITOR) break; // the editor places only preset buildings
            SCOPED_TRACE(uid);
            HeroPad* empty = pad(uid);
            ASSERT_NE(empty, nullptr);
            EXPECT_EQ(empty->getHeroesSize(), 0);
            EXPECT_EQ(empty->getHero(), nullptr);
            EXPECT_EQ(empty->getHeroType(), Hero::numTypes);
            EXPECT_EQ(empty->getHeroLevel(), 0);
            EXPECT_EQ(empty->getHeroGrade(), 0);
            EXPECT_FALSE(empty->setHeroToDefence());
            EXPECT_FALSE(empty->removeHero());
        }
    }
    EXPECT_EQ(actions(), "");
    EXPECT_EQ(pad(kNoTypePad)->getBuildingType(), Building::btSpaceHeroPad);
}

TEST_F(HeroPadTest, ChoosingAHeroTakesTheOthersOff) {
    build(pd::MODE_OWN, gh::HERO_TYPE_KILLER);
    // The rows run in order on the same base, each starting from the pads the previous one left.
    // After the tank takes pad 5 the uids are {0, 0, 5}; the killers then take pad 6 and give {6,
    // 6, 5}.
    const struct {
        const char* name;
        uint32_t pad;
        int type; // -1: remove
        bool result;
        std::vector<int> padUids;
        std::string actions;
        // For a choice this is the whole number of waiting actions, for a removal the number it
        // added.
        int pending;
    } steps[] = {
        {"tank on the pad of the killers",
         kPad,
         Hero::tank,
         true,
         {0, 0, 5},
         "hero_enable_to_defense(hero_type=1,build_id=5)",
         0},
        {"killers on the second pad",
         kEmptyPad,
         Hero::killer,
         true,
         {6, 6, 5},
         "hero_enable_to_defense(hero_type=2,build_id=6)",
         0},
        {"a type without heroes empties the pad", kPad, Hero::healer, true, {6, 6, 0}, "", 0},
        {"remove", kEmptyPad, -1, true, {0, 0, 0}, "hero_disable_to_defense(build_id=6)", 1},
        {"remove again", kEmptyPad, -1, false, {0, 0, 0}, "", 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        mRecorder.clear();
        // Taken before the call, because a removal is judged by how much the queue grows.
        const int before = gameAPI::protocol::getPendingActions().values_size();
        const bool result = s.type < 0 ? pad(s.pad)->removeHero() : pad(s.pad)->setHero(s.type);
        EXPECT_EQ(result, s.result);
        EXPECT_EQ(padUids(), s.padUids);
        EXPECT_EQ(actions(), s.actions);
        // setHero sends at once; removeHero leaves its action to the timer.
        EXPECT_EQ(gameAPI::protocol::getPendingActions().values_size() - (s.type < 0 ? before : 0),
                  s.pending);
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(HeroPadTest, DetectionRadiusComesFromTheLevel) {
    plist::Elem levels = install(config::getIndexByName("buildings")).addArray("hero_pad");
    levels.addDict(nullptr).addFloat("detection_radius", 30.0f);
    // An entry without the radius, so that level 1 exists but has no value. It falls back to 50
    // with one assertion, while levels 2 and -1 have no entry and raise two.
    levels.addDict(nullptr);
    const struct {
        int level;
        float radius;
        Asserts asserts;
    } cases[] = {
        {0, 30.0f, {}},
        {1, 50.0f, {"speedAttr.isValid()"}},
        {2, 50.0f, {"params.isValid()", "speedAttr.isValid()"}},
        {-1, 50.0f, {"params.isValid()", "speedAttr.isValid()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_FLOAT_EQ(HeroPad::getInfo_detectionRadius(c.level), c.radius);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

} // namespace hero_pad_test
