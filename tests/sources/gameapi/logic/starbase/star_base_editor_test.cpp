/*
 * Tests the base layout editor: sorting records into build groups, searching a free cell, and
 * placing, removing and resetting buildings and decorations. The editor keeps the profile's
 * records and a separate list of placements for buildings and for decorations; an object on the
 * map, its placement and its record can each exist without the next, and many tests check just
 * that. The map is replaced by a FakeMap that plain function queries reach through a global
 * pointer, so the fixture must set that pointer before a search runs. Stored cells lie 2 above the
 * positions in profiles and queued actions on both axes.
 */
#include "sources/gameapi/logic/starbase/star_base.h"

#include "native/math/random.h"
#include "sources/gameapi/logic/buildings/military/star_port.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/heroes/heroes_inventory.h"
#include "sources/gameapi/protocol/rules/resources_rules.h"
#include "sources/gameapi/protocol/rules/technology_rules.h"
#include "sources/gameapi/protocol/rules/units_rules.h"
#include "tests/sources/gameapi/logic/buildings/star_port_kinds.h"
#include "tests/sources/gameapi/logic/heroes/heroes_config.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace star_base_editor_test {

using gameAPI::Building;
using gameAPI::StarBase;
using gameAPI::StarBaseEditor;
namespace pd = game_logic::profile_data;
using Texts = std::vector<std::string>;

// A map whose free cells the test lists; the search sees only these.
struct FakeMap {
    std::set<std::pair<int, int>> free;
    std::vector<std::pair<int, int>> asked;
    // Chooses where a search starts: at prebuilderCell when true, otherwise near centre.
    bool prebuilder = false;
    math::Vec2 prebuilderCell{0, 0};
    math::Vec2 centre{0, 0};
};
// The queries below capture nothing, so they find the running test's map through this pointer. It
// is null between tests.
FakeMap* gMap = nullptr;

// Answers, in order, whether there is a prebuilder, its cell, the centre of the view, and whether
// an object may stand on a cell. The size is ignored, so an object needs one free cell here
// whatever its kind.
const gameAPI::EditorMapQueries kQueries = {
    [] { return gMap->prebuilder; },
    [] { return gMap->prebuilderCell; },
    [] { return gMap->centre; },
    [](const math::Vec2& cell, int) {
        gMap->asked.emplace_back(int(cell.x), int(cell.y));
        return gMap->free.count({int(cell.x), int(cell.y)}) > 0;
    },
};

// The search as first written: every ring tries all smaller offsets again.
bool literalSearch(const math::Vec2& start, math::Vec2* out) {
    // The order of the signs decides between mirrored cells at the same offset: (+,+) is tried
    // first, then (+,-), (-,+) and (-,-).
    static const int signs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    // The last ring is 41, so j and k reach 40 and the farthest offset is 80 cells.
    for (int r = 1; r < 42; ++r)
        for (int j = 0; j < r; ++j)
            for (int k = 0; k < r; ++k)
                for (const auto& s : signs) {
                    // Offsets grow in steps of 2, so a search keeps the parity of its start: from
                    // (0, 0) it meets even cells and no others.
                    const math::Vec2 cell(start.x + float(2 * j * s[0]), start.y + float(2 * k * s[1]));
                    if (cell.x >= 0 && cell.x < 84 && cell.y >= 0 && cell.y < 84 &&
                        gMap->free.count({int(cell.x), int(cell.y)})) {
                        *out = cell;
                        return true;
                    }
                }
    return false;
}

