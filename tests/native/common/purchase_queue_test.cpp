// The purchase queue with the fake store and the loopback game server: validation, retries with
// back-off, consuming, restores and the refusals of a start.
#include "tests/native/common/purchase_harness.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace purchase_test {
namespace purchase_queue_test {
namespace {

using purchase::PurchaseFinishInfo;
using purchase::PurchaseResult;
using purchase::PurchaseState;

constexpr const char* kValidatePath = "/proto_gs_api/purchases/validate";

std::string transactionPayload(const char* id) {
    content_test::Doc doc;
    doc.elem().addString("transaction_id", id);
    return doc.bytes();
}

class PurchaseQueueTest : public PurchaseFixture {
protected:
    void SetUp() override {
        PurchaseFixture::SetUp();
        startServer();
        startService();
        setItems({{.name = "coins", .win32Product = "p.coins", .consumable = true},
                  {.name = "gems", .win32Product = "p.gems", .consumable = true},
                  {.name = "shield", .win32Product = "p.shield"},
                  {.name = "sword", .win32Product = "p.sword"},
                  {.name = "vip", .win32Product = "p.vip", .subscription = true},
                  {.name = "vip2", .win32Product = "p.vip2", .subscription = true}});
    }
    // Starts a purchase of the item and lets the store report it paid.
    void buy(const char* item, const char* product, const std::string& receipt = "receipt") {
        ASSERT_TRUE(purchase::start(item));
        store.answer({{PurchaseResult::rPurchased, product, item, receipt}});
    }
    bool waitFinished(size_t count, float dt = 0.016f) {
        return pumpUntil([&] { return finishedCount() >= count; }, dt);
    }
    size_t validations() const {
        size_t n = 0;
        for (const test::GameRequest& r : server->requests())
            if (r.path == kValidatePath) ++n;
        return n;
    }
};

TEST_F(PurchaseQueueTest, ConsumableIsValidatedConsumedThenAnnounced) {
    test::LogCapture log;
    buy("gems", "p.gems", "RECEIPT-SECRET-42");
    ASSERT_EQ(store.callsOf("purchase").size(), 1u);
    EXPECT_EQ(store.callsOf("purchase")[0].productId, "p.gems");
    EXPECT_EQ(store.callsOf("purchase")[0].item, "gems");
    EXPECT_TRUE(store.callsOf("purchase")[0].consumable);
    EXPECT_TRUE(purchase::isPurchaseInProgress());
    EXPECT_TRUE(purchase::isActivityIndicatorShown());

    ASSERT_TRUE(waitFinished(1));
    const test::GameRequest request = server->lastRequest();
    EXPECT_EQ(request.path, kValidatePath);
    EXPECT_EQ(request.param("bundle_id"), "com.example.game");
    EXPECT_EQ(request.param("product_id"), "p.gems");
    EXPECT_EQ(request.param("receipt_data"), "RECEIPT-SECRET-42");
    EXPECT_FALSE(request.hasParam("collect_forgotten"));
    ASSERT_EQ(store.callsOf("consume").size(), 1u);
    EXPECT_EQ(store.callsOf("consume")[0].productId, "p.gems");

    const PurchaseEvent e = recorder.of(EVENT_PURCHASE_FINISHED)[0];
    EXPECT_EQ(e.result, PurchaseFinishInfo::rPurchased);
    EXPECT_EQ(e.item, "gems");
    EXPECT_EQ(e.transactionId, "");
    EXPECT_EQ(purchase::getQueueSize(), 0u);
    EXPECT_FALSE(purchase::isBusy());
    EXPECT_EQ(store.indicator, (std::vector<bool>{true, false}));
    EXPECT_FALSE(log.contains("RECEIPT-SECRET-42"));
}

struct AnswerCase {
    const char* name;
    const char* item;
    const char* product;
    test::GameAnswer answer;
    int result;
    bool consumed;
    bool purchased; // the product's flag afterwards, for non-consumables
    const char* transactionId;
};

TEST_F(PurchaseQueueTest, DisabledIndicatorStaysHidden) {
    purchase::setActivityIndicatorEnabled(false);
    buy("sword", "p.sword");
    ASSERT_TRUE(waitFinished(1));
    EXPECT_TRUE(store.indicator.empty());
    EXPECT_FALSE(purchase::isActivityIndicatorShown());
}

TEST_F(PurchaseQueueTest, ServerAnswersDecideTheOutcome) {
    const AnswerCase cases[] = {
        {"served with id", "sword", "p.sword", test::GameAnswer::served(transactionPayload("T-1")), 1, false,
         true, "T-1"},
        {"refused other", "sword", "p.sword", test::GameAnswer::refused(500123, "NOPE", "no"), 0, false,
         false, ""},
        {"accepted 282202", "sword", "p.sword", test::GameAnswer::refused(282202, "DUP", "x"), 1, false, true,
         ""},
        {"accepted 282208", "shield", "p.shield", test::GameAnswer::refused(282208, "X", "x"), 1, false, true,
         ""},
        {"consumed earlier", "gems", "p.gems", test::GameAnswer::refused(282500, "USED", "x"), 3, true, false,
         ""},
        {"consumable refused", "gems", "p.gems", test::GameAnswer::refused(1, "BAD", "x"), 0, false, false,
         ""},
    };
    size_t finished = 0;
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        server->setDefaultAnswer(c.answer);
        const size_t consumes = store.callsOf("consume").size();
        buy(c.item, c.product);
        ASSERT_TRUE(waitFinished(++finished));
        const PurchaseEvent e = recorder.of(EVENT_PURCHASE_FINISHED).back();
        EXPECT_EQ(e.result, c.result);
        EXPECT_EQ(e.item, c.item);
        EXPECT_EQ(e.transactionId, c.transactionId);
        EXPECT_EQ(store.callsOf("consume").size() - consumes, c.consumed ? 1u : 0u);
        if (!purchase::getItemProductInfo(c.item)->isConsumable) {
            EXPECT_EQ(purchase::isItemPurchased(c.item), c.purchased);
        }
    }
}

TEST_F(PurchaseQueueTest, UnavailableValidationIsRetriedWithBackOffAndNeverGrantedUntilAccepted) {
    int answers = 0;
    server->setHandler(kValidatePath, [&](const test::GameRequest&) {
        return ++answers <= 3 ? test::GameAnswer::refused(purchase::kCodeUnavailable, "UNAVAILABLE", "later")
                              : test::GameAnswer::served();
    });
    buy("gems", "p.gems");
    ASSERT_TRUE(pumpUntil([&] {
        const PurchaseState* ps = purchase::getQueueEntry(0);
        return ps && ps->status == PurchaseState::sNeedValidate && ps->retryDelay > 0.0f;
    }));
    EXPECT_EQ(validations(), 1u);
    EXPECT_NEAR(purchase::getQueueEntry(0)->retryDelay, purchase::kFirstRetryDelay, 0.1f);
    // Within the first delay nothing is asked again, nothing consumed, nothing announced.
    for (int i = 0; i < 30; ++i)
        frame(0.05f);
    EXPECT_EQ(validations(), 1u);
    EXPECT_TRUE(store.callsOf("consume").empty());
    EXPECT_EQ(finishedCount(), 0u);
    EXPECT_TRUE(purchase::isBusy());

    // The third "unavailable" is not taken as acceptance: a fourth request follows.
    ASSERT_TRUE(pumpUntil(
        [&] { return validations() == 3u && purchase::getQueueEntry(0)->retryDelay > 0.0f; }, 0.5f));
    EXPECT_NEAR(purchase::getQueueEntry(0)->retryDelay, 4 * purchase::kFirstRetryDelay,
                0.6f); // doubled twice
    EXPECT_EQ(finishedCount(), 0u);
    EXPECT_TRUE(store.callsOf("consume").empty());
    ASSERT_TRUE(waitFinished(1, 0.5f));
    EXPECT_EQ(validations(), 4u);
    EXPECT_EQ(store.callsOf("consume").size(), 1u);
    EXPECT_EQ(recorder.of(EVENT_PURCHASE_FINISHED)[0].result, PurchaseFinishInfo::rPurchased);
}

TEST_F(PurchaseQueueTest, EndlessUnavailabilityFailsTheEntryUnconsumed) {
    server->setHandler(kValidatePath, [](const test::GameRequest&) {
        return test::GameAnswer::refused(purchase::kCodeUnavailable, "UNAVAILABLE", "later");
    });
    buy("gems", "p.gems");
    ASSERT_TRUE(waitFinished(1, 5.0f));
    EXPECT_EQ(validations(), size_t(purchase::kMaxValidationTries));
    EXPECT_EQ(recorder.of(EVENT_PURCHASE_FINISHED)[0].result, PurchaseFinishInfo::rFailed);
    EXPECT_TRUE(store.callsOf("consume").empty());
    EXPECT_EQ(purchase::getQueueSize(), 0u);
}

TEST_F(PurchaseQueueTest, StoreFailureIsAnnouncedAsFailed) {
    ASSERT_TRUE(purchase::start("sword"));
    store.answer({{PurchaseResult::rFailed, "p.sword", "sword", ""}});
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ(recorder.of(EVENT_PURCHASE_FINISHED)[0].result, PurchaseFinishInfo::rFailed);
    EXPECT_EQ(validations(), 0u);
}

TEST_F(PurchaseQueueTest, EntryInValidationIsNotTakenOverByAnotherResult) {
    server->setDefaultAnswer(test::GameAnswer::served().after(300));
    buy("sword", "p.sword", "first");
    ASSERT_TRUE(pumpUntil([] {
        const PurchaseState* ps = purchase::getQueueEntry(0);
        return ps && ps->status == PurchaseState::sValidating;
    }));
    // The store reports the item again (another transaction) and a stray consume.
    store.answer({{PurchaseResult::rPurchased, "p.sword", "", "second"},
                  {PurchaseResult::rConsumed, "p.sword", "sword", ""}});
    store.pump();
    ASSERT_EQ(purchase::getQueueSize(), 2u);
    EXPECT_EQ(purchase::getQueueEntry(0)->status, PurchaseState::sValidating);
    EXPECT_EQ(purchase::getQueueEntry(1)->status, PurchaseState::sNeedValidate);

    ASSERT_TRUE(waitFinished(2));
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].param("receipt_data"), "first");
    EXPECT_EQ(requests[1].param("receipt_data"), "second");
    for (const PurchaseEvent& e : recorder.of(EVENT_PURCHASE_FINISHED))
        EXPECT_EQ(e.result, PurchaseFinishInfo::rPurchased);
}

