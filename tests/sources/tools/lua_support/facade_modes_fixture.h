// Fixture of the facade tests: one small star base built in code in each mode (own, guest, attack,
// developer) or none at all, made the current base, with the facades called from Lua. A table row
// names a call and its answer in each mode; without a base the row's kind says what it raises.
#pragma once

#include "native/common/config.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <string>
#include <vector>

namespace test {

class FacadeModesFixture : public StarBaseFixture {
public:
    enum Mode { own, guest, attack, developer, none, numModes };
    static constexpr const char* kModeNames[numModes] = {"own", "guest", "attack", "developer", "no base"};
    using Asserts = std::vector<std::string>;

    // How a call finds its star base: strict reports "gStarBase != nullptr" without one, tolerant
    // logs a line, free needs none.
    enum class Base { strict, tolerant, free };

    // One call (an expression given to tostring) and its answer in each mode.
    struct Row {
        const char* call;
        Base base;
        const char* answers[numModes]; // own, guest, attack, developer, no base
    };

protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        // Titan and energy cost from 1 crystal for none to 11 for 1000, linear between.
        const plist::Elem steps =
            config::get(gameAPI::resources::kResourceCrystalsConfig).addArray("resource_crystals");
        for (const auto& [count, cost] : {std::pair{0, 1}, {1000, 11}}) {
            const plist::Elem step = steps.addDict(nullptr);
            step.addInt("resource_count", count);
            step.addInt("crystal_cost", cost);
        }
    }
    void TearDown() override {
        gameAPI::profile::setStarBase(nullptr);
        StarBaseFixture::TearDown();
    }

    // The profile every mode starts from: 40 crystals, a headquarters holding 20 titan and
    // 10 energy of 100 each, 5 antimatter of 30. Tests add their records to it.
    virtual ProfileBuilder profile(Mode mode) {
        static constexpr pd::ModeType kWire[] = {pd::MODE_OWN, pd::MODE_GUEST, pd::MODE_ATTACK,
                                                 pd::MODE_DEVELOPER, pd::MODE_OWN};
        ProfileBuilder builder(kWire[mode]);
        builder.playerId("p1").crystals(40).exp(30, 3).storage(
            1, Building::btHeadquarters,
            {.capacity = 100, .titan = 20, .energy = 10, .antimatter = 5, .amCapacity = 30, .level = 3});
        if (mode != own) builder.modeRecords();
        builder.edit().mutable_attack_mode_data()->mutable_player_info()->set_crystals(40);
        return builder;
    }

    // Makes the base of the profile current; none leaves no base, with the action protocol of an
    // own base, so that anything sent without a base would show.
    void enter(Mode mode, const pd::ProfileData& data) {
        gameAPI::profile::setStarBase(nullptr);
        if (mode == none) {
            mBase.reset();
            gameAPI::protocol::reset();
            gameAPI::protocol::init(gameAPI::profile::modeOwn, false, "apply_actions", 1000, 1);
            mRecorder.clear();
        } else {
            make(data);
            gameAPI::profile::setStarBase(mBase.get());
            afterEnter(mode);
        }
        takeAsserts();
        clearCalls();
    }
    void enter(Mode mode) { enter(mode, profile(mode).build()); }
    // What a test adds to each base it enters, beyond its profile.
    virtual void afterEnter(Mode) {}

    // Runs every row in every mode: the answers, what a missing base raises, and that reading
    // sends nothing and calls no script handler.
    void checkRows(const Row* rows, size_t count) {
        for (int mode = 0; mode < numModes; ++mode) {
            enter(Mode(mode));
            for (size_t i = 0; i < count; ++i) {
                const Row& row = rows[i];
                SCOPED_TRACE(std::string(kModeNames[mode]) + ": " + row.call);
                LogCapture log;
                EXPECT_EQ(eval(row.call), row.answers[mode]) << mLastError;
                const Asserts raised = takeAsserts();
                if (mode == none && row.base == Base::strict) {
                    EXPECT_EQ(raised, Asserts{"gStarBase != nullptr"});
                } else if (mode == none && row.base == Base::tolerant) {
                    EXPECT_EQ(raised, Asserts{});
                    EXPECT_TRUE(log.contains("no star base")) << log.text();
                }
            }
            EXPECT_EQ(actions(), "") << kModeNames[mode];
            EXPECT_EQ(calls(), "") << kModeNames[mode];
        }
    }
};

} // namespace test