// Connects the editor to the fake map and offers a small editor base with placed and unplaced
// records.
class StarBaseEditorTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        gMap = &mMap;
        StarBaseEditor::setMapQueries(&kQueries);
    }
    // The queries and object hooks are taken away before gMap is cleared, so no query can run on a
    // null map.
    void TearDown() override {
        StarBaseEditor::setMapQueries(nullptr);
        GameAPIEventHandler::setMapObjectHooks(nullptr, nullptr);
        gMap = nullptr;
        StarBaseFixture::TearDown();
    }
    // Records: headquarters 1, storage 5, wall 6, decoration 9; the preset places 1 at (8, 8) and
    // 5 with the preset entry's default position.
    StarBase* editor(bool withHeadquarters = true) {
        test::ProfileBuilder builder(pd::MODE_EDITOR);
        if (withHeadquarters) builder.building(1, Building::btHeadquarters);
        builder.building(5, Building::btTitanStorage).building(6, Building::btWall).decoration(9);
        pd::ProfileData profile = builder.build();
        auto* preset = profile.add_star_base_presets();
        if (withHeadquarters) {
            *preset->add_builds() = records::buildPreset(1);
            // Position 6 in the preset becomes cell 8 in the editor, as 2 is added on loading.
            preset->mutable_builds(0)->mutable_position()->set_x(6);
            preset->mutable_builds(0)->mutable_position()->set_y(6);
        }
        *preset->add_builds() = records::buildPreset(5);
        // Gives the building records positions of their own that differ from the preset, so a test
        // can tell where a placement came from. A reset uses these: uid 6 gets (12, 3) here and
        // later shows up at cell (14, 5).
        for (auto& build : *profile.mutable_star_base()->mutable_builds()) {
            build.mutable_position()->set_x(int32_t(build.uid()) * 2);
            build.mutable_position()->set_y(3);
        }
        StarBase* base = make(profile);
        // Drops the reports of loading, so that a test compares those of its own calls.
        takeAsserts();
        return base;
    }
    // Writes placements as "uid@x,y" separated by spaces, for example "1@8,8 5@2,2", and "" when
    // there are none.
    std::string placements(bool isDecor) {
        std::string text;
        for (const auto& [uid, cell] : placed(isDecor))
            text += (text.empty() ? "" : " ") + std::to_string(uid) + "@" + cell;
        return text;
    }
    // Looks up the four uids of editor() in a fixed order. The result therefore does not depend on
    // the order in which the editor stores placements, and other uids do not show up in it.
    std::vector<std::pair<int, std::string>> placed(bool isDecor) {
        std::vector<std::pair<int, std::string>> out;
        for (int uid : {1, 5, 6, 9}) {
            math::Vec2 cell;
            if (mBase->getEditor()->findPosition(isDecor, uid, &cell))
                out.emplace_back(uid, std::to_string(int(cell.x)) + "," + std::to_string(int(cell.y)));
        }
        return out;
    }
    FakeMap mMap;
};

// A kind's group does not follow from its name alone: the amplifying tower and the antimatter
// storage count as Buildings. So do 57 and -1, without a failure.
TEST_F(StarBaseEditorTest, BuildGroupsSortTheKinds) {
    const struct {
        int type;
        StarBaseEditor::BuildGroup group;
    } cases[] = {
        {Building::btGattlingTower, StarBaseEditor::Towers},
        {Building::btPlasmaTower, StarBaseEditor::Towers},
        {Building::btPlasmaTower_am, StarBaseEditor::Towers},
        {Building::btWall, StarBaseEditor::Walls},
        {Building::btEnergyGenerator_am, StarBaseEditor::Resources},
        {Building::btTitanStorage, StarBaseEditor::Resources},
        {Building::btAmplifyingTower, StarBaseEditor::Buildings},
        {Building::btAntimatterStorage, StarBaseEditor::Buildings},
        {Building::btSpacePlatform, StarBaseEditor::Buildings},
        {57, StarBaseEditor::Buildings},
        {-1, StarBaseEditor::Buildings},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StarBaseEditor::getBuildGroup(c.type), c.group) << c.type;
}

// A build group and each kind's placements hold 1,024 entries: one more is reported and refused,
// and the entries already held stay as they were.
TEST_F(StarBaseEditorTest, GroupsAndPlacementsRefuseEntriesPastTheirCapacity) {
    constexpr int kFirst = 10;
    test::ProfileBuilder builder(pd::MODE_EDITOR);
    builder.building(1, Building::btHeadquarters);
    // The bound is inclusive, which makes 1,025 walls with uids 10 to 1034, one more than a group
    // holds.
    for (int i = 0; i <= int(StarBaseEditor::kCapacity); ++i)
        builder.building(uint32_t(kFirst + i), Building::btWall);
    pd::ProfileData profile = builder.build();
    profile.add_star_base_presets(); // nothing placed
    StarBase* base = make(profile);
    EXPECT_EQ(takeAsserts(), Texts{"list.canAdd()"});
    EXPECT_EQ(base->editorGetGroupSize(StarBaseEditor::Walls), int(StarBaseEditor::kCapacity));
    const StarBaseEditor::BuildInfo* last =
        base->editorGetGroupBuilding(StarBaseEditor::Walls, int(StarBaseEditor::kCapacity) - 1);
    ASSERT_NE(last, nullptr);
    // The last wall kept is 10 + 1024 - 1 = 1033, so it is the newest record that was refused.
    EXPECT_EQ(last->uid, kFirst + int(StarBaseEditor::kCapacity) - 1);
    EXPECT_EQ(base->editorGetGroupBuilding(StarBaseEditor::Walls, int(StarBaseEditor::kCapacity)), nullptr);
    EXPECT_EQ(takeAsserts(), Texts{"index < mNumElems"});

    StarBaseEditor* editor = base->getEditor();
    editor->clearPositions();
    // The same uids fill both kinds to the full capacity, which works because buildings and
    // decorations have separate lists.
    for (bool isDecor : {false, true}) {
        for (int i = 0; i <= int(StarBaseEditor::kCapacity); ++i)
            editor->setPosition(isDecor, kFirst + i, math::Vec2(float(i % 84), 4));
        EXPECT_EQ(takeAsserts(), Texts{"canAdd()"}) << isDecor;
        EXPECT_EQ(editor->getNumPositions(isDecor), int(StarBaseEditor::kCapacity));
        // A null output pointer asks merely whether the uid has a placement.
        EXPECT_FALSE(editor->findPosition(isDecor, kFirst + int(StarBaseEditor::kCapacity), nullptr));
        math::Vec2 cell;
        // Checks an entry in the middle of the full list: uid 1010 was set with i = 1000, and 1000
        // % 84 is 76, so it must still be at (76, 4).
        ASSERT_TRUE(editor->findPosition(isDecor, kFirst + 1000, &cell));
        EXPECT_EQ(cell, math::Vec2(1000 % 84, 4));
    }
}

