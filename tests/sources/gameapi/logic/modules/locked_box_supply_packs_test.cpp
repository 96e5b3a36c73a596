// Locked boxes (guarantee tiers from the record or the chest contents, sale prices) and the
// supply-pack queries on the "supply_packs" config.
#include "sources/gameapi/logic/modules/supply_packs.h"
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"

#include <gtest/gtest.h>

namespace locked_box_supply_packs_test {

using gameAPI::LockedBox;
using gameAPI::Module;
using gameAPI::ModulesSupplyPacks;
using Asserts = std::vector<std::string>;
using Tiers = std::vector<int>;

// Each test starts from a newly filled "modules" config, because the fixture's SetUp installs one.
// A test may therefore replace the config halfway through, as the first one does.
class LockedBoxTest : public test::ModulesFixture {};

// Reads the tiers through the public count and index getter and stays below the count, so the
// helper adds no index report to the ones a test compares. A box without tiers gives an empty
// list.
Tiers guarantees(const LockedBox& box) {
    Tiers out;
    for (int i = 0; i < box.getGuaranteeItemTiersCount(); ++i)
        out.push_back(box.getGuaranteeItemTier(i));
    return out;
}

TEST_F(LockedBoxTest, GuaranteeTiersFromTheRecordOrTheChestContents) {
    // Short names keep the table readable. R is used again after the loop.
    const int L = Module::tLegendary, R = Module::tRare, S = Module::tSimple;
    const struct {
        const char* name;
        int tier;
        // These are game values. boxRecord adds 1 to a tier when it writes the record, so simple
        // (0) travels as 1.
        std::initializer_list<int> wire; // guarantee tiers of the record
        // Where the record has no tiers, the expected ones come from the fixture's chests: item i
        // of a chest guarantees tier i up to the chest's own. A rare chest has two items and gives
        // {S, R}; a legendary one has three and gives {S, R, L}.
        Tiers tiers;
        // Ten tiers leave two too many, yet just one report is expected for the whole load.
        Asserts asserts;
    } cases[] = {
        {"from the record, in order", L, {L, R}, {L, R}, {}},
        {"a rare box without any: one per chest item", R, {}, {S, R}, {}},
        {"a legendary box without any", L, {}, {S, R, L}, {}},
        {"ten on the wire keep the first eight",
         S,
         {S, R, L, S, R, L, S, R, L, S},
         {S, R, L, S, R, L, S, R},
         {"mGuaranteeItemTiers.canAdd()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LockedBox box;
        const auto record = test::boxRecord(31, c.tier, c.wire);
        ASSERT_TRUE(box.load(&record));
        EXPECT_EQ(box.getUID(), 31);
        EXPECT_EQ(box.getTier(), c.tier);
        EXPECT_EQ(guarantees(box), c.tiers);
        // Taking the reports inside the loop ties them to the case that raised them and leaves the
        // list empty for the next one.
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    // A chest item without a positive tier guarantees none.
    plist::Elem root = install(config::getIndexByName("modules"));
    // The second install replaces the fixture's config, so the simple chest now has only the items
    // added here.
    plist::Elem item = root.addDict("chests_content").addArray("simple").addDict(nullptr);
    // The first item gives rare: simple is listed, but its 0 does not count, and rare has a
    // positive value.
    item.addInt("simple", 0);
    item.addInt("rare", 2);
    item.addInt("legendary", 1);
    // The second item lists rare with 0 and nothing else, so no tier can be picked for it.
    root.getElement("chests_content").getElement("simple").addDict(nullptr).addInt("rare", 0);
    LockedBox box;
    const auto record = test::boxRecord(5, Module::tSimple);
    ASSERT_TRUE(box.load(&record));
    // The item without a usable tier still takes a place in the list, as numTiers. The count
    // therefore stays equal to the number of chest items, and a caller has to be ready for
    // numTiers among the values.
    EXPECT_EQ(guarantees(box), (Tiers{R, Module::numTiers}));
    EXPECT_EQ(takeAsserts(), Asserts{"No guarantee tiers in module pack!!!"});
}

TEST_F(LockedBoxTest, FlagsSalePricesAndBadIndexes) {
    // Eight tiers fill the list exactly, so loading reports nothing and index 8 below is the first
    // one past the end.
    auto record = test::boxRecord(8, Module::tLegendary, {0, 0, 0, 0, 0, 0, 0, 0});
    record.set_player_see(true);
    record.set_require_user_action(true);
    LockedBox box;
    ASSERT_TRUE(box.load(&record));
    EXPECT_TRUE(box.isPlayerSeen());
    EXPECT_TRUE(box.isRequireUserAction());
    // The fixture's box price is (tier + 1) * 50: legendary is 2 and gives 150, simple is 0 and
    // gives 50.
    EXPECT_EQ(box.getSalePrice(), 150);
    EXPECT_EQ(LockedBox::getInfo_salePrice(Module::tSimple), 50);
    EXPECT_EQ(takeAsserts(), Asserts());
    // A bad index on either side is reported and answered with numTiers instead of a stored value.
    EXPECT_EQ(box.getGuaranteeItemTier(8), Module::numTiers);
    EXPECT_EQ(box.getGuaranteeItemTier(-1), Module::numTiers);
    // Legendary is 2, so 3 is the first value past the tiers. Its price reads as 0 after the
    // report.
    EXPECT_EQ(LockedBox::getInfo_salePrice(3), 0);
    EXPECT_FALSE(box.load(nullptr));
    // The reports come in the order of the four calls above; the last one belongs to the null
    // record.
    EXPECT_EQ(takeAsserts(), (Asserts{"index >= 0 && index < mGuaranteeItemTiers.size()",
                                      "index >= 0 && index < mGuaranteeItemTiers.size()",
                                      "tier < Module::numTiers", "info"}));
    // A box built from an id and a tier has no guarantee tiers. The chest contents are consulted
    // when a record is loaded, not in this constructor.
    const LockedBox made(4, Module::tRare);
    EXPECT_EQ(made.getUID(), 4);
    EXPECT_EQ(made.getTier(), Module::tRare);
    EXPECT_EQ(made.getGuaranteeItemTiersCount(), 0);
}

class SupplyPacksTest : public test::ModulesFixture {
protected:
    // Builds two packs. "rare_pack" sets all the parameters the tests ask for and has four slots
    // of different make-up, while "titan_pack" has a cost and its resource only, so that the other
    // queries show their defaults.
    void SetUp() override {
        ModulesFixture::SetUp();
        plist::Elem packs = install(config::getIndexByName("supply_packs")).addDict("module_packs");
        plist::Elem rare = packs.addDict("rare_pack");
        rare.addInt("cost", 300);
        rare.addString("cost_resource", "crystals");
        rare.addString("module_type", "tesla");
        rare.addInt("order", 4);
        rare.addString("tier", "rare");
        rare.addInt("timestamp", 1700);
        rare.addBool("visible", true);
        plist::Elem slots = rare.addArray("slots_info");
        plist::Elem mixed = slots.addDict(nullptr);
        plist::Elem cards = mixed.addDict("hero_cards_count");
        cards.addInt("min_val", 2);
        cards.addInt("max_val", 6);
        plist::Elem chances = mixed.addDict("tier_type_chance");
        chances.addFloat("simple", 0.7f);
        chances.addFloat("rare", 0.3f);
        // Legendary is present with chance 0, which must not make it the rarest tier of the slot.
        // Only simple and rare count here.
        chances.addFloat("legendary", 0.0f);
        plist::Elem content = mixed.addDict("slot_content_chance");
        // Both contents have a positive chance, which makes the slot mixed.
        content.addInt("hero_cards", 10);
        content.addInt("module", 90);
        slots.addDict(nullptr); // no chances: a module slot of simple tier
        // Here the chances exist but are all 0, which is a different case from the slot before it,
        // where they are absent.
        plist::Elem none = slots.addDict(nullptr);
        plist::Elem zero = none.addDict("slot_content_chance");
        zero.addInt("hero_cards", 0);
        zero.addInt("module", 0);
        none.addDict("tier_type_chance").addFloat("legendary", 0.0f);
        plist::Elem cards2 = slots.addDict(nullptr).addDict("slot_content_chance");
        // Only hero cards are listed and "module" is left out. A missing content counts as no
        // chance once the dictionary exists.
        cards2.addInt("hero_cards", 5);
        plist::Elem titan = packs.addDict("titan_pack");
        titan.addInt("cost", 5000);
        titan.addString("cost_resource", "titan");
    }
};

TEST_F(SupplyPacksTest, PackParametersAndTheirDefaults) {
    using P = ModulesSupplyPacks;
    EXPECT_EQ(P::getPacksCount(), 2);
    // Packs are numbered by their place in the config. The "order" value of 4 plays no part in
    // this index.
    EXPECT_STREQ(P::getPackName(0), "rare_pack");
    EXPECT_STREQ(P::getPackName(1), "titan_pack");
    EXPECT_EQ(P::getPackCost("rare_pack"), 300);
    EXPECT_TRUE(P::isPackByCrystals("rare_pack"));
    EXPECT_STREQ(P::getPackModuleType("rare_pack"), "tesla");
    EXPECT_EQ(P::getPackOrder("rare_pack"), 4);
    EXPECT_EQ(P::getPackTier("rare_pack"), Module::tRare);
    EXPECT_EQ(P::getPackTimestamp("rare_pack"), 1700);
    EXPECT_TRUE(P::isPackVisible("rare_pack"));
    EXPECT_EQ(P::getPackSlotsNum("rare_pack"), 4);
    EXPECT_FALSE(P::isPackByCrystals("titan_pack"));
    EXPECT_EQ(P::getPackCostType("titan_pack"), 0);
    // A missing module type is a null pointer, not an empty string, so a caller must test it
    // before using it as text.
    EXPECT_EQ(P::getPackModuleType("titan_pack"), nullptr);
    // The default order is 1, not 0.
    EXPECT_EQ(P::getPackOrder("titan_pack"), 1);
    EXPECT_FALSE(P::isPackVisible("titan_pack"));
    EXPECT_EQ(P::getPackSlotsNum("titan_pack"), 0);
    EXPECT_EQ(takeAsserts(), Asserts());

    // The word "crystals" is enough for isPackByCrystals above, but it is not a known resource
    // name. The cost type is then 3, which fails the range check, so callers should ask
    // isPackByCrystals first.
    EXPECT_EQ(P::getPackCostType("rare_pack"), 3);
    EXPECT_EQ(takeAsserts(), (Asserts{"!\"Unknown resource name!\"",
                                      "resType < resources::ResourceType::numResourceTypes"}));
    // The count is one past the last index. The answer is an empty string, not null.
    EXPECT_STREQ(P::getPackName(P::getPacksCount()), "");
    EXPECT_EQ(takeAsserts(), Asserts{"elem.isValid()"});
    // The absent tier name is reported first, then the numTiers value that comes of it.
    EXPECT_EQ(P::getPackTier("titan_pack"), Module::numTiers);
    EXPECT_EQ(takeAsserts(), (Asserts{"tierName && *tierName", "tierType < Module::Tier::numTiers"}));
    // An unknown name and a null name end the same way: cost 0 and the same pair of reports.
    EXPECT_EQ(P::getPackCost("missing"), 0);
    EXPECT_EQ(P::getPackCost(nullptr), 0);
    EXPECT_EQ(takeAsserts(),
              (Asserts{"attr.isValid()", "packParams.isValid()", "attr.isValid()", "packParams.isValid()"}));
}

TEST_F(SupplyPacksTest, SlotTiersKindsAndHeroCards) {
    using P = ModulesSupplyPacks;
    const struct {
        int slot;
        // Slot 2 shows the starting values of both searches. With no positive chance the rarest
        // stays at simple and the simplest at legendary, so the two come out crossed. Slots 1 and
        // 3 have no tier chances at all, and both answers are simple.
        int rarest, simplest, type;
    } cases[] = {
        {0, Module::tRare, Module::tSimple, P::stMixed},
        {1, Module::tSimple, Module::tSimple, P::stModule},
        {2, Module::tSimple, Module::tLegendary, P::numSlotTypes},
        {3, Module::tSimple, Module::tSimple, P::stHeroCards},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(P::getPackSlotRarestTier("rare_pack", c.slot), c.rarest);
        EXPECT_EQ(P::getPackSlotSimplestTier("rare_pack", c.slot), c.simplest);
        EXPECT_EQ(P::getPackSlotType("rare_pack", c.slot), c.type);
    }
    EXPECT_EQ(P::getPackSlotHeroCardCountMin("rare_pack", 0), 2);
    EXPECT_EQ(P::getPackSlotHeroCardCountMax("rare_pack", 0), 6);
    EXPECT_EQ(takeAsserts(), Asserts());
    // Slot 1 has no card counts, so the maximum reads as 0 after a report.
    EXPECT_EQ(P::getPackSlotHeroCardCountMax("rare_pack", 1), 0);
    EXPECT_EQ(takeAsserts(), Asserts{"heroCardCountElem.isValid()"});
    // The pack has slots 0 to 3, so 4 is just past the end and falls back to simple.
    EXPECT_EQ(P::getPackSlotRarestTier("rare_pack", 4), Module::tSimple);
    EXPECT_EQ(takeAsserts(), Asserts{"index >= 0 && index < slotsArray.getNumElems()"});
    // A slot that does not exist gets the same type as one without chances, so only the report
    // tells them apart.
    EXPECT_EQ(P::getPackSlotType("rare_pack", 9), P::stModule);
    EXPECT_EQ(takeAsserts(), Asserts{"slotElem.isValid()"});
}

} // namespace locked_box_supply_packs_test
