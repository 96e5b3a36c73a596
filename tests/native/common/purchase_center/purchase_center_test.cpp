#include "native/common/purchase_center/purchase_center.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace purchase_center_test {

namespace {

std::vector<std::string> gCalls;
int gDestroyed = 0;

void onDone(void*, int) {}

// Records each call with its arguments and answers with a fixed result.
class FakeService : public purchase_center::PurchaseService {
public:
    explicit FakeService(bool answer) : mAnswer(answer) {}
    ~FakeService() override { ++gDestroyed; }
    bool purchaseStart(const char* productId, const char* payload,
                       purchase_center::ResultCallback cb) override {
        return record("start " + std::string(productId) + " " + payload, cb);
    }
    bool purchaseRestore(purchase_center::ResultCallback cb) override { return record("restore", cb); }
    bool purchaseSubscribe(const char* productId, const char* payload,
                           purchase_center::ResultCallback cb) override {
        return record("subscribe " + std::string(productId) + " " + payload, cb);
    }
    bool purchaseCollectForgotten(purchase_center::ResultCallback cb) override {
        return record("collect", cb);
    }
    bool purchaseRequestProductInfo(const char** productIds, int productCount, const char** subscriptionIds,
                                    int subscriptionCount, purchase_center::ResultCallback cb) override {
        return record("info " + std::string(productIds[0]) + " " + std::to_string(productCount) + " " +
                          subscriptionIds[0] + " " + std::to_string(subscriptionCount),
                      cb);
    }
    void onPurchaseResult(int result, const char* productId, const char* receipt,
                          const char* signature) override {
        gCalls.push_back("purchase result " + std::to_string(result) + " " + productId + " " + receipt + " " +
                         signature);
    }
    void onConsumeResult(int result, const char* productId, const char* receipt,
                         const char* signature) override {
        gCalls.push_back("consume result " + std::to_string(result) + " " + productId + " " + receipt + " " +
                         signature);
    }
    bool consumePurchase(const char* productId, const char* purchase,
                         purchase_center::ResultCallback cb) override {
        return record("consume " + std::string(productId) + " " + purchase, cb);
    }
    bool isSubscriptionSupported() override { return record("subscriptions?", &onDone); }
    bool isSubscriptionUpdateSupported() override { return record("subscription updates?", &onDone); }

private:
    bool record(const std::string& call, purchase_center::ResultCallback cb) {
        gCalls.push_back(call + (cb == &onDone ? "" : " (wrong callback)"));
        return mAnswer;
    }
    bool mAnswer;
};

const char* kProducts[] = {"gems_100"};
const char* kSubscriptions[] = {"vip"};

struct Operation {
    std::function<bool()> call;
    const char* logWithoutService; // null: silent
    const char* forwarded;
};

const std::vector<Operation>& operations() {
    static const char* kStart = "Fail to start purchase, because instance of service is not exist!\n";
    static const std::vector<Operation> ops = {
        {[] { return purchase_center::purchaseStart("gems_100", "payload", &onDone); }, kStart,
         "start gems_100 payload"},
        {[] { return purchase_center::purchaseRestore(&onDone); }, kStart, "restore"},
        {[] { return purchase_center::purchaseSubscribe("vip", "payload", &onDone); }, kStart,
         "subscribe vip payload"},
        {[] { return purchase_center::purchaseCollectForgotten(&onDone); }, kStart, "collect"},
        {[] { return purchase_center::purchaseRequestProductInfo(kProducts, 1, kSubscriptions, 1, &onDone); },
         kStart, "info gems_100 1 vip 1"},
        {[] { return purchase_center::consumePurchase("gems_100", "receipt", &onDone); },
         "Fail to consume purchase, because instance of service is not exist!\n", "consume gems_100 receipt"},
        {[] { return purchase_center::isSubscriptionSupported(); }, nullptr, "subscriptions?"},
        {[] { return purchase_center::isSubscriptionUpdateSupported(); }, nullptr, "subscription updates?"},
    };
    return ops;
}

class PurchaseCenterTest : public testing::Test {
protected:
    void SetUp() override {
        purchase_center::release();
        platform::reset();
        gCalls.clear();
        gDestroyed = 0;
    }
    void TearDown() override {
        purchase_center::release();
        platform::reset();
    }
};

int gPublisherAsked = 0;

void webPublisher(int* publisher) {
    ++gPublisherAsked;
    *publisher = 2;
}

TEST_F(PurchaseCenterTest, InitCreatesNoServiceAndInstallsNoHook) {
    gPublisherAsked = 0;
    platform::setGetWebPublisherCallback(&webPublisher);
    EXPECT_FALSE(purchase_center::init());
    EXPECT_EQ(gPublisherAsked, 1);
    EXPECT_FALSE(platform::startPurchase("gems_100", "", false, &onDone));
    EXPECT_FALSE(platform::requestProductsInfo(kProducts, 1, kSubscriptions, 1, &onDone));
    test::LogCapture log;
    EXPECT_FALSE(purchase_center::purchaseRestore(&onDone)); // still no service
    EXPECT_TRUE(log.contains("instance of service is not exist"));
}

TEST_F(PurchaseCenterTest, WithoutServiceEveryOperationFailsAndLogsItsText) {
    for (const Operation& op : operations()) {
        test::LogCapture log;
        EXPECT_FALSE(op.call()) << op.forwarded;
        if (op.logWithoutService)
            EXPECT_EQ(log.countOf(op.logWithoutService), 1u) << op.forwarded;
        else
            EXPECT_EQ(log.text(), "") << op.forwarded;
    }
    test::LogCapture log;
    purchase_center::onPurchaseResultCallback(0, "gems_100", "r", "s");
    purchase_center::onConsumeResultCallback(0, "gems_100", "r", "s");
    EXPECT_TRUE(log.contains("Fail to apply purchase, because instance of service is not exist!\n"));
    EXPECT_TRUE(log.contains("Fail to apply consume, because instance of service is not exist!\n"));
}

TEST_F(PurchaseCenterTest, ServiceReceivesTheArgumentsAndGivesTheResult) {
    for (bool answer : {true, false}) {
        purchase_center::_setService(new FakeService(answer));
        for (const Operation& op : operations()) {
            gCalls.clear();
            EXPECT_EQ(op.call(), answer) << op.forwarded;
            EXPECT_EQ(gCalls, std::vector<std::string>{op.forwarded});
        }
    }
    gCalls.clear();
    purchase_center::onPurchaseResultCallback(1, "gems_100", "receipt", "signature");
    purchase_center::onConsumeResultCallback(2, "gems_100", "receipt", "signature");
    const std::vector<std::string> expected = {"purchase result 1 gems_100 receipt signature",
                                               "consume result 2 gems_100 receipt signature"};
    EXPECT_EQ(gCalls, expected);
}

TEST_F(PurchaseCenterTest, InitWithAServiceRefusesAndReleaseDeletesIt) {
    purchase_center::_setService(new FakeService(true));
    test::LogCapture log;
    EXPECT_FALSE(purchase_center::init());
    EXPECT_TRUE(log.contains("Fail to init purchase center, because its already inited!\n"));
    EXPECT_EQ(gDestroyed, 0);
    purchase_center::release();
    EXPECT_EQ(gDestroyed, 1);
    purchase_center::release();
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_FALSE(purchase_center::isSubscriptionSupported());
}

} // namespace

} // namespace purchase_center_test