// Decorations and preset placements one past the capacity: the first ones are kept, the rest
// refused with one log line and no report per record.
TEST_F(StarBaseEditorTest, DecorationsAndPresetsPastTheCapacityAreRefusedAtOnce) {
    constexpr int kFirst = 10;
    const int cap = int(StarBaseEditor::kCapacity);
    // One list under test: add appends a single record to the profile, kept reads how many the
    // editor holds after loading, and line is the piece of log text expected once.
    struct Case {
        const char* name;
        void (*add)(pd::ProfileData& profile, uint32_t uid); // one record
        int (*kept)(StarBase* base);
        const char* line;
    };
    const Case cases[] = {
        {"decorations",
         [](pd::ProfileData& profile, uint32_t uid) {
             *profile.mutable_star_base()->add_decorations() =
                 records::decoration(uid, game_logic::decorations::DecorationType(1));
         },
         [](StarBase* base) { return base->getEditor()->getCount(true); }, "decorations beyond"},
        {"preset buildings",
         [](pd::ProfileData& profile, uint32_t uid) {
             game_logic::builds::BuildPreset* record = profile.mutable_star_base_presets(0)->add_builds();
             record->set_uid(uid);
             record->mutable_position()->set_x(0);
             record->mutable_position()->set_y(0);
         },
         [](StarBase* base) { return base->getEditor()->getNumPositions(false); }, "preset buildings beyond"},
        {"preset decorations",
         [](pd::ProfileData& profile, uint32_t uid) {
             *profile.mutable_star_base_presets(0)->add_decorations() =
                 records::decoration(uid, game_logic::decorations::DecorationType(1));
         },
         [](StarBase* base) { return base->getEditor()->getNumPositions(true); },
         "preset decorations beyond"},
    };
    for (const Case& c : cases) {
        test::ProfileBuilder builder(pd::MODE_EDITOR);
        builder.building(1, Building::btHeadquarters);
        pd::ProfileData profile = builder.build();
        profile.add_star_base_presets();
        // Writes 1,025 records, one past the capacity.
        for (int i = 0; i <= cap; ++i)
            c.add(profile, uint32_t(kFirst + i));
        // The capture has to exist before the base is made, because the line is logged while the
        // profile loads.
        test::LogCapture log;
        StarBase* base = make(profile);
        // Unlike a group with too many buildings, these lists are cut without an assert.
        EXPECT_EQ(takeAsserts(), Texts{}) << c.name;
        EXPECT_EQ(c.kept(base), cap) << c.name;
        EXPECT_EQ(log.countOf(c.line), 1u) << c.name;
    }
}

// "type:value" of each entry of a list, in its order.
template <class List, class Value> std::string typeValues(const List& list, Value value) {
    std::string text;
    for (const auto& entry : list)
        text += (text.empty() ? "" : " ") + std::to_string(int(entry.type())) + ":" +
                std::to_string(value(entry));
    return text;
}