TEST_F(PurchaseQueueTest, ConsumedResultWithoutValidationGrantsNothing) {
    test::LogCapture log;
    ASSERT_TRUE(purchase::start("sword"));
    store.answer({{PurchaseResult::rConsumed, "p.gems", "gems", ""}});
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(finishedCount(), 0u);
    ASSERT_EQ(purchase::getQueueSize(), 1u);
    EXPECT_EQ(purchase::getQueueEntry(0)->status, PurchaseState::sPurchasing);
    EXPECT_TRUE(log.contains("without a purchase being consumed"));
}

TEST_F(PurchaseQueueTest, ValidationThatCannotBeMadeIsRetriedOnATimer) {
    GSProtocol::shutdown(); // no client: every request is refused
    test::LogCapture log;
    buy("gems", "p.gems");
    store.pump();
    EXPECT_TRUE(log.contains("Fail to make validation request for item 'gems'"));
    const PurchaseState* ps = purchase::getQueueEntry(0);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->status, PurchaseState::sNeedValidate);
    EXPECT_GT(ps->retryDelay, 0.0f);
    ASSERT_TRUE(waitFinished(1, 5.0f));
    EXPECT_EQ(log.countOf("Fail to make validation request for item 'gems'"),
              size_t(purchase::kMaxValidationTries));
    EXPECT_EQ(recorder.of(EVENT_PURCHASE_FINISHED)[0].result, PurchaseFinishInfo::rFailed);
    EXPECT_TRUE(store.callsOf("consume").empty());
    ASSERT_TRUE(GSProtocol::init()); // for the fixture's shutdown
}

