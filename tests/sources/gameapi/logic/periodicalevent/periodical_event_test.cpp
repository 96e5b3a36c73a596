// The periodic event per mode and session: dates, texts and prize of the own base, the finish
// time kept for attacks, the auto attacks of the event's own base and the manual attack.
#include "native/resources/localization.h"
#include "proto/periodic_event.pb.h"
#include "sources/gameapi/logic/periodicalevent/periodical_event.h"
#include "tests/support/star_base_support.h"

namespace periodical_event_test {

using gameAPI::Building;
using gameAPI::PeriodicalEvent;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace pe = game_logic::periodic_event;
using Asserts = std::vector<std::string>;

// Builds a base from a profile that may carry a running event or an auto-attack record, and hands
// back the event object the loaded base holds. The session state belongs to the class and not to a
// base, so it is reset on both sides of each test; otherwise a finish time or first-launch flag
// left by one test would reach the next.
class PeriodicalEventTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        PeriodicalEvent::resetSession();
    }
    void TearDown() override {
        PeriodicalEvent::resetSession();
        StarBaseFixture::TearDown();
    }
    // The start is 10 seconds after the preview, and times are narrowed to the 32-bit seconds of
    // the record. The titles come in three placeholder languages that do not match the current
    // one, so a reader has to fall back to the default title.
    static pe::PeriodicEvent event(int64_t preview, int64_t finish) {
        pe::PeriodicEvent e;
        e.set_preview_timestamp(uint32_t(preview));
        e.set_start_timestamp(uint32_t(preview + 10));
        e.set_finish_timestamp(uint32_t(finish));
        e.set_event_hq_level(7);
        e.set_conversion_rate(2.75f);
        e.mutable_default_title()->set_text("Default");
        e.mutable_default_message()->set_text("About");
        for (const char* language : {"xx", "yy", "zz"}) {
            pe::Title* title = e.add_titles();
            title->set_text(std::string("title ") + language);
            title->set_language(language);
        }
        e.set_reward_type(game_logic::rewards::HERO_CLONE);
        e.set_hero_clone_type(game_logic::heroes::HERO_TYPE_HEALER);
        return e;
    }
    // A null event or attack leaves that part out of the profile, and a capacity of 0 builds no
    // storages, so nothing can be paid in. The returned object belongs to the base just made: use
    // it before the next call, which makes another base.
    PeriodicalEvent* base(pd::ModeType mode, bool newSession, const pe::PeriodicEvent* e,
                          const pe::EventAttackInfo* attack = nullptr, int capacity = 0) {
        ProfileBuilder builder(mode);
        if (mode == pd::MODE_ATTACK) builder.modeRecords();
        if (capacity)
            builder.storage(1, Building::btTitanStorage, {capacity})
                .storage(2, Building::btEnergyStorage, {capacity});
        if (e) *builder.edit().mutable_periodic_event() = *e;
        if (attack) *builder.edit().mutable_event_attack_info() = *attack;
        // Set before make, since the base is to see the session flag while it loads.
        StarBase::setFirstAfterStart(newSession);
        make(builder.build());
        return mBase->getPeriodicalEvent();
    }
};