// A building record's lists at their building's cap are kept whole; one entry past it, the editor
// keeps what the building's load keeps (a later entry of a type in place of the earlier one) and
// logs one line.
TEST_F(StarBaseEditorTest, ARecordsListsAreKeptToWhatItsBuildingLoads) {
    // The hero and star port configs are in place before the bases are made.
    test::fillHeroesConfig(install(config::getIndexByName("heroes")));
    test::installStarPortKinds();
    using Record = game_logic::builds::Build;
    // One list of a building record: kind is the building that owns it, cap the number of entries
    // it loads, and kept turns the surviving list into text. atCap and pastCap are that text for
    // cap entries and for cap + 1.
    struct Case {
        const char* name;
        int kind;
        int cap;
        void (*add)(Record& record, int i); // entry i
        std::string (*kept)(const Record& record);
        const char* atCap;
        const char* pastCap;
    };
    const Case cases[] = {
        {"heroes", Building::btHeadquarters, gameAPI::HeroesInventory::kMaxLoadedHeroesPerType,
         [](Record& record, int) {
             // The entries are alike, so the row can check just their number: 257 heroes of one
             // type come down to 256.
             auto* hero = record.add_heroes();
             hero->set_type(game_logic::heroes::HERO_TYPE_TANK);
             hero->set_level(1);
             hero->set_grade(1);
         },
         [](const Record& record) { return std::to_string(record.heroes_size()); }, "256", "256"},
        {"hero clones", Building::btHeadquarters, gameAPI::HeroesInventory::kMaxLoadedHeroesPerType,
         [](Record& record, int i) {
             // The clones belong to a hero, so the first call creates the one hero that all of
             // them are added to.
             if (record.heroes_size() == 0) {
                 auto* hero = record.add_heroes();
                 hero->set_type(game_logic::heroes::HERO_TYPE_HEALER);
                 hero->set_level(2);
                 hero->set_grade(1);
             }
             record.mutable_heroes(0)->add_clones()->set_clone_uid(uint32_t(i + 1));
         },
         [](const Record& record) { return std::to_string(record.heroes(0).clones_size()); }, "256", "256"},
        {"star ships", Building::btStarPort, gameAPI::StarPort::kMaxShips,
         [](Record& record, int i) {
             // Ships have ids and no type to replace, so the fifth is dropped and the first four
             // stay.
             auto* ship = record.add_star_ships();
             ship->set_id(uint32_t(i + 1));
             ship->set_level(uint32_t(i % 4));
         },
         [](const Record& record) {
             std::string ids;
             for (const auto& ship : record.star_ships())
                 ids += (ids.empty() ? "" : " ") + std::to_string(ship.id());
             return ids;
         },
         "1 2 3 4", "1 2 3 4"},
        {"resources", Building::btHeadquarters, gameAPI::resources::numResourceTypes,
         [](Record& record, int i) {
             // The type repeats after three entries, so entry 3 is of type 0 again. It replaces
             // entry 0 and goes to the end: "1:0 2:1 4:2" becomes "2:1 4:2 1:3". The leading
             // numbers are the wire values of the types.
             auto* entry = record.add_resources();
             entry->set_type(
                 game_logic::resources::ResourcesType(gameAPI::resources::resourceTypeToWire(i % 3)));
             entry->set_count(uint32_t(i));
         },
         [](const Record& record) {
             return typeValues(record.resources(), [](const auto& entry) { return int(entry.count()); });
         },
         "1:0 2:1 4:2", "2:1 4:2 1:3"},
        {"unit levels", Building::btAcademy, gameAPI::units::numUnitTypes,
         [](Record& record, int i) {
             // The same replacement with ten types: entry 10 brings type 0 back with level 10, so
             // "1:0" disappears from the front and "1:10" stands at the end. The technology row
             // below works alike.
             auto* entry = record.add_unit_levels();
             entry->set_group(game_logic::units::UNIT_GROUP_1);
             entry->set_type(game_logic::units::UnitType(gameAPI::units::unitTypeToWire(i % 10)));
             entry->set_level(uint32_t(i));
         },
         [](const Record& record) {
             return typeValues(record.unit_levels(), [](const auto& entry) { return int(entry.level()); });
         },
         "1:0 2:1 3:2 4:3 5:4 6:5 7:6 8:7 9:8 10:9", "2:1 3:2 4:3 5:4 6:5 7:6 8:7 9:8 10:9 1:10"},
        {"technology levels", Building::btTechCenter, gameAPI::techs::numTechTypes,
         [](Record& record, int i) {
             auto* entry = record.add_technology_levels();
             entry->set_group(game_logic::technology::TECHNOLOGY_GROUP_1);
             entry->set_type(game_logic::technology::TechnologyType(gameAPI::techs::techTypeToWire(i % 10)));
             entry->set_level(uint32_t(i));
         },
         [](const Record& record) {
             return typeValues(record.technology_levels(),
                               [](const auto& entry) { return int(entry.level()); });
         },
         "1:0 2:1 3:2 4:3 5:4 6:5 7:6 8:7 9:8 10:9", "2:1 3:2 4:3 5:4 6:5 7:6 8:7 9:8 10:9 1:10"},
    };
    for (const Case& c : cases)
        for (int past : {0, 1}) {
            const std::string row = std::string(c.name) + (past ? " past the cap" : " at the cap");
            test::ProfileBuilder builder(pd::MODE_EDITOR);
            builder.building(1, c.kind);
            pd::ProfileData profile = builder.build();
            profile.add_star_base_presets(); // nothing placed
            for (int i = 0; i < c.cap + past; ++i)
                c.add(*profile.mutable_star_base()->mutable_builds(0), i);
            test::LogCapture log;
            StarBase* base = make(profile);
            EXPECT_EQ(takeAsserts(), Texts{}) << row;
            // The profile has a single building record, so it is at index 0.
            const Record* kept = base->getEditor()->getBuild(0);
            ASSERT_NE(kept, nullptr) << row;
            EXPECT_EQ(c.kept(*kept), past ? c.pastCap : c.atCap) << row;
            // A list at its cap must not log; one entry more logs a single line.
            EXPECT_EQ(log.countOf("entries of building records beyond"), size_t(past)) << row;
        }
}

