#include "proto/periodic_event.pb.h"
#include "sources/gameapi/protocol/rules/periodic_event_rules.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace periodic_event_test {

using namespace game_logic::periodic_event;
using namespace gameAPI;
using wire::Bytes;

namespace {

constexpr int32_t kEnglish = 0;
constexpr int32_t kRussian = 1;
constexpr int32_t kGerman = 2;

PeriodicEvent fullEvent() {
    PeriodicEvent m;
    m.set_preview_timestamp(1);
    m.set_start_timestamp(2);
    m.set_finish_timestamp(3);
    m.set_need_sign_about_event(true);
    m.set_flag_5(false);
    m.set_event_hq_level(4);
    m.mutable_default_title()->set_text("T");
    m.mutable_default_message()->set_text("M");
    m.add_titles()->set_text("t");
    m.add_messages()->set_text("m");
    m.set_need_show_event_finished(true);
    m.set_conversion_rate(1.5f);
    m.set_artifact_type(game_logic::modules::ArtifactType(2));
    m.set_hero_clone_type(game_logic::heroes::HeroType(3));
    m.set_reward_type(game_logic::rewards::RewardItemType(12));
    ModuleRewardInfo* module = m.mutable_module_info();
    module->set_module_type(game_logic::modules::ModuleType(35));
    module->set_tier(game_logic::modules::TierType(3));
    module->set_level(5);
    m.set_artifact_level(6);
    return m;
}

EventAttackInfo attackInfo() {
    EventAttackInfo m;
    m.add_attacker_names("first");
    m.set_state(EVENT_ATTACK_LOST);
    game_logic::resources::Resource* r = m.add_resources();
    r->set_type(game_logic::resources::ENERGY);
    r->set_count(40);
    m.set_next_attack_bonus(10);
    m.set_next_attack_delay(3600);
    m.set_next_attack_timestamp(1000);
    return m;
}

} // namespace

TEST(PeriodicEvent, RequiredFields) {
    const PeriodicEvent e = fullEvent();
    typedef PeriodicEvent E;
    const wire::RequiredField fields[] = {
        wire::required<E>("default_title.text", e, [](E* m) { m->mutable_default_title()->clear_text(); }),
        wire::required<E>("default_message.text", e,
                          [](E* m) { m->mutable_default_message()->clear_text(); }),
        wire::required<E>("titles.0.text", e, [](E* m) { m->mutable_titles(0)->clear_text(); }),
        wire::required<E>("messages.0.text", e, [](E* m) { m->mutable_messages(0)->clear_text(); }),
        wire::required<E>("module_info.module_type", e,
                          [](E* m) { m->mutable_module_info()->clear_module_type(); }),
        wire::required<E>("module_info.tier", e, [](E* m) { m->mutable_module_info()->clear_tier(); }),
        wire::required<E>("module_info.level", e, [](E* m) { m->mutable_module_info()->clear_level(); }),
        wire::required<EventAttackInfo>("resources.0.type", attackInfo(),
                                        [](EventAttackInfo* m) { m->mutable_resources(0)->clear_type(); }),
    };
    wire::expectRequired(fields);
}

TEST(PeriodicEvent, EmptyRecordsAndDefaults) {
    PeriodicEvent e;
    ASSERT_TRUE(wire::parses<PeriodicEvent>({}, &e));
    EXPECT_EQ(e.reward_type(), 10);
    EXPECT_EQ(e.artifact_type(), 1);
    EXPECT_EQ(e.hero_clone_type(), 1);
    const ModuleRewardInfo module;
    EXPECT_EQ(module.module_type(), 1);
    EXPECT_EQ(module.tier(), 1);
    EXPECT_FALSE(module.IsInitialized());
}

TEST(PeriodicEvent, EncodesInFieldOrder) {
    const Bytes expected = {0x08, 0x01, 0x10, 0x02, 0x18, 0x03, 0x20, 0x01, 0x28, 0x00, 0x30, 0x04,
                            0x3A, 0x03, 0x0A, 0x01, 'T',  0x42, 0x03, 0x0A, 0x01, 'M',  0x4A, 0x03,
                            0x0A, 0x01, 't',  0x52, 0x03, 0x0A, 0x01, 'm',  0x58, 0x01, 0x65, 0x00,
                            0x00, 0xC0, 0x3F, 0x68, 0x02, 0x70, 0x03, 0x78, 0x0C, 0x82, 0x01, 0x06,
                            0x08, 0x23, 0x10, 0x03, 0x18, 0x05, 0x88, 0x01, 0x06};
    EXPECT_EQ(wire::hex(fullEvent().SerializeAsString()), wire::hex(expected));
}

