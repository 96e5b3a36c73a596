#include "sources/gameplay/game_shell.h"

#include "native/common/config.h"
#include "native/core/plist/element.h"
#include "sources/gameapi/logic/offerforadvisor/offer_for_advisor.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/support/log_capture.h"
#include "tests/support/lua_script_file.h"
#include "tests/support/plist_bytes.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <cstring>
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

// The record replaced in place gives the bytes that removing it and adding it again gave, for a
// profile of 100,000 members with the record first: the members keep their name order, so the
// server sees the same document. Before, only the removal's shift or tree could get there.
TEST_F(GameShellTest, TheRecordReplacedInPlaceIsTheDocumentRemovingAndAddingGave) {
    current(pd::MODE_OWN);
    setMine(300);
    const std::string bytes = test::profileBytes(
        100000, [](plist::Elem doc) { doc.addDict("offer_for_advisor").addDict("oatMine"); });
    plist::Element* removedAndAdded = plist::load(bytes.data(), uint32_t(bytes.size()));
    plist::Element* inPlace =
        plist::load(bytes.data(), uint32_t(bytes.size()), plist::Kept::profileDocuments);
    ASSERT_NE(removedAndAdded, nullptr);
    ASSERT_NE(inPlace, nullptr);
    plist::Elem(removedAndAdded).removeElement("offer_for_advisor");
    ASSERT_TRUE(gameAPI::getOfferForAdvisor()->saveCountdowns(
        plist::Elem(removedAndAdded).addDict("offer_for_advisor")));
    EXPECT_TRUE(game::saveOfferForAdvisor(plist::Elem(inPlace)));
    EXPECT_EQ(plist::Elem(inPlace).getElementByPath("offer_for_advisor.oatMine.countdown").getInt(0), 300);
    EXPECT_STREQ(plist::Elem(inPlace).getElementAt(0).getName(), "offer_for_advisor");
    const auto saved = [](const plist::Element* root) {
        uint32_t size = 0;
        void* out = plist::save(root, true, &size);
        std::string text(static_cast<const char*>(out), out ? size : 0);
        kiv_free(out);
        return text;
    };
    const std::string expected = saved(removedAndAdded);
    EXPECT_GT(expected.size(), bytes.size());
    EXPECT_TRUE(saved(inPlace) == expected);
    plist::Element::release(removedAndAdded);
    plist::Element::release(inPlace);
}

// With the profile documents' share full but for some bytes, from none up to what the new record
// takes, the save gives the new record whole, or leaves the old one with its counters and says one
// line. Before, the old record went first, and a new one refused midway was lost with it.
TEST_F(GameShellTest, ARecordThatCannotBeMadeLeavesTheOldOneWithOneLine) {
    current(pd::MODE_OWN);
    const plist::Kept kind = plist::Kept::profileDocuments;
    bool refused = false, taken = false;
    for (uint64_t leave = 0; leave <= 4096 && !taken; leave += 16) {
        SCOPED_TRACE("room for " + std::to_string(leave) + " bytes");
        plist::Element* root = plist::createKept(plist::tDict, kind);
        ASSERT_NE(root, nullptr);
        plist::Elem server(root);
        server.addBool("a", true);
        server.addDict("offer_for_advisor").addDict("oatMine").addInt("countdown", 200);
        server.addBool("z", true);
        setMine(300);
        const uint64_t rest = ledger::shareOf(kind) - ledger::charged(kind);
        ASSERT_TRUE(ledger::take(kind, rest - leave));
        bool saved = false;
        size_t lines = 0;
        {
            const test::LogCapture log;
            saved = game::saveOfferForAdvisor(server);
            lines = log.countOf("\n");
        }
        ledger::giveBack(kind, rest - leave);
        const plist::Elem record = server.getElement("offer_for_advisor");
        if (saved) {
            taken = true;
            EXPECT_EQ(lines, 0u);
            EXPECT_EQ(record.getNumElems(), 4u);
            EXPECT_EQ(record.getElementByPath("oatMine.countdown").getInt(0), 300);
        } else {
            refused = true;
            EXPECT_EQ(lines, 1u);
            EXPECT_EQ(record.getNumElems(), 1u);
            EXPECT_EQ(record.getElementByPath("oatMine.countdown").getInt(0), 200);
        }
        EXPECT_EQ(server.getNumElems(), 3u);
        server.destroy();
        takeAsserts();
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(taken);
}

} // namespace game_shell_test