// A record without a preset entry is known to the editor but has no object on the map: uid 6 is
// missing there and is offered in its build group instead.
TEST_F(StarBaseEditorTest, ThePresetPlacesOnlyItsObjects) {
    StarBase* base = editor();
    EXPECT_EQ(placements(false), "1@8,8 5@2,2"); // a preset entry at (0, 0) gives (2, 2)
    EXPECT_EQ(placements(true), "");
    EXPECT_NE(base->getBuildingByUID(1), nullptr);
    EXPECT_EQ(base->getBuildingByUID(6), nullptr);
    // The group size counts placed records too. That is why it is 1 here while the entry itself
    // reads as null.
    EXPECT_EQ(base->editorGetGroupSize(StarBaseEditor::Resources), 1);
    EXPECT_EQ(base->editorGetGroupBuilding(StarBaseEditor::Resources, 0), nullptr); // placed
    const StarBaseEditor::BuildInfo* wall = base->editorGetGroupBuilding(StarBaseEditor::Walls, 0);
    ASSERT_NE(wall, nullptr);
    EXPECT_EQ(wall->uid, 6);
    EXPECT_FALSE(base->editorIsAllBuildingsInstalled());
    EXPECT_EQ(base->editorGetGroupSize(StarBaseEditor::numBuildGroups), 0);
    EXPECT_EQ(base->editorGetGroupBuilding(StarBaseEditor::Walls, 1), nullptr);
    // Two reports in the order of the last two calls. Asking for the placed storage gave null
    // without a report, so null alone does not mean a bad index.
    EXPECT_EQ(takeAsserts(), (Texts{"bg != BuildGroup::numBuildGroups", "index < mNumElems"}));
}

// Removal does not keep the order: with 1, 5, 6 stored, uid 6 takes the slot of uid 1. What
// matters is that the moved entry can still be found by its uid and keeps its cell.
TEST_F(StarBaseEditorTest, RemovingAPlacementMovesTheLastIntoItsSlot) {
    StarBaseEditor* editor = this->editor()->getEditor();
    editor->clearPositions();
    for (int uid : {1, 5, 6})
        editor->setPosition(false, uid, math::Vec2(float(uid), 1.9f));
    editor->removePosition(false, 1);
    editor->removePosition(false, 42); // none: no change
    ASSERT_EQ(editor->getNumPositions(false), 2);
    math::Vec2 cell;
    EXPECT_TRUE(editor->findPosition(false, 6, &cell));
    // Positions are cut to whole cells, so the 1.9 passed above was stored as 1.
    EXPECT_EQ(cell.y, 1.0f);
    EXPECT_EQ(placements(false), "5@5,1 6@6,1");
}