TEST_F(PeriodicalEventTest, TheOwnBaseOfANewSessionShowsARunningEvent) {
    // A finish equal to the current time already counts as over, so the range is open at that end.
    // The row at the preview time has its start still 10 seconds ahead and is not shown either.
    // The first-launch flag follows newSession in all four rows, whether or not the event is
    // shown.
    const struct {
        const char* name;
        int64_t preview, finish;
        bool newSession;
        bool show, firstLaunch;
    } cases[] = {
        {"running, new session", kServerNow - 100, kServerNow + 100, true, true, true},
        {"running, same session", kServerNow - 100, kServerNow + 100, false, false, false},
        {"at the preview time", kServerNow, kServerNow + 100, true, false, true},
        {"at the finish time", kServerNow - 100, kServerNow, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second row leaves the first-launch flag false; the reset makes each row start from
        // the same state, whatever the order of the rows.
        PeriodicalEvent::resetSession();
        const pe::PeriodicEvent e = event(c.preview, c.finish);
        PeriodicalEvent* ev = base(pd::MODE_OWN, c.newSession, &e);
        EXPECT_EQ(ev->isNeedShowEvent(), c.show);
        EXPECT_EQ(PeriodicalEvent::getIsFirstLaunchBySession(), c.firstLaunch);
        EXPECT_EQ(ev->getEventFinishTimetamp(), c.finish);
        EXPECT_EQ(ev->getEventHQLevel(), 7);
        // The record holds 2.75: the rate is cut to a whole number, not rounded to 3.
        EXPECT_EQ(ev->getConversionRate(), 2);
        EXPECT_STREQ(ev->getEventName(), "Default"); // no title in the current language
        EXPECT_STREQ(ev->getEventDesc(), "About");
        EXPECT_EQ(ev->getRewardType(), game_logic::rewards::HERO_CLONE);
        EXPECT_EQ(ev->getHeroCloneType(), gameAPI::Hero::healer);
        // The record sets no artifact type, and 22 is what the getter gives in that case.
        EXPECT_EQ(ev->getArtifactType(), 22);
    }
}

TEST_F(PeriodicalEventTest, AnAttackShowsTheLastOwnFinishTime) {
    const pe::PeriodicEvent e = event(kServerNow - 100, kServerNow + 900);
    // Loading the own base is what stores the finish time. The attack profile below has no event,
    // so the time it reports can come only from the session state, while level and name fall back
    // to 5 and an empty string.
    base(pd::MODE_OWN, false, &e);
    PeriodicalEvent* attack = base(pd::MODE_ATTACK, false, nullptr);
    EXPECT_EQ(attack->getEventFinishTimetamp(), kServerNow + 900);
    EXPECT_EQ(attack->getEventHQLevel(), 5);
    EXPECT_STREQ(attack->getEventName(), "");
    // An own base without the event keeps the remembered time.
    base(pd::MODE_OWN, false, nullptr);
    EXPECT_EQ(base(pd::MODE_ATTACK, false, nullptr)->getEventFinishTimetamp(), kServerNow + 900);
}

TEST_F(PeriodicalEventTest, TheEventBaseKeepsItsAutoAttacks) {
    pe::EventAttackInfo info;
    // The order of the names matters: with two, the first belongs to the attack that has taken
    // place and the second to the one to come.
    info.add_attacker_names("raider");
    info.add_attacker_names("next one");
    info.set_state(pe::EVENT_ATTACK_LOST);
    auto* titan = info.add_resources();
    titan->set_type(game_logic::resources::TITAN);
    titan->set_count(300);
    info.set_next_attack_bonus(10);
    info.set_next_attack_delay(3600);
    // The stored time is 100 seconds past, so loading moves it on by one delay: -100 + 3600 gives
    // 3500 seconds from now, which is in the future and makes the next attack valid.
    info.set_next_attack_timestamp(uint32_t(kServerNow - 100));
    // The capacity of 1005 is chosen for the rounding: 10 % is 100.5, which a plain cut to an
    // integer would turn into 100 and not 101.
    PeriodicalEvent* ev = base(pd::MODE_OWN_EVENT, false, nullptr, &info, 1005);
    EXPECT_TRUE(ev->hasEventAutoAttackInfo());
    EXPECT_TRUE(ev->hasEventAutoNextAttackInfo());
    EXPECT_STREQ(ev->getEventAutoAttackAttackerName(), "raider");
    EXPECT_STREQ(ev->getEventAutoAttackNextAttackerName(), "next one");
    // A lost attack reports its resources as negative amounts, so the 300 titan of the record
    // reads as -300. Index 3 lies outside the resource types and gives 0 with one assert.
    EXPECT_EQ(ev->getEventAutoAttackResource(0), -300);
    EXPECT_EQ(ev->getEventAutoAttackResource(3), 0);
    EXPECT_EQ(takeAsserts(), Asserts{"resourcesType < resources::numResourceTypes"});
    EXPECT_EQ(ev->getEventAutoAttackNextAttackTimastamp(), kServerNow + 3500);
    // The manual attack pays 10 % of 1005, rounded: 101 of titan and of energy.
    ev->doManualAutoAttack();
    EXPECT_EQ(mBase->getResource(gameAPI::resources::rtTitan), 101);
    EXPECT_EQ(mBase->getResource(gameAPI::resources::rtEnergy), 101);
    // Another delay is added to the time already moved on: 3500 + 3600 = 7100.
    EXPECT_EQ(ev->getEventAutoAttackNextAttackTimastamp(), kServerNow + 7100);
    EXPECT_EQ(actions(), "do_autoattack");
    // Clearing drops only the finished attack and its attacker's name; the next attack stays
    // planned.
    ev->clearEventAutoAttackInfo();
    EXPECT_FALSE(ev->hasEventAutoAttackInfo());
    EXPECT_TRUE(ev->hasEventAutoNextAttackInfo());
    EXPECT_STREQ(ev->getEventAutoAttackAttackerName(), "");
    ev->onShowFinishWindow();
    // The recorder keeps earlier actions, so the manual attack is still listed in front of the new
    // one.
    EXPECT_EQ(actions(), "do_autoattack;show_finish_window_see");
}

// A payout's handler releases the base: the attack, queued before the payouts, reaches the server
// and nothing more is paid.
TEST_F(PeriodicalEventTest, TheManualAttackStopsWhereAPayoutsHandlerReleasedTheBase) {
    pe::EventAttackInfo info;
    info.add_attacker_names("raider");
    info.set_next_attack_bonus(10);
    info.set_next_attack_delay(3600);
    info.set_next_attack_timestamp(uint32_t(kServerNow - 100));
    PeriodicalEvent* ev = base(pd::MODE_OWN_EVENT, false, nullptr, &info, 1005);
    // Checked first because a manual attack without a valid next attack does nothing, and the rest
    // of the test would then say nothing about the release.
    ASSERT_TRUE(ev->hasEventAutoNextAttackInfo());
    releaseOn("onChangeResourcesCount");
    // Drops the callbacks recorded so far, so that the list below holds only what the manual
    // attack causes.
    clearCalls();
    ev->doManualAutoAttack();
    // The event object goes with its base, so from here on the test reads only the recorders and
    // the profile. One resource callback instead of two shows that the second payout was never
    // started.
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    EXPECT_EQ(calls(), "onChangeResourcesCount");
    EXPECT_EQ(actions(), "do_autoattack");
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(PeriodicalEventTest, WithoutANextAttackTheManualAttackDoesNothing) {
    // With a delay of 0 the time is left at +50, and the attack is not valid although that lies in
    // the future. In the second row one delay is added, -500 + 60 = -440; the result is still
    // past, and no further delays are added to catch up.
    const struct {
        const char* name;
        uint32_t bonus, delay;
        int64_t timestamp;
        int64_t stored;
        Asserts asserts;
    } cases[] = {
        {"no delay", 10, 0, kServerNow + 50, kServerNow + 50, {"nextAttackDelay > 0"}},
        {"already past", 10, 60, kServerNow - 500, kServerNow - 440, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pe::EventAttackInfo info;
        info.add_attacker_names("solo");
        info.set_next_attack_bonus(c.bonus);
        info.set_next_attack_delay(c.delay);
        info.set_next_attack_timestamp(uint32_t(c.timestamp));
        PeriodicalEvent* ev = base(pd::MODE_OWN_EVENT, false, nullptr, &info, 1000);
        EXPECT_EQ(takeAsserts(), c.asserts);
        EXPECT_FALSE(ev->hasEventAutoAttackInfo());
        EXPECT_FALSE(ev->hasEventAutoNextAttackInfo());
        // A single name is that of the next attacker, and it stays readable even when the next
        // attack itself is not valid.
        EXPECT_STREQ(ev->getEventAutoAttackNextAttackerName(), "solo");
        EXPECT_EQ(ev->getEventAutoAttackNextAttackTimastamp(), c.stored);
        ev->doManualAutoAttack();
        EXPECT_EQ(mBase->getResource(gameAPI::resources::rtTitan), 0);
        EXPECT_EQ(actions(), "");
    }
}

} // namespace periodical_event_test
