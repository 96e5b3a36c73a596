/*
 * Checks how a base's achievements are loaded, measured and claimed, against a small config
 * installed for the test. The fixture writes that config first, then base() builds a profile whose
 * records only partly match it and loads it into a star base. Claims go by index into the loaded
 * list, and their effect is read back as crystals, experience, stars, sent actions and raised
 * assertions. Assertions pile up until takeAsserts() empties the list, so each expectation covers
 * everything raised since the last take.
 */
#include "sources/gameapi/logic/achievements/achievements.h"

#include "native/common/game_center.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/support/star_base_support.h"

#include <utility>

namespace achievements_test {

using gameAPI::Achievements;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
using Asserts = std::vector<std::string>;

class AchievementsTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        plist::Elem config = install(config::getIndexByName("achievements"));
        // Must outlive the loop below, because the entry keeps only its c_str() pointer.
        const std::string longKey(32, 'k');
        // destroy_hq: three stars; win_battles: one star only.
        const struct {
            const char* key;
            // The row at index n is for the star that follows n earned ones: a player with no star
            // works towards row 0.
            int stars[3][3]; // crystals, exp, target
            // Rows past this count are zero-filled and are not written, so win_battles gets an
            // array of a single star.
            int numStars;
        } entries[] = {
            {"destroy_hq", {{10, 1, 200}, {20, 2, 500}, {30, 3, 0}}, 3},
            {"win_battles", {{5, 5, 10}}, 1},
            {longKey.c_str(), {{1, 1, 1}}, 1},
        };
        for (const auto& entry : entries) {
            plist::Elem stars = config.addArray(entry.key);
            for (int star = 0; star < entry.numStars; ++star) {
                plist::Elem values = stars.addDict(nullptr);
                values.addInt("crystals", entry.stars[star][0]);
                values.addInt("exp", entry.stars[star][1]);
                values.addInt("target", entry.stars[star][2]);
            }
        }
    }
    // Builds a base holding 100 crystals and four achievement records. destroy_hq has enough
    // progress for its first star, 250 of 200, and win_battles already has the one star it can
    // give.
    StarBase* base(pd::ModeType mode = pd::MODE_OWN) {
        ProfileBuilder builder(mode);
        builder.crystals(100);
        if (mode != pd::MODE_OWN) builder.modeRecords();
        // The unknown key sits between the two good ones, so the load must close the gap:
        // win_battles is the third record but gets index 1.
        const struct {
            std::string key;
            uint32_t stars, progress;
        } records[] = {{"destroy_hq", 0, 250},
                       {"not_configured", 1, 5},
                       {"win_battles", 1, 3},
                       {std::string(32, 'k'), 0, 9}};
        for (const auto& record : records) {
            auto* entry = builder.edit().add_achievements();
            entry->set_name(record.key);
            entry->set_num_stars(record.stars);
            entry->set_progress(record.progress);
        }
        return make(builder.build());
    }
};

TEST_F(AchievementsTest, LoadKeepsConfiguredKeysThatFit) {
    Achievements* achievements = base()->getAchievements();
    ASSERT_EQ(achievements->getNum(), 2); // the unknown key and the one of 32 bytes are left out
    EXPECT_STREQ(achievements->getName(0), "destroy_hq");
    EXPECT_STREQ(achievements->getName(1), "win_battles");
    EXPECT_EQ(achievements->getNumStars(1), 1);
    EXPECT_EQ(achievements->getProgress(0), 250);
    // Reads outside the list give an empty name or 0. The two reads here raise one assertion
    // between them.
    EXPECT_STREQ(achievements->getName(-1), "");
    EXPECT_EQ(achievements->getProgress(2), 0);
    EXPECT_EQ(takeAsserts(), Asserts{"index < mNumInfos"});
    // No game-service player is signed in: the object waits for one.
    EXPECT_EQ(achievements->getNumRegs(), 1);
    event::send(EVENT_GAME_CENTER_LOGGED_IN, nullptr);
    EXPECT_EQ(achievements->getNumRegs(), 0);
}

