// The facade tests' star bases: one of each mode made current (own, guest, attack, developer) or
// none, over the star-base fixture's small configs, and rows of script expressions with the text
// tostring gives of each in every mode.
#pragma once

#include "sources/gameapi/profile/profile.h"
#include "tests/support/star_base_support.h"

#include <array>
#include <functional>
#include <span>
#include <string>

namespace test {

enum HelperMode { hmOwn, hmGuest, hmAttack, hmDeveloper, hmNoBase, numHelperModes };
inline constexpr HelperMode kHelperModes[] = {hmOwn, hmGuest, hmAttack, hmDeveloper, hmNoBase};
inline constexpr const char* kHelperModeNames[numHelperModes] = {"own", "guest", "attack", "developer",
                                                                 "no base"};

// One expression and its text in each mode.
struct HelperRow {
    const char* expression;
    std::array<const char*, numHelperModes> answers;
};
// The same text on every base, another without one.
inline HelperRow onAnyBase(const char* expression, const char* withBase, const char* without) {
    return {expression, {withBase, withBase, withBase, withBase, without}};
}
// The same text in every mode.
inline HelperRow always(const char* expression, const char* answer) {
    return onAnyBase(expression, answer, answer);
}
// One text on the own base, another everywhere else.
inline HelperRow ownOnly(const char* expression, const char* own, const char* other) {
    return {expression, {own, other, other, other, other}};
}

class HelperModesFixture : public StarBaseFixture {
protected:
    using Fill = std::function<void(ProfileBuilder&)>;

    void TearDown() override {
        gameAPI::profile::setStarBase(nullptr);
        StarBaseFixture::TearDown();
    }

    // The current base of the mode from a profile the fill completes; null (and no base) for hmNoBase.
    gameAPI::StarBase* enter(HelperMode mode, const Fill& fill = {}) {
        gameAPI::profile::setStarBase(nullptr);
        mBase.reset();
        if (mode == hmNoBase) return nullptr;
        static constexpr pd::ModeType kWire[] = {pd::MODE_OWN, pd::MODE_GUEST, pd::MODE_ATTACK,
                                                 pd::MODE_DEVELOPER};
        ProfileBuilder builder(kWire[mode]);
        builder.modeRecords(); // the fill may change the guest's and the attacker's records
        if (fill) fill(builder);
        gameAPI::StarBase* base = make(builder.build());
        gameAPI::profile::setStarBase(base);
        return base;
    }

    // The rows that answer otherwise in the mode, one line each.
    std::string checkRows(HelperMode mode, std::span<const HelperRow> rows) {
        std::string faults;
        for (const HelperRow& row : rows) {
            const std::string got = eval(row.expression);
            if (got != row.answers[mode])
                faults += std::string(kHelperModeNames[mode]) + ": " + row.expression + " gave " + got +
                          ", not " + row.answers[mode] + "\n";
        }
        return faults;
    }

    // Every row in every mode; no row raises a fatal assertion. Without a base, when `reported`,
    // the rows raise the missing-base report.
    std::string checkEveryMode(std::span<const HelperRow> rows, const Fill& fill, bool reported) {
        std::string faults;
        for (HelperMode mode : kHelperModes) {
            enter(mode, fill);
            mAsserts->clear();
            faults += checkRows(mode, rows);
            for (const RaisedAssert& raised : mAsserts->raised())
                if (raised.fatal)
                    faults += std::string(kHelperModeNames[mode]) + ": fatal " + raised.expression + "\n";
            if (mode == hmNoBase && reported && !mAsserts->has("gStarBase != nullptr"))
                faults += "no base: no report of the missing base\n";
        }
        return faults;
    }
};

} // namespace test
