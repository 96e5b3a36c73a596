#include "sources/gameapi/logic/authorization/authorization.h"

#include "native/common/account_new.h"
#include "proto/modules.pb.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "tests/sources/gameapi/profile/profile_server_fixture.h"
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"

namespace authorization_test {

using gameAPI::Authorization;
using gameAPI::StarBase;
namespace pd = game_logic::profile_data;
using Asserts = std::vector<std::string>;
using Texts = std::vector<std::string>;

constexpr const char* kApplyPath = "/proto_gs_api/star_base/owner/apply_authorization_special_offer";

// Signed in from the start unless a test clears the flag. login() only counts and leaves loggedIn
// as it is, so a test can tell that a sign-in was asked for without its changing the state.
class FakeProvider : public Authorization::Provider {
public:
    int getType() const override { return Authorization::GAME_CENTER; }
    bool isLoggedIn() const override { return loggedIn; }
    void login() override { ++logins; }
    void logout() override { loggedIn = false; }
    bool loggedIn = true;
    int logins = 0;
};

class AuthorizationTest : public test::ProfileServerFixture {
protected:
    // The own base with heroes open and an offer record of an hour, not yet seen; the handler
    // records its calls in `calls`.
    StarBase* own(bool heroesOpen = true) {
        test::ProfileBuilder builder(pd::MODE_OWN);
        builder.unlock(game_logic::unlocks::HEROES,
                       heroesOpen ? game_logic::unlocks::OPENED : game_logic::unlocks::LOCKED);
        // Only the duration is set, in seconds. The countdown test loads the offer from this
        // record.
        builder.edit().mutable_authorization_special_offer()->set_duration(3600);
        test::fillModulesConfig(install(config::getIndexByName("modules")), 9, 9); // boxes' contents
        // Kept in the fixture because a test that makes its own Authorization loads it from the
        // same profile.
        mProfile = builder.build();
        StarBase* base = loadOwn(mProfile);
        // Handed on as null for the test's ASSERT_NE to stop at, before the handler is attached to
        // a missing base.
        if (!base) return nullptr;
        attachRecordingHandler(base);
        // Comes after the load, so that the request counts of the tests start at zero.
        server().reset();
        return base;
    }
    static Texts pendingActions() {
        Texts out;
        const auto& pending = gameAPI::protocol::getPendingActions();
        for (int i = 0; i < pending.values_size(); ++i)
            out.push_back(test::describeAction(pending.values(i).value()));
        return out;
    }
    // Joined with ';', so a comparison with a single call also shows that no second one came.
    std::string calls() { return eval("table.concat(calls, ';')"); }
    pd::ProfileData mProfile;
    // Applies the offer and waits for the stand-in's answer to reach the model.
    bool applyAndWait(Authorization& offer) {
        if (!offer.applyOffer()) return false;
        // Both halves are needed: the count shows that the request has reached the server, and the
        // empty queue that its answer was dealt with. The count alone would let the test look at
        // the model too early.
        return pumpUntil([&] { return server().requestCount() >= 1 && !GSProtocol::hasPendingRequests(); });
    }
};

TEST_F(AuthorizationTest, WithoutAProviderTheOfferIsOnlySeen) {
    StarBase* base = own();
    ASSERT_NE(base, nullptr);
    Authorization* offer = base->getAuthorization();
    EXPECT_FALSE(offer->isValid());
    EXPECT_EQ(offer->getType(), 3);
    // The remaining time is 1 here, not 0, although the offer counts as expired and used.
    EXPECT_EQ(offer->getOfferRemainTime(), 1);
    EXPECT_TRUE(offer->isOfferExpired());
    EXPECT_TRUE(offer->isOfferUsed());
    EXPECT_FALSE(offer->isOfferAvaliable());
    EXPECT_FALSE(offer->login(true));
    EXPECT_FALSE(offer->applyOffer());
    // Parentheses make this a vector of six equal texts; the calls above must raise exactly that
    // many. Taking them here also empties the list before seeOffer().
    EXPECT_EQ(takeAsserts(), Asserts(6, "isValid()"));
    const size_t before = pendingActions().size();
    offer->seeOffer();
    Texts actions = pendingActions();
    ASSERT_EQ(actions.size(), before + 1);
    EXPECT_EQ(actions.back(), "see_authorization_special_offer");
    EXPECT_EQ(server().requestCount(), 0u);
}

TEST_F(AuthorizationTest, TheOfferCountsDownOnceSeen) {
    StarBase* base = own();
    ASSERT_NE(base, nullptr);
    FakeProvider provider;
    // Made by the test because the base's own Authorization has no provider, as the test above
    // shows.
    Authorization offer(base, &provider);
    offer.load(&mProfile);
    EXPECT_TRUE(offer.isValid());
    EXPECT_EQ(offer.getOfferRemainTime(), 3600);
    EXPECT_FALSE(offer.isOfferExpired());
    EXPECT_TRUE(offer.isOfferAvaliable());
    offer.seeOffer();
    offer.seeOffer(); // the first end time stays; the action is sent again
    EXPECT_EQ(offer.getOfferRemainTime(), 3600);
    Texts actions = pendingActions();
    ASSERT_GE(actions.size(), 2u);
    // The size check above keeps the subtraction from wrapping below zero. Only the last two
    // actions are compared, so earlier ones may stand before them.
    EXPECT_EQ(actions[actions.size() - 2], "see_authorization_special_offer");
    EXPECT_EQ(actions.back(), "see_authorization_special_offer");
    // Answers false although the provider's login() did run once, so the answer does not tell
    // whether a sign-in was asked for.
    EXPECT_FALSE(offer.login(false));
    EXPECT_EQ(provider.logins, 1);
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(AuthorizationTest, AnAppliedOfferReplacesModulesAndArtifacts) {
    StarBase* base = own();
    ASSERT_NE(base, nullptr);
    FakeProvider provider;
    Authorization offer(base, &provider);
    game_logic::modules::PlayerModules modules = records::playerModules();
    *modules.add_artifacts() = records::artifact(21, 1, 2);
    *modules.add_artifacts() = records::artifact(22, 2, 3);
    // The handler holds `modules` by reference and serializes it when the request comes, so the
    // message has to live until applyAndWait() is through.
    server().setHandler(kApplyPath, [&](const test::GameRequest&) {
        return test::GameAnswer::served(modules.SerializeAsString());
    });
    ASSERT_TRUE(applyAndWait(offer));
    ASSERT_EQ(server().requestCount(), 1u);
    const test::GameRequest request = server().lastRequest();
    EXPECT_EQ(request.path, kApplyPath);
    EXPECT_EQ(test::shownValue(request.param("provider")), "3");
    EXPECT_TRUE(request.hasParam("provider_player_id"));
    EXPECT_EQ(request.param("provider_player_id"), "");
    // The two artifacts added to the answer are the whole list afterwards, in the order of the
    // message: index 1 is uid 22.
    EXPECT_EQ(base->getArtifactList()->getArtifactsCount(), 2);
    EXPECT_EQ(base->getArtifactList()->getArtifactByIndex(1)->getUID(), 22);
    EXPECT_EQ(calls(), "onModuleInventoryUpdated true");
    EXPECT_TRUE(offer.isOfferUsed());
    EXPECT_FALSE(offer.applyOffer()); // once only
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(AuthorizationTest, AFailedApplyStillAnswersTheScripts) {
    const struct {
        const char* name;
        test::GameAnswer answer;
        // Texts that must be among the raised asserts; others may be there too, since they are
        // looked up one by one.
        Asserts asserts;
    } cases[] = {
        {"refused", test::GameAnswer::refused(500, "ERROR", "no"), {}},
        {"not modules", test::GameAnswer::served("\x0a\x05"), {"success"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = own();
        ASSERT_NE(base, nullptr);
        FakeProvider provider;
        Authorization offer(base, &provider);
        server().queueAnswer(c.answer);
        ASSERT_TRUE(applyAndWait(offer));
        EXPECT_EQ(calls(), "onModuleInventoryUpdated false");
        // A failed apply uses the offer up as well: once the request has been sent, its outcome
        // does not reopen the offer.
        EXPECT_TRUE(offer.isOfferUsed());
        Asserts raised = takeAsserts();
        for (const std::string& expected : c.asserts)
            EXPECT_NE(std::find(raised.begin(), raised.end(), expected), raised.end()) << expected;
    }
}

TEST_F(AuthorizationTest, ASignInAskedForAppliesTheOfferOnceConnected) {
    const struct {
        const char* name;
        bool heroesOpen;
        // The index given to _setServiceState(). Service 0 with heroes open leads to one request,
        // service 2 to none, and service 1 to none while heroes are locked.
        int service;
        size_t requests;
    } cases[] = {
        {"game service connected", true, 0, 1},
        {"another service", true, 2, 0},
        {"heroes locked", false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = own(c.heroesOpen);
        ASSERT_NE(base, nullptr);
        FakeProvider provider;
        Authorization offer(base, &provider);
        offer.login(true);
        account_new::_setServiceState(c.service, 6); // Connected
        // The result is not checked, because the expectations below decide. With 0 expected
        // requests the first half holds at once, so the wait ends as soon as nothing is pending.
        pumpUntil([&] { return server().requestCount() >= c.requests && !GSProtocol::hasPendingRequests(); });
        EXPECT_EQ(server().requestCount(), c.requests);
        EXPECT_EQ(offer.isOfferUsed(), c.requests > 0);
        // The request was answered or dropped: a second connection applies nothing more.
        account_new::_setServiceState(c.service, 0);
        account_new::_setServiceState(c.service, 6);
        EXPECT_EQ(server().requestCount(), c.requests);
        // The service state is global and outlives the offer, so it goes back to 0 for the next
        // case to begin unconnected.
        account_new::_setServiceState(c.service, 0);
        takeAsserts();
    }
}

TEST_F(AuthorizationTest, NoApplyWithoutASignedInPlayer) {
    StarBase* base = own(false);
    ASSERT_NE(base, nullptr);
    FakeProvider provider;
    provider.loggedIn = false;
    Authorization offer(base, &provider);
    EXPECT_FALSE(offer.isOfferAvaliable()); // heroes are locked
    EXPECT_FALSE(offer.applyOffer());
    // An apply turned down before any request is sent leaves the offer unused, unlike one that the
    // server refuses.
    EXPECT_FALSE(offer.isOfferUsed());
    EXPECT_EQ(server().requestCount(), 0u);
}

} // namespace authorization_test