TEST_F(AchievementsTest, PercentAndClaims) {
    StarBase* own = base();
    Achievements* achievements = own->getAchievements();
    // 250 of 200 would be 125 percent; the result is capped.
    EXPECT_EQ(achievements->getCompletePercent(0), 100); // 250 of 200
    EXPECT_EQ(achievements->getCompletePercent(1), 0);   // no second star configured
    EXPECT_FALSE(achievements->canClaimReward(1));
    // The starting experience is read, not assumed, so the check below depends only on what the
    // claim adds.
    const int exp = own->getExp();
    ASSERT_TRUE(achievements->claimReward(0));
    EXPECT_EQ(own->getCrystals(), 110);
    EXPECT_EQ(own->getExp(), exp + 1);
    EXPECT_EQ(achievements->getNumStars(0), 1);
    EXPECT_EQ(achievements->getCompletePercent(0), 50); // 250 of 500
    // The next star needs 500 and progress is still 250. A refused claim raises "canClaim", while
    // asking canClaimReward() first, as above, raises nothing.
    EXPECT_FALSE(achievements->claimReward(0));
    EXPECT_EQ(actions(), "achievement_claim_reward(achievement_key=destroy_hq)");
    EXPECT_EQ(takeAsserts(), Asserts{"canClaim"});

    EXPECT_EQ(Achievements::getInfo_crystals("destroy_hq", 2), 30);
    // A configured target of 0 is a valid value and raises nothing, unlike the star missing from
    // win_battles and the empty name below, which also read as 0 but are reported.
    EXPECT_EQ(Achievements::getInfo_target("destroy_hq", 2), 0);
    EXPECT_EQ(Achievements::getInfo_exp("win_battles", 1), 0);
    EXPECT_EQ(Achievements::getInfo_exp("", 0), 0);
    EXPECT_EQ(takeAsserts(), (Asserts{"attr.isValid()", "name && *name && forStar >= 0"}));
}

// A payout's handler that releases the base ends the claim there: nothing more is paid or sent.
TEST_F(AchievementsTest, AClaimStopsWhereAPayoutsHandlerReleasedTheBase) {
    for (const char* event : {"onCrystalsChange", "onExpChanged"}) {
        SCOPED_TRACE(event);
        // A fresh base for each event, since the previous one was released. It must not be touched
        // after the claim, so the checks go through the profile module.
        StarBase* own = base();
        releaseOn(event);
        // The star was earned, yet the claim reports failure because the base was gone before it
        // finished.
        EXPECT_FALSE(own->getAchievements()->claimReward(0));
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(actions(), "");
        // Replaces the releasing handler, so the first round's event cannot release the base of
        // the second round.
        hookOn(event, [] {});
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// A payout's handler claims the same achievement again: the star is paid and sent once, and the
// next star, not yet earned, is refused.
TEST_F(AchievementsTest, AClaimAskedAgainByAPayoutsHandlerPaysOnce) {
    StarBase* own = base();
    Achievements* achievements = own->getAchievements();
    // Cleared before the inner claim, which keeps the handler from claiming over and over, and
    // checked at the end to prove that the handler ran.
    bool armed = true;
    hookOn("onCrystalsChange", [&] {
        if (std::exchange(armed, false)) {
            // The first star is already counted at this point, so the inner claim is measured
            // against the second one, 250 of 500, and fails. Were the star counted after the
            // payout, it would be paid twice.
            EXPECT_FALSE(achievements->claimReward(0));
        }
    });
    EXPECT_TRUE(achievements->claimReward(0));
    EXPECT_FALSE(armed);
    EXPECT_EQ(own->getCrystals(), 110);
    EXPECT_EQ(achievements->getNumStars(0), 1);
    EXPECT_EQ(actions(), "achievement_claim_reward(achievement_key=destroy_hq)");
    // Empties the list, since the refused inner claim raises an assertion of its own.
    takeAsserts();
}

TEST_F(AchievementsTest, OnlyTheOwnBaseClaims) {
    for (pd::ModeType mode : {pd::MODE_GUEST, pd::MODE_ATTACK}) {
        SCOPED_TRACE(mode);
        StarBase* other = base(mode);
        Achievements* achievements = other->getAchievements();
        ASSERT_EQ(achievements->getNum(), 2);
        // Progress is 250 of 200 here as well, so it is the base's mode alone that refuses the
        // claim.
        EXPECT_FALSE(achievements->canClaimReward(0));
        EXPECT_FALSE(achievements->claimReward(0));
        EXPECT_EQ(achievements->getNumStars(0), 0);
        EXPECT_EQ(actions(), "");
        EXPECT_EQ(takeAsserts(), Asserts{"canClaim"});
    }
}

TEST_F(AchievementsTest, GameServiceIdentifiers) {
    // Each of these keys must have an identifier of 17 characters; a key dropped from the table
    // would come back as null and stop the test here.
    for (const char* key :
         {"destroy_dron_pods", "destroy_hq", "destroy_multirockets", "destroy_walls", "earn_trophies",
          "garbage_remove", "grab_energy", "grab_titan", "league_level", "unit_open", "upgrade_corp_hq",
          "upgrade_hq", "upgrade_titan_storage", "win_battles", "win_defense"}) {
        const char* id = Achievements::getGameCenterId(key);
        ASSERT_NE(id, nullptr) << key;
        EXPECT_EQ(std::strlen(id), 17u) << key;
    }
    // An unknown key quietly gives null, while an empty one gives null and raises an assertion.
    EXPECT_EQ(Achievements::getGameCenterId("not_there"), nullptr);
    EXPECT_EQ(Achievements::getGameCenterId(""), nullptr);
    EXPECT_EQ(takeAsserts(), Asserts{"achiId && *achiId"});
}

} // namespace achievements_test