TEST_F(PurchaseQueueTest, RestoreAnnouncesEachItemThenTheEnd) {
    ASSERT_TRUE(purchase::restorePurchases());
    EXPECT_TRUE(purchase::isBusy());
    store.answer({{PurchaseResult::rRestored, "p.sword", "", "r1"},
                  {PurchaseResult::rRestored, "p.shield", "", "r2"}});
    ASSERT_TRUE(pumpUntil([&] { return !recorder.of(EVENT_PURCHASE_RESTORE_FINISHED).empty(); }));
    std::vector<uint8_t> ids;
    for (const PurchaseEvent& e : recorder.events)
        ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<uint8_t>{EVENT_PURCHASE_FINISHED, EVENT_PURCHASE_FINISHED,
                                         EVENT_PURCHASE_RESTORE_FINISHED}));
    for (const PurchaseEvent& e : recorder.of(EVENT_PURCHASE_FINISHED))
        EXPECT_EQ(e.result, PurchaseFinishInfo::rRestored);
    EXPECT_TRUE(purchase::isItemPurchased("sword"));
    EXPECT_TRUE(purchase::isItemPurchased("shield"));
    EXPECT_FALSE(purchase::isBusy());
}

TEST_F(PurchaseQueueTest, EmptyRestoreEndsAtOnce) {
    ASSERT_TRUE(purchase::restorePurchases());
    store.answer({});
    frame();
    EXPECT_EQ(recorder.of(EVENT_PURCHASE_RESTORE_FINISHED).size(), 1u);
    EXPECT_EQ(finishedCount(), 0u);
}

TEST_F(PurchaseQueueTest, CollectedPurchasesSayTheyWereForgotten) {
    ASSERT_TRUE(purchase::collectForgotten());
    store.answer({{PurchaseResult::rPurchased, "p.coins", "", "old"}});
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ(server->lastRequest().param("collect_forgotten"), std::string("\x01", 1));
    EXPECT_EQ(recorder.of(EVENT_PURCHASE_FINISHED)[0].result, PurchaseFinishInfo::rPurchased);
}