TEST(PeriodicEvent, InvalidEnumValuesAreKeptAsUnknownFields) {
    const Bytes module36 = wire::cat({wire::vfield(1, 36), wire::vfield(2, 1), wire::vfield(3, 1)});
    PeriodicEvent e;
    const Bytes in = wire::lfield(16, module36);
    EXPECT_FALSE(wire::parses<PeriodicEvent>(in));
    wire::roundTrip<PeriodicEvent>(in, &e);
    EXPECT_FALSE(e.module_info().has_module_type());
    struct Case {
        uint32_t field;
        int64_t value;
    };
    const Case cases[] = {{13, 0}, {13, 23}, {14, 4}, {15, 13}, {15, -1}};
    for (const Case& c : cases) {
        PeriodicEvent parsed;
        const Bytes bad = wire::cat({wire::vfield(c.field, c.value), wire::vfield(1, 7)});
        ASSERT_TRUE(wire::parses<PeriodicEvent>(bad, &parsed)) << c.field;
        EXPECT_EQ(wire::hex(parsed.SerializeAsString()),
                  wire::hex(wire::cat({wire::vfield(1, 7), wire::vfield(c.field, c.value)})))
            << c.field;
    }
    EventAttackInfo info;
    ASSERT_TRUE(wire::parses<EventAttackInfo>(wire::vfield(2, 3), &info));
    EXPECT_FALSE(info.has_state());
    EXPECT_EQ(autoAttackResourceAmount(info, 40), 0);
}

TEST(PeriodicEvent, TextsInTheClientsLanguage) {
    PeriodicEvent e;
    e.mutable_default_title()->set_text(std::string("Default\0hidden", 14));
    auto addTitle = [&](const char* language, const char* text) {
        Title* t = e.add_titles();
        t->set_text(text);
        t->set_language(language);
    };
    addTitle("russian", "Русский");
    addTitle("english", "English");
    addTitle("english", "Later English");
    addTitle("German", "capital");
    addTitle("de", "short code");
    struct Case {
        int32_t language;
        const char* title;
    };
    const Case cases[] = {{kEnglish, "English"}, {kRussian, "Русский"}, {kGerman, "Default"}};
    for (const Case& c : cases)
        EXPECT_EQ(eventTitle(e, c.language), c.title) << c.language;
    EXPECT_EQ(eventMessage(e, kEnglish), "");
}

TEST(PeriodicEvent, ShownStrictlyBetweenPreviewAndFinish) {
    PeriodicEvent e;
    e.set_preview_timestamp(100);
    e.set_finish_timestamp(200);
    struct Case {
        int64_t now;
        bool shown;
    };
    const Case cases[] = {{100, false}, {101, true}, {199, true}, {200, false}, {-1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(isEventShown(e, c.now), c.shown) << c.now;
}

TEST(PeriodicEvent, ConversionRateIsCheckedBeforeTruncation) {
    struct Case {
        float rate;
        int32_t value;
    };
    const Case cases[] = {
        {2.9f, 2},
        {-2.9f, -2},
        {0.0f, 0},
        {2147483520.0f, 2147483520},
        {2147483648.0f, 0},
        {-2147483648.0f, 0},
        {std::numeric_limits<float>::infinity(), 0},
        {-std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e30f, 0},
    };
    test::LogCapture log;
    for (const Case& c : cases)
        EXPECT_EQ(eventConversionRate(c.rate), c.value) << c.rate;
    EXPECT_TRUE(log.contains("out of range"));
}

TEST(PeriodicEvent, NextAutoAttack) {
    struct Case {
        uint32_t bonus, delay, timestamp;
        bool has;
        int64_t at;
    };
    const Case cases[] = {
        {10, 3600, 1000, true, 4600},
        {0, 3600, 1000, false, 0},
        {10, 0, 1000, false, 0},
        {10, 3600, 0, false, 0},
        {1, 4294967295u, 4294967295u, true, 8589934590ll},
    };
    for (const Case& c : cases) {
        EventAttackInfo info;
        info.set_next_attack_bonus(c.bonus);
        info.set_next_attack_delay(c.delay);
        info.set_next_attack_timestamp(c.timestamp);
        int64_t at = 0;
        EXPECT_EQ(nextAutoAttackTime(info, &at), c.has) << c.timestamp;
        EXPECT_EQ(at, c.at) << c.timestamp;
    }
    const EventAttackInfo info = attackInfo();
    EXPECT_TRUE(hasNextAutoAttackInfo(info, 4599));
    EXPECT_FALSE(hasNextAutoAttackInfo(info, 4600));
}

TEST(PeriodicEvent, BonusSignAndNames) {
    struct Case {
        uint32_t amount, percent;
        uint64_t bonus;
    };
    const Case cases[] = {{1000, 10, 100},
                          {15, 10, 2},
                          {14, 10, 1},
                          {0, 50, 0},
                          {4294967295u, 4294967295u, 184467440651196170ull}};
    for (const Case& c : cases)
        EXPECT_EQ(autoAttackBonus(c.amount, c.percent), c.bonus) << c.amount << " " << c.percent;

    EventAttackInfo info = attackInfo();
    EXPECT_EQ(autoAttackResourceAmount(info, 40), -40);
    info.set_state(EVENT_ATTACK_GAINED);
    EXPECT_EQ(autoAttackResourceAmount(info, 4294967295u), 4294967295ll);
    EXPECT_EQ(autoAttackAttackerName(info, false), "first");
    EXPECT_EQ(autoAttackAttackerName(info, true), "first");
    info.add_attacker_names("second");
    EXPECT_EQ(autoAttackAttackerName(info, true), "second");
    EXPECT_EQ(autoAttackAttackerName(EventAttackInfo(), true), "");
}

} // namespace periodic_event_test