TEST_F(StarBaseEditorTest, TheFreeCellSearchFindsWhatTheLiteralLoopFinds) {
    // Both the ring and the order within it decide. From (10, 10), cell (12, 8) wins over (8, 12)
    // because the sign pair (+,-) comes before (-,+), and (10, 12) wins over (14, 10) because it
    // lies one ring nearer. From (0, 0), cell (80, 80) is reached in the last ring; (82, 82) is
    // too far, and (83, 83) is odd as well.
    const struct {
        math::Vec2 start;
        std::vector<std::pair<int, int>> free;
        bool found;
        std::pair<int, int> cell;
    } cases[] = {
        {{10, 10}, {{10, 10}, {12, 12}}, true, {10, 10}},
        {{10, 10}, {{12, 8}, {8, 12}}, true, {12, 8}},
        {{10, 10}, {{14, 10}, {10, 12}}, true, {10, 12}},
        {{0, 0}, {{83, 83}}, false, {0, 0}},
        {{0, 0}, {{82, 82}}, false, {0, 0}}, // beyond the last ring
        {{0, 0}, {{80, 80}}, true, {80, 80}},
        {{40, 40}, {}, false, {0, 0}},
    };
    for (const auto& c : cases) {
        mMap.free = std::set<std::pair<int, int>>(c.free.begin(), c.free.end());
        // Starts off the map, so a search that returns true without writing a cell cannot match an
        // expected one.
        math::Vec2 cell(-1, -1);
        const bool found = StarBaseEditor::findFreeCell(
            1, c.start,
            [](const math::Vec2& at, int size, void*) { return kQueries.checkEstablishHere(at, size); },
            nullptr, &cell);
        EXPECT_EQ(found, c.found);
        if (found) {
            EXPECT_EQ(std::make_pair(int(cell.x), int(cell.y)), c.cell);
        }
    }
    // Random maps: the same cell as the literal loop, every time.
    math::seedRandom(11);
    for (int round = 0; round < 200; ++round) {
        mMap.free.clear();
        // Gives 0 to 5 free cells, so empty maps and cells of the wrong parity occur too, and both
        // searches have to agree on failure as well.
        const int count = math::random15() % 6;
        for (int i = 0; i < count; ++i)
            mMap.free.insert({math::random15() % 84, math::random15() % 84});
        const math::Vec2 start(float(math::random15() % 84), float(math::random15() % 84));
        math::Vec2 fast(-1, -1), literal(-1, -1);
        const bool a = StarBaseEditor::findFreeCell(
            1, start,
            [](const math::Vec2& at, int size, void*) { return kQueries.checkEstablishHere(at, size); },
            nullptr, &fast);
        const bool b = literalSearch(start, &literal);
        // Stops at the first round that differs, before the cells of two different outcomes are
        // compared.
        ASSERT_EQ(a, b) << round;
        if (a) {
            EXPECT_TRUE(fast.x == literal.x && fast.y == literal.y) << round;
        }
    }
}

TEST_F(StarBaseEditorTest, BuildPlacesAtTheFreeCellNearTheStartAndReportsIt) {
    StarBase* base = editor();
    // The start lies above the map's edge. Rows with negative y are skipped, and y = 0 is met two
    // steps of 2 down from -4.
    mMap.centre = math::Vec2(13.7f, -4.2f); // start (12, -4)
    mMap.free = {{12, 0}};
    mRecorder.clear();
    EXPECT_TRUE(base->editorBuild(false, 6));
    ASSERT_NE(base->getBuildingByUID(6), nullptr);
    EXPECT_EQ(base->getBuildingByUID(6)->getPosition().y, 0.0f);
    // Cell (12, 0) is sent as (10, -2), since 2 is taken off both axes.
    EXPECT_EQ(actions(), "building_set_position(objUID=6,x=10,y=-2)");
    EXPECT_EQ(placements(false), "1@8,8 5@2,2 6@12,0");
    // A decoration through the prebuilder's cell.
    mMap.prebuilder = true;
    // The search starts at (20, 20), but the free cell is (22, 22). The x=20,y=20 sent below is
    // that cell minus 2 and only happens to equal the start.
    mMap.prebuilderCell = math::Vec2(20, 20);
    mMap.free = {{22, 22}};
    mRecorder.clear();
    EXPECT_TRUE(base->editorBuild(true, 9));
    EXPECT_EQ(actions(), "decoration_set_position(objUID=9,x=20,y=20)");
    // Unknown uid, or no free cell: nothing.
    mRecorder.clear();
    mMap.free.clear();
    // Takes the object off the map first. With uid 5 still there, the build would be refused for
    // that reason and without a report, and the missing free cell would not be tested.
    ASSERT_TRUE(base->editorBuildingRemove(base->getBuildingByUID(5)));
    EXPECT_FALSE(base->editorBuild(false, 77));
    EXPECT_FALSE(base->editorBuild(false, 5));
    EXPECT_EQ(takeAsserts(), (Texts{"false", "false"}));
    EXPECT_EQ(actions(), "");
}

