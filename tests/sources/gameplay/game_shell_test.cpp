#include "sources/gameplay/game_shell.h"

#include "native/common/config.h"
#include "native/core/plist/element.h"
#include "sources/gameapi/logic/offerforadvisor/offer_for_advisor.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/support/lua_script_file.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <string>

namespace game_shell_test {

using gameAPI::OfferForAdvisor;
namespace pd = game_logic::profile_data;

// A dict document that releases itself.
struct Document {
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    ~Document() { plist::Element::release(root); }
    plist::Elem elem() const { return plist::Elem(root); }
    // Adds an "offer_for_advisor" record with the countdown of the mine kind.
    Document& mine(int countdown) {
        elem().addDict("offer_for_advisor").addDict("oatMine").addInt("countdown", countdown);
        return *this;
    }
    int count(const char* name) const {
        int n = 0;
        for (uint32_t i = 0; i < elem().getNumElems(); ++i) {
            const char* member = elem().getElementAt(i).getName();
            n += member && std::string(member) == name;
        }
        return n;
    }
};

constexpr pd::ModeType kNoBase = pd::ModeType(pd::ModeType_MAX + 1);

class GameShellTest : public test::StarBaseFixture {
protected:
    void TearDown() override {
        gameAPI::profile::setStarBase(nullptr);
        StarBaseFixture::TearDown();
    }
    // The current base in the mode; none for kNoBase.
    void current(pd::ModeType mode) {
        if (mode == kNoBase) {
            gameAPI::profile::setStarBase(nullptr);
            return;
        }
        gameAPI::profile::setStarBase(make(test::ProfileBuilder(mode).modeRecords().build()));
    }
    // Sets the mine countdown of the program's offer, the other kinds 0.
    static void setMine(int countdown) {
        Document record;
        record.elem().addDict("oatMine").addInt("countdown", countdown);
        gameAPI::getOfferForAdvisor()->loadCountdowns(record.elem());
    }
    static int64_t mine() {
        return gameAPI::getOfferForAdvisor()->getCountdown(OfferForAdvisor::oatMine)->mCountdown;
    }
};

TEST_F(GameShellTest, CountdownsMoveWithTheProfileInOwnAndAttackModeOnly) {
    const struct {
        const char* name;
        pd::ModeType mode;
        bool acts;
    } cases[] = {
        {"own", pd::MODE_OWN, true},      {"attack", pd::MODE_ATTACK, true},
        {"guest", pd::MODE_GUEST, false}, {"replay", pd::MODE_REPLAY, false},
        {"no base", kNoBase, false},
    };
    for (const auto& c : cases) {
        current(c.mode);
        setMine(5);
        Document local, server;
        local.mine(100);
        server.mine(200);
        EXPECT_EQ(game::loadOfferForAdvisor(local.elem(), server.elem()), c.acts) << c.name;
        EXPECT_EQ(mine(), c.acts ? 200 : 5) << c.name; // the server's record wins

        setMine(300);
        EXPECT_EQ(game::saveOfferForAdvisor(server.elem()), c.acts) << c.name;
        // One record, now the offer's; the local document is not written.
        EXPECT_EQ(server.count("offer_for_advisor"), 1) << c.name;
        EXPECT_EQ(server.elem()
                      .getElement("offer_for_advisor")
                      .getElement("oatMine")
                      .getElement("countdown")
                      .getInt(0),
                  c.acts ? 300 : 200)
            << c.name;
        EXPECT_EQ(local.elem()
                      .getElement("offer_for_advisor")
                      .getElement("oatMine")
                      .getElement("countdown")
                      .getInt(0),
                  100)
            << c.name;
        takeAsserts();
    }
}

TEST_F(GameShellTest, EitherDocumentMayLackTheRecord) {
    current(pd::MODE_OWN);
    const struct {
        const char* name;
        int local, server; // 0: no record
        bool loaded;
        int64_t mine;
    } cases[] = {
        {"both", 100, 200, true, 200},
        {"local only", 100, 0, true, 100},
        {"server only", 0, 200, true, 200},
        {"neither: unchanged", 0, 0, false, 5},
    };
    for (const auto& c : cases) {
        setMine(5);
        Document local, server;
        if (c.local) local.mine(c.local);
        if (c.server) server.mine(c.server);
        EXPECT_EQ(game::loadOfferForAdvisor(local.elem(), server.elem()), c.loaded) << c.name;
        EXPECT_EQ(mine(), c.mine) << c.name;
    }
    // A fresh server document gets the record; no document, nothing.
    Document fresh;
    EXPECT_TRUE(game::saveOfferForAdvisor(fresh.elem()));
    EXPECT_EQ(fresh.count("offer_for_advisor"), 1);
    EXPECT_EQ(fresh.elem().getElement("offer_for_advisor").getNumElems(), 4u);
    EXPECT_FALSE(game::saveOfferForAdvisor(plist::Elem()));
}

TEST_F(GameShellTest, ScriptsGetTheProgramsOffer) {
    plist::Elem config = install(config::getIndexByName("offer_for_advisor"));
    config.addInt("is_enabled", 1);
    config.addInt("offer_mine_percent", 40);
    config.addInt("onscreen_time", 15);
    game::initOfferForAdvisor();
    current(pd::MODE_OWN);
    Document server;
    server.mine(int(kServerNow + 60));
    ASSERT_TRUE(game::loadOfferForAdvisor(plist::Elem(), server.elem()));
    const std::string script = test::luaScriptFile("tests/sources/gameplay/lua/game_shell.lua");
    ASSERT_FALSE(script.empty());
    EXPECT_TRUE(run(script)) << mLastError;
    EXPECT_EQ(gameAPI::getOfferForAdvisor()->getNeedShow(), OfferForAdvisor::oatResouces);
    gameAPI::getOfferForAdvisor()->setNeedShow(OfferForAdvisor::numOfferForAdvisorTypes);
}

} // namespace game_shell_test