TEST_F(PurchaseQueueTest, ConfigUpdateDuringAPurchaseWaitsForTheQueue) {
    buy("sword", "p.sword");
    setItems({{.name = "axe", .win32Product = "p.axe"}});
    EXPECT_NE(purchase::getItemInfo("sword"), nullptr);
    ASSERT_TRUE(waitFinished(1));
    EXPECT_EQ(recorder.of(EVENT_PURCHASE_FINISHED)[0].result, PurchaseFinishInfo::rPurchased);
    EXPECT_EQ(purchase::getNumItems(), 1);
    EXPECT_STREQ(purchase::getItemName(0), "axe");
}

TEST_F(PurchaseQueueTest, BusyServiceRefusesAStart) {
    ASSERT_TRUE(purchase::start("sword"));
    test::LogCapture log;
    EXPECT_FALSE(purchase::start("shield"));
    EXPECT_TRUE(log.contains("Fail to start purchase for item 'shield', because service is busy..."));
    EXPECT_FALSE(purchase::restorePurchases());
    EXPECT_EQ(purchase::getQueueSize(), 1u);
}

TEST_F(PurchaseQueueTest, PublisherOkQueuesPurchasesBehindEachOther) {
    store.webPublisher = 15;
    ASSERT_TRUE(purchase::start("sword"));
    EXPECT_FALSE(purchase::isPurchaseInProgress());
    ASSERT_TRUE(purchase::start("shield"));
    EXPECT_EQ(purchase::getQueueSize(), 2u);
    store.answer({{PurchaseResult::rPurchased, "p.shield", "shield", "b"},
                  {PurchaseResult::rPurchased, "p.sword", "sword", "a"}});
    ASSERT_TRUE(waitFinished(2));
    const auto events = recorder.of(EVENT_PURCHASE_FINISHED);
    EXPECT_EQ(events[0].item, "sword"); // queue order, not report order
    EXPECT_EQ(events[1].item, "shield");
}

struct StartCase {
    const char* name;
    const char* item;
    const char* replaced;
    const char* log;
};

TEST_F(PurchaseQueueTest, RefusedStarts) {
    store.catalogue = {{"p.vip", "VIP", "5", true}};
    ASSERT_TRUE(purchase::updateProductInfo());
    frame();
    const StartCase cases[] = {
        {"unknown", "nope", "", "Try to buy to unknown item with name 'nope'"},
        {"null", nullptr, "", "Try to buy to unknown item with name 'NULL'"},
        {"active", "vip", "",
         "Try to subscribe 'vip' was failed, because this subscription already purchased and active."},
        {"not subscription", "sword", "vip",
         "Try to update subscribe was failed, because 'sword' is not subscription."},
        {"identical", "vip2", "vip2", "Try to update subscribe was failed, because items are identical."},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        EXPECT_FALSE(purchase::updateSubscription(c.item, c.replaced));
        EXPECT_TRUE(log.contains(c.log)) << log.text();
    }
    store.subscriptionUpdateSupported = false;
    {
        test::LogCapture log;
        EXPECT_FALSE(purchase::updateSubscription("vip2", "vip"));
        EXPECT_TRUE(
            log.contains("Try to update subscribe 'vip2' to 'vip' was failed, because update subscriptions "
                         "are not supported here."));
    }
    store.subscriptionsSupported = false;
    {
        test::LogCapture log;
        EXPECT_FALSE(purchase::start("vip2"));
        EXPECT_TRUE(log.contains(
            "Try to subscribe 'vip2' was failed, because subscriptions are not supported here."));
    }
    store.subscriptionsSupported = true;
    store.acceptPurchase = false;
    EXPECT_FALSE(purchase::start("sword"));
    EXPECT_EQ(purchase::getQueueSize(), 0u);
    EXPECT_TRUE(store.callsOf("subscribe").empty());
}

TEST_F(PurchaseQueueTest, SubscriptionReplacesTheActiveOne) {
    ASSERT_TRUE(purchase::updateSubscription("vip2", "vip"));
    ASSERT_EQ(store.callsOf("subscribe").size(), 1u);
    EXPECT_EQ(store.callsOf("subscribe")[0].productId, "p.vip2");
    EXPECT_EQ(store.callsOf("subscribe")[0].replacedId, "p.vip");
    store.answer({{PurchaseResult::rPurchased, "p.vip2", "vip2", "s"}});
    ASSERT_TRUE(waitFinished(1));
    EXPECT_TRUE(purchase::isItemPurchased("vip2"));
}

} // namespace
} // namespace purchase_queue_test
} // namespace purchase_test