TEST_F(StarBaseEditorTest, AUidAlreadyOnTheMapIsNotPlacedAgain) {
    StarBase* base = editor();
    // The fake map does not use up cells, so there is room for further objects and a refusal below
    // has to come from the uid.
    mMap.free = {{12, 0}, {20, 0}, {22, 22}, {30, 30}};
    base->editorBuild(false, 6);
    base->editorBuild(true, 9);
    ASSERT_NE(base->getBuildingByUID(6), nullptr);
    ASSERT_NE(base->findDecorationByUID(9), nullptr);
    const int walls = base->getBuildingsCount(Building::btWall);
    const int storages = base->getBuildingsCount(Building::btTitanStorage);
    const int decorations = base->getDecorationsCount();
    // Building and decoration placements are joined into one text, so a change in either shows up.
    const std::string placedBefore = placements(false) + "|" + placements(true);
    mRecorder.clear();
    // Covers a building and a decoration the editor has just built, and a building that came from
    // the preset.
    for (const auto& [isDecor, uid] : {std::pair{false, 6}, {true, 9}, {false, 5}}) {
        SCOPED_TRACE(uid);
        EXPECT_FALSE(base->editorBuild(isDecor, uid));
    }
    EXPECT_EQ(base->getBuildingsCount(Building::btWall), walls);
    EXPECT_EQ(base->getBuildingsCount(Building::btTitanStorage), storages);
    EXPECT_EQ(base->getDecorationsCount(), decorations);
    EXPECT_EQ(placements(false) + "|" + placements(true), placedBefore);
    EXPECT_EQ(actions(), "");
    // Building an object that is already there is refused quietly, unlike an unknown uid.
    EXPECT_EQ(takeAsserts(), Texts());
}

