/*
 * Checks how teleport zones change what counts as base ground and where units can land. The map
 * learns of the base through a predicate that the fixture installs, and of zones through the
 * addresses of FakeTeleport objects that the tests register, so a test controls both inputs of
 * isBaseCell. The predicate and the zone list live in the map, while gWholeMapIsBase is a global
 * that outlives a test, so the fixture sets the predicate and the flag again before each body.
 */
#include "sources/gameplay/map/map.h"

#include <gtest/gtest.h>

#include "tests/sources/gameplay/map/map_fixture.h"

namespace map_teleport_test {

class FakeTeleport : public map::TeleportZone {
public:
    FakeTeleport(math::Vec2 centre, float range, int places) : centre(centre), range(range), places(places) {}
    math::Vec2 getZoneCenter() const override { return centre; }
    float getZoneRange() const override { return range; }
    int getPlacesLeft() const override { return places; }
    math::Vec2 centre;
    float range;
    int places;
};

// The base is the square of columns and rows 30 to 49, or every cell.
bool gWholeMapIsBase = false;
// The square is half open: 49.9 is inside and 50 is outside. A NaN coordinate fails the
// comparisons, so it lies outside unless the whole map is base.
bool baseSquare(math::Vec2 cell) {
    return gWholeMapIsBase || (cell.x >= 30 && cell.x < 50 && cell.y >= 30 && cell.y < 50);
}

class TeleportFixture : public test::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        map::setBaseCellTest(&baseSquare);
        // Tests that set the flag leave it set, so it is cleared before the next body runs.
        gWholeMapIsBase = false;
    }
    void TearDown() override {
        map::setBaseCellTest(nullptr);
        MapFixture::TearDown();
    }
};

TEST_F(TeleportFixture, WithoutTeleportsTheBorderDecides) {
    EXPECT_TRUE(map::isBaseCell(math::Vec2(35, 35), 1));
    EXPECT_FALSE(map::isBaseCell(math::Vec2(10, 10), 1));
    EXPECT_FALSE(map::isInTeleportZone(math::Vec2(35, 35)));
    math::Vec2 cell(35, 35);
    // With no zone to search, the call fails and leaves the cell as it was given.
    EXPECT_FALSE(map::findFreeCellInTeleportZone(cell));
    EXPECT_EQ(cell, math::Vec2(35, 35));
    map::setBaseCellTest(nullptr);
    EXPECT_FALSE(map::isBaseCell(math::Vec2(35, 35), 1)); // no border visualizer
}

TEST_F(TeleportFixture, AZoneLetsUnitsLandWhileItHasPlaces) {
    gWholeMapIsBase = true;
    FakeTeleport teleport(math::Vec2(20, 20), 4, 3);
    map::addTeleport(&teleport);
    map::addTeleport(nullptr);
    EXPECT_EQ(map::getTeleportCount(), 1);
    struct Case {
        float x, y;
        int places;
        bool base;
        bool named;
    };
    // A covering zone with enough places makes the answer false even on base ground: 3 asked of 3
    // gives false, while 4 asked gives true but still names the zone. At (24, 20) the distance
    // equals the range of 4, which is not covered here, and a request for 0 or fewer places names
    // no zone.
    const Case cases[] = {
        {22, 20, 3, false, true}, {22, 20, 4, true, true},   {24, 20, 1, true, false},
        {22, 20, 0, true, false}, {20, 20, -1, true, false},
    };
    for (const Case& c : cases) {
        map::TeleportZone* named = nullptr;
        EXPECT_EQ(map::isBaseCell(math::Vec2(c.x, c.y), c.places, &named), c.base) << c.x << " " << c.places;
        EXPECT_EQ(named == &teleport, c.named) << c.x << " " << c.places;
    }
    EXPECT_TRUE(map::isInTeleportZone(math::Vec2(23.9f, 20)));
    EXPECT_FALSE(map::isInTeleportZone(math::Vec2(24, 20)));

    // The edge counts as covered for the search, which starts at the zone's lowest corner.
    math::Vec2 cell(24, 20);
    EXPECT_TRUE(map::findFreeCellInTeleportZone(cell));
    EXPECT_EQ(cell, math::Vec2(16, 20));
    load(16, 20, {"x"});
    cell = math::Vec2(24, 20);
    EXPECT_TRUE(map::findFreeCellInTeleportZone(cell));
    // Column 16 has one covered cell, now blocked. In column 17, 3 * 3 + 2 * 2 = 13 is within 4 *
    // 4 but 3 * 3 + 3 * 3 = 18 is not, so the first covered row is 18.
    EXPECT_EQ(cell, math::Vec2(17, 18));
    cell = math::Vec2(24.1f, 20);
    EXPECT_FALSE(map::findFreeCellInTeleportZone(cell));

    map::removeTeleport(&teleport);
    map::removeTeleport(&teleport);
    EXPECT_EQ(map::getTeleportCount(), 0);
    EXPECT_TRUE(map::isBaseCell(math::Vec2(22, 20), 3));
}

