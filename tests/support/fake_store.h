// Fakes of the platform's store and ad networks for tests: they install the platform hooks, record
// every call, and answer on a later frame (pump) like real services: product information from a
// scripted catalogue, purchase, restore and collect results the test scripts, consume results
// automatically, ad availability and video results from scripted tables, attribution data.
#pragma once

#include "native/common/purchase.h"
#include "native/common/purchase_queue.h"
#include "native/core/platform.h"

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace test {

// One store call as the store received it.
struct StoreCall {
    std::string op; // "productInfo", "purchase", "subscribe", "consume", "restore", "collect"
    std::string productId;
    std::string item;
    std::string replacedId;
    bool consumable = false;
    std::vector<std::string> productIds;      // of a product-information request
    std::vector<std::string> subscriptionIds; // of a product-information request
};

// One scripted store result.
struct StoreResult {
    int status = purchase::PurchaseResult::rPurchased;
    std::string product;
    std::string item;
    std::string receipt;
};

class FakeStore {
public:
    FakeStore(); // installs the hooks; one instance at a time
    ~FakeStore();
    FakeStore(const FakeStore&) = delete;
    FakeStore& operator=(const FakeStore&) = delete;

    // Settings read by the hooks.
    std::vector<purchase::StoreProductInfo> catalogue; // answered to product-information requests
    bool acceptProductInfo = true;
    bool productInfoAtOnce = false; // the answer comes from inside the request
    bool repeatProductInfo = false; // the answer is delivered twice
    bool acceptPurchase = true;
    bool acceptConsume = true;
    bool acceptRestore = true;
    bool autoConsume = true; // a consume call is answered with a consumed result
    bool subscriptionsSupported = true;
    bool subscriptionUpdateSupported = true;
    int networkType = 1;   // "wifi"
    int webPublisher = -1; // -1: no publisher hook
    std::string customPublisher;
    std::string bundleId = "com.example.game";

    // What the store saw, in order.
    std::vector<StoreCall> calls;
    std::vector<bool> indicator; // every value handed to the activity indicator
    std::vector<StoreCall> callsOf(const std::string& op) const;

    // Answers the last store call that took a completion with this batch on the next pump.
    void answer(const std::vector<StoreResult>& results);
    // Delivers every queued answer; answers queued while delivering wait for the next pump.
    void pump();
    size_t pendingAnswers() const { return mAnswers.size(); }

    // Hook bodies.
    bool requestProductsInfo(const char** productIds, int productCount, const char** subscriptionIds,
                             int subscriptionCount, platform::PurchaseCallback onDone);
    bool startPurchase(const char* productId, const char* item, bool consumable,
                       platform::PurchaseCallback onDone);
    bool startSubscription(const char* productId, const char* item, const char* replacedId,
                           platform::PurchaseCallback onDone);
    bool consumePurchase(const char* productId, const char* item, platform::PurchaseCallback onDone);
    bool restore(platform::PurchaseCallback onDone, const char* op);

private:
    struct Answer {
        std::function<void()> deliver;
    };
    platform::PurchaseCallback mLastCompletion = nullptr;
    std::deque<Answer> mAnswers;
};

// One video the fake ad networks have been asked to play.
struct AdShow {
    int adType = 0;
    int service = 0;
    std::string id;
};

class FakeAds {
public:
    FakeAds(); // installs the ad and attribution hooks; one instance at a time
    ~FakeAds();
    FakeAds(const FakeAds&) = delete;
    FakeAds& operator=(const FakeAds&) = delete;

    std::set<std::pair<int, std::string>> fillable; // (network, ad unit id) that load
    int nextResult = 1;                             // result of the next video played
    bool acceptShow = true;
    bool hasAttribution = true;
    std::string attributionJson = "{\"network\":\"test\"}";

    std::vector<std::pair<int, std::string>> loads; // every load request
    std::vector<AdShow> shows;                      // every play request
    int attributionRequests = 0;

    void pump(); // delivers load, play and attribution answers

    void requestVideoAd(int service, const char* id, platform::VideoAdRequestCallback onDone);
    bool playVideoAd(int adType, int service, const char* id, platform::VideoAdShowCallback onDone);
    void requestAttribution(platform::AttributionCallback onDone);

private:
    std::deque<std::function<void()>> mAnswers;
};

} // namespace test