// The map cannot show an object the editor places (its routine deletes the object): the
// placement is the layout's and is kept, and a build still reports it.
TEST_F(StarBaseEditorTest, AnObjectWhoseMapObjectFailedKeepsItsPlacement) {
    // Stands in for a map that fails on an object: it destroys the object and returns false.
    // Buildings and decorations have their own destroy, hence the cast to tell them apart.
    const MapObjectHook refusing = [](gameAPI::BaseObjectUID* object) {
        if (auto* decoration = dynamic_cast<gameAPI::Decoration*>(object))
            gameAPI::Decoration::destroy(decoration);
        else
            Building::destroy(static_cast<Building*>(object));
        return false;
    };
    const struct {
        const char* name;
        std::function<void(StarBase*)> call;
        // State expected after the call. The build rows start at the default centre (0, 0), which
        // is free, so the placement is 0,0 and the action carries -2,-2.
        std::string buildings, decorations, actions;
    } cases[] = {
        {"a building built", [](StarBase* base) { EXPECT_TRUE(base->editorBuild(false, 6)); },
         "1@8,8 5@2,2 6@0,0", "", "building_set_position(objUID=6,x=-2,y=-2)"},
        {"a decoration built", [](StarBase* base) { EXPECT_TRUE(base->editorBuild(true, 9)); }, "1@8,8 5@2,2",
         "9@0,0", "decoration_set_position(objUID=9,x=-2,y=-2)"},
        {"a reset", [](StarBase* base) { base->editorReset(); }, "1@8,8 5@2,2 6@14,5", "9@7,8",
         "reset_positions"},
        // The uid keeps one placement: a second one would count as another placed record.
        {"a building built twice",
         [](StarBase* base) {
             // The first build leaves no object on the map, so the second is not refused as a
             // repeat. It succeeds, reports again and renews the one placement: 1, 5 and 6 make
             // three.
             EXPECT_TRUE(base->editorBuild(false, 6));
             EXPECT_TRUE(base->editorBuild(false, 6));
             EXPECT_EQ(base->getEditor()->getNumPositions(false), 3);
         },
         "1@8,8 5@2,2 6@0,0", "",
         "building_set_position(objUID=6,x=-2,y=-2);building_set_position(objUID=6,x=-2,y=-2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = editor();
        mMap.free = {{0, 0}};
        // Set after editor() so that the preset's own buildings are made normally, and removed
        // again before the next case builds its base.
        GameAPIEventHandler::setMapObjectHooks(refusing, refusing);
        mRecorder.clear();
        c.call(base);
        GameAPIEventHandler::setMapObjectHooks(nullptr, nullptr);
        EXPECT_EQ(base->getBuildingByUID(6), nullptr);
        EXPECT_EQ(base->findDecorationByUID(9), nullptr);
        EXPECT_EQ(placements(false), c.buildings);
        EXPECT_EQ(placements(true), c.decorations);
        EXPECT_EQ(actions(), c.actions);
        EXPECT_EQ(takeAsserts(), Texts());
    }
}

// A map object's script releases the base: the build or the reset that made the object places
// nothing more and sends nothing (the sanitizer build catches a read of the released base).
TEST_F(StarBaseEditorTest, AMapObjectReleasingTheBaseEndsTheBuildOrTheReset) {
    const struct {
        const char* name;
        std::function<void(StarBase*)> call;
    } cases[] = {
        {"a build", [](StarBase* base) { EXPECT_FALSE(base->editorBuild(false, 6)); }},
        {"a reset", [](StarBase* base) { base->editorReset(); }},
    };
    // Returns true, so the caller cannot learn from the result that the base is gone.
    const MapObjectHook releasing = [](gameAPI::BaseObjectUID*) {
        gameAPI::profile::releaseStarBase();
        return true;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = editor();
        mMap.free = {{0, 0}};
        // Hands the base over to the profile, which the hook then asks to release it. If mBase
        // still owned it, the base would be freed a second time.
        gameAPI::profile::setStarBase(mBase.release());
        GameAPIEventHandler::setMapObjectHooks(releasing, releasing);
        mRecorder.clear();
        c.call(base);
        // From here base points to a released object, so the checks use the profile and the
        // recorder.
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(actions(), "");
        GameAPIEventHandler::setMapObjectHooks(nullptr, nullptr);
    }
    takeAsserts();
}

TEST_F(StarBaseEditorTest, RemoveAllKeepsTheHeadquartersAndResetMakesOnlyMissingObjects) {
    StarBase* base = editor();
    mRecorder.clear();
    // Takes away the placement of uid 5 but leaves its building on the map, which the count after
    // the reset depends on.
    base->editorRemove(false, 5);
    base->editorRemove(true, 9); // no placement: still reported
    EXPECT_EQ(actions(), "building_remove_position(objUID=5);decoration_remove_position(objUID=9)");
    EXPECT_EQ(placements(false), "1@8,8");
    base->editorRemoveAll();
    EXPECT_EQ(placements(false), "1@8,8");
    mRecorder.clear();
    const int buildingsBefore = base->getBuildingsCount(Building::btTitanStorage);
    base->editorReset();
    EXPECT_EQ(actions(), "reset_positions");
    EXPECT_EQ(base->getBuildingsCount(Building::btTitanStorage), buildingsBefore); // 5 was there already
    EXPECT_NE(base->getBuildingByUID(6), nullptr);
    // The reset fills in missing placements from the records: 5 goes to (12, 5) and 6 to (14, 5).
    // The headquarters already had one and stays at (8, 8).
    EXPECT_EQ(placements(false), "1@8,8 5@12,5 6@14,5");
    EXPECT_EQ(placements(true), "9@7,8");
    EXPECT_TRUE(base->editorIsAllBuildingsInstalled());
    // Unlike the reset, this also moves what is already placed: the headquarters goes from (8, 8)
    // to its record's position, (2, 3) plus 2, which is (4, 5).
    base->editorResetPositions();
    EXPECT_EQ(placements(false), "1@4,5 5@12,5 6@14,5");
    EXPECT_TRUE(takeAsserts().empty());
}

// With no headquarters to keep, even the placement of uid 5 goes, and the missing building causes
// no report.
TEST_F(StarBaseEditorTest, RemoveAllWithoutHeadquartersOnlyEmptiesTheLists) {
    StarBase* base = editor(false);
    base->editorRemoveAll();
    EXPECT_EQ(placements(false), "");
    EXPECT_EQ(actions(), "remove_all_positions");
    EXPECT_TRUE(takeAsserts().empty());
}

// Seven calls give seven reports, in call order, and queue nothing. The last text differs because
// the removal checks its building in the same condition as the mode.
TEST_F(StarBaseEditorTest, OutsideTheEditorNothingHappens) {
    StarBase* base = make(test::ProfileBuilder(pd::MODE_OWN).building(1, Building::btHeadquarters).build());
    takeAsserts();
    base->editorBuild(false, 1);
    base->editorRemove(false, 1);
    base->editorRemoveAll();
    base->editorReset();
    base->editorPublish();
    EXPECT_EQ(base->editorGetGroupSize(0), 0);
    EXPECT_FALSE(base->editorBuildingRemove(base->getBuildingByUID(1)));
    EXPECT_EQ(takeAsserts(), (Texts{"mMode == modeEditor", "mMode == modeEditor", "mMode == modeEditor",
                                    "mMode == modeEditor", "mMode == modeEditor", "mMode == modeEditor",
                                    "mMode == modeEditor && building"}));
    EXPECT_EQ(actions(), "");
}

// The headquarters is refused with a report of its own and another building can go. A null
// decoration is caught by the same condition that checks the mode.
TEST_F(StarBaseEditorTest, ObjectRemovalSparesTheHeadquarters) {
    StarBase* base = editor();
    EXPECT_FALSE(base->editorBuildingRemove(base->getBuildingByUID(1)));
    EXPECT_EQ(takeAsserts(), Texts{"!\"Nobody can create or remove headquaters!\""});
    EXPECT_TRUE(base->editorBuildingRemove(base->getBuildingByUID(5)));
    EXPECT_EQ(base->getBuildingByUID(5), nullptr);
    EXPECT_FALSE(base->editorDecorationRemove(nullptr));
    EXPECT_EQ(takeAsserts(), Texts{"mMode == modeEditor && decoration"});
}

} // namespace star_base_editor_test