TEST_F(TeleportFixture, EachZoneKeepsItsOwnRadius) {
    FakeTeleport small(math::Vec2(20, 20), 4, 5), large(math::Vec2(60, 60), 6, 5);
    map::addTeleport(&small);
    map::addTeleport(&large);
    // This cell is 5 from the small zone, beyond its range of 4 but within the large zone's 6, so
    // a radius shared by both zones would fail here.
    EXPECT_FALSE(map::isInTeleportZone(math::Vec2(25, 20)));
    EXPECT_TRUE(map::isInTeleportZone(math::Vec2(23, 20)));
    EXPECT_TRUE(map::isInTeleportZone(math::Vec2(65, 60)));
    map::removeTeleport(&large);
    EXPECT_FALSE(map::isInTeleportZone(math::Vec2(25, 20)));
    EXPECT_FALSE(map::isInTeleportZone(math::Vec2(65, 60)));
    // Several covering zones: the first with enough places is named, else the last covering one.
    FakeTeleport full(math::Vec2(21, 20), 4, 0), open(math::Vec2(22, 20), 4, 2);
    map::addTeleport(&full);
    map::addTeleport(&open);
    map::TeleportZone* named = nullptr;
    gWholeMapIsBase = true;
    EXPECT_TRUE(map::isBaseCell(math::Vec2(21, 21), 9, &named));
    EXPECT_EQ(named, &open);
    EXPECT_FALSE(map::isBaseCell(math::Vec2(21, 21), 5, &named));
    EXPECT_EQ(named, &small);
    // init forgets every zone.
    map::shutdown();
    // The zones still registered are locals of this test, so the map has to drop their addresses
    // before the body ends.
    map::init();
    EXPECT_EQ(map::getTeleportCount(), 0);
}

TEST_F(TeleportFixture, TeleportsOpenOnlyAtTheEdgeOfTheBase) {
    std::vector<std::string> rows(20, std::string(20, 'x'));
    load(30, 30, rows);
    struct Case {
        float x, y, r;
        bool can;
    };
    // In numbers: 27 + 3.5 = 30.5 reaches past the left edge at 30, and 52 - 3.5 = 48.5 reaches
    // back below 50. But 53 - 3 = 50 stops just outside the half-open square, so that one is
    // refused.
    const Case cases[] = {
        {10, 10, 4, false},                         // open ground far from the base
        {40, 40, 4, false},                         // deep inside the base
        {28, 40, 3, true},                          // beside its left edge
        {27, 40, 3.5f, true}, {52, 40, 3.5f, true}, // the base lies between c - r and c - r/2
        {40, 52, 3.5f, true}, {53, 40, 3, false},   {0, 0, 1e9f, false}, // refused
    };
    for (const Case& c : cases)
        EXPECT_EQ(map::canPlaceTeleport(math::Vec2(c.x, c.y), c.r), c.can) << c.x << "," << c.y << " " << c.r;
}

TEST_F(TeleportFixture, ScriptsAskForBaseCells) {
    // In Lua 0/0 is NaN, which has to come back as plain false rather than as an error.
    ASSERT_TRUE(run(R"(
        assert(isBaseCell(Vec2(35, 35), 1) == true)
        assert(isBaseCell(Vec2(10, 10), 1) == false)
        assert(isBaseCell(Vec2(0/0, 35), 1) == false)
    )"));
}

} // namespace map_teleport_test
