#include "tests/support/fake_store.h"

#include <cstdio>
#include <memory>

namespace test {

namespace {

FakeStore* gStore = nullptr;
FakeAds* gAds = nullptr;

bool hookProductsInfo(const char** productIds, int productCount, const char** subscriptionIds,
                      int subscriptionCount, platform::PurchaseCallback onDone) {
    return gStore &&
           gStore->requestProductsInfo(productIds, productCount, subscriptionIds, subscriptionCount, onDone);
}
bool hookStartPurchase(const char* productId, const char* item, bool consumable,
                       platform::PurchaseCallback onDone) {
    return gStore && gStore->startPurchase(productId, item, consumable, onDone);
}
bool hookStartSubscription(const char* productId, const char* item, const char* replacedId,
                           platform::PurchaseCallback onDone) {
    return gStore && gStore->startSubscription(productId, item, replacedId, onDone);
}
bool hookConsume(const char* productId, const char* item, platform::PurchaseCallback onDone) {
    return gStore && gStore->consumePurchase(productId, item, onDone);
}
bool hookRestore(platform::PurchaseCallback onDone) {
    return gStore && gStore->restore(onDone, "restore");
}
bool hookCollect(platform::PurchaseCallback onDone) {
    return gStore && gStore->restore(onDone, "collect");
}
bool hookSubscriptionSupported() {
    return gStore && gStore->subscriptionsSupported;
}
bool hookSubscriptionUpdateSupported() {
    return gStore && gStore->subscriptionUpdateSupported;
}
int hookNetworkType() {
    return gStore ? gStore->networkType : 0;
}
void hookShowIndicator(bool show) {
    if (gStore) gStore->indicator.push_back(show);
}
void hookWebPublisher(int* publisher) {
    if (gStore && gStore->webPublisher >= 0) *publisher = gStore->webPublisher;
}
bool hookWebPublisherParam(const char* name, char* buffer, int size) {
    if (!gStore || std::string(name) != "custom_publisher" || gStore->customPublisher.empty()) return false;
    snprintf(buffer, size_t(size), "%s", gStore->customPublisher.c_str());
    return true;
}
bool hookParam(int id, char* buffer, int size) {
    if (!gStore) return false;
    if (id == 6)
        snprintf(buffer, size_t(size), "%s", gStore->bundleId.c_str());
    else
        snprintf(buffer, size_t(size), "param%d", id); // other device facts
    return true;
}

void hookRequestVideoAd(int service, const char* id, platform::VideoAdRequestCallback onDone) {
    if (gAds) gAds->requestVideoAd(service, id, onDone);
}
bool hookPlayVideoAd(int adType, int service, const char* id, platform::VideoAdShowCallback onDone) {
    return gAds && gAds->playVideoAd(adType, service, id, onDone);
}
void hookAttribution(platform::AttributionCallback onDone) {
    if (gAds) gAds->requestAttribution(onDone);
}

std::vector<std::string> copyIds(const char** ids, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(ids[i]);
    return out;
}

} // namespace

FakeStore::FakeStore() {
    gStore = this;
    platform::setRequestProductsInfoCallback(&hookProductsInfo);
    platform::setStartPurchaseCallback(&hookStartPurchase);
    platform::setStartSubscriptionCallback(&hookStartSubscription);
    platform::setConsumePurchaseCallback(&hookConsume);
    platform::setRestorePurchasesCallback(&hookRestore);
    platform::setCollectPendingPurchasesCallback(&hookCollect);
    platform::setIsSubscriptionSupportedCallback(&hookSubscriptionSupported);
    platform::setIsSubscriptionUpdateSupportedCallback(&hookSubscriptionUpdateSupported);
    platform::setGetNetworkTypeCallback(&hookNetworkType);
    platform::setShowActivityIndicatorCallback(&hookShowIndicator);
    platform::setGetWebPublisherCallback(&hookWebPublisher);
    platform::setGetWebPublisherParamCallback(&hookWebPublisherParam);
    platform::setGetParamCallback(&hookParam);
}

FakeStore::~FakeStore() {
    platform::setRequestProductsInfoCallback(nullptr);
    platform::setStartPurchaseCallback(nullptr);
    platform::setStartSubscriptionCallback(nullptr);
    platform::setConsumePurchaseCallback(nullptr);
    platform::setRestorePurchasesCallback(nullptr);
    platform::setCollectPendingPurchasesCallback(nullptr);
    platform::setIsSubscriptionSupportedCallback(nullptr);
    platform::setIsSubscriptionUpdateSupportedCallback(nullptr);
    platform::setGetNetworkTypeCallback(nullptr);
    platform::setShowActivityIndicatorCallback(nullptr);
    platform::setGetWebPublisherCallback(nullptr);
    platform::setGetWebPublisherParamCallback(nullptr);
    platform::setGetParamCallback(nullptr);
    gStore = nullptr;
}

std::vector<StoreCall> FakeStore::callsOf(const std::string& op) const {
    std::vector<StoreCall> out;
    for (const StoreCall& c : calls)
        if (c.op == op) out.push_back(c);
    return out;
}

void FakeStore::answer(const std::vector<StoreResult>& results) {
    platform::PurchaseCallback onDone = mLastCompletion;
    mAnswers.push_back({[onDone, results] {
        std::vector<purchase::PurchaseResult> records(results.size());
        for (size_t i = 0; i < results.size(); ++i) {
            records[i].status = results[i].status;
            records[i].product.assignTruncated(results[i].product.c_str());
            records[i].item.assignTruncated(results[i].item.c_str());
            records[i].receipt = results[i].receipt.data();
            records[i].receiptSize = int(results[i].receipt.size());
        }
        if (onDone) onDone(records.data(), int(records.size()));
    }});
}

void FakeStore::pump() {
    std::deque<Answer> due;
    due.swap(mAnswers);
    for (Answer& a : due)
        a.deliver();
}

bool FakeStore::requestProductsInfo(const char** productIds, int productCount, const char** subscriptionIds,
                                    int subscriptionCount, platform::PurchaseCallback onDone) {
    StoreCall call;
    call.op = "productInfo";
    call.productIds = copyIds(productIds, productCount);
    call.subscriptionIds = copyIds(subscriptionIds, subscriptionCount);
    calls.push_back(call);
    if (!acceptProductInfo) return false;
    std::vector<purchase::StoreProductInfo> known;
    for (const purchase::StoreProductInfo& info : catalogue) {
        for (const std::string& id : call.productIds)
            if (id == info.productId.c_str()) known.push_back(info);
        for (const std::string& id : call.subscriptionIds)
            if (id == info.productId.c_str()) known.push_back(info);
    }
    Answer answer{[onDone, known] {
        std::vector<purchase::StoreProductInfo> records = known;
        onDone(records.data(), int(records.size()));
    }};
    if (productInfoAtOnce) {
        answer.deliver();
        return true;
    }
    mAnswers.push_back(answer);
    if (repeatProductInfo) mAnswers.push_back(answer);
    return true;
}

bool FakeStore::startPurchase(const char* productId, const char* item, bool consumable,
                              platform::PurchaseCallback onDone) {
    StoreCall call;
    call.op = "purchase";
    call.productId = productId;
    call.item = item;
    call.consumable = consumable;
    calls.push_back(call);
    if (!acceptPurchase) return false;
    mLastCompletion = onDone;
    return true;
}

bool FakeStore::startSubscription(const char* productId, const char* item, const char* replacedId,
                                  platform::PurchaseCallback onDone) {
    StoreCall call;
    call.op = "subscribe";
    call.productId = productId;
    call.item = item;
    call.replacedId = replacedId;
    calls.push_back(call);
    if (!acceptPurchase) return false;
    mLastCompletion = onDone;
    return true;
}

bool FakeStore::consumePurchase(const char* productId, const char* item, platform::PurchaseCallback onDone) {
    StoreCall call;
    call.op = "consume";
    call.productId = productId;
    call.item = item;
    calls.push_back(call);
    if (!acceptConsume) return false;
    mLastCompletion = onDone;
    if (autoConsume) answer({{purchase::PurchaseResult::rConsumed, productId, item, ""}});
    return true;
}

bool FakeStore::restore(platform::PurchaseCallback onDone, const char* op) {
    StoreCall call;
    call.op = op;
    calls.push_back(call);
    if (!acceptRestore) return false;
    mLastCompletion = onDone;
    return true;
}

FakeAds::FakeAds() {
    gAds = this;
    platform::setRequestVideoAdCallback(&hookRequestVideoAd);
    platform::setShowVideoAdCallback(&hookPlayVideoAd);
    platform::setRequestAttributionDataCallback(&hookAttribution);
}

FakeAds::~FakeAds() {
    platform::setRequestVideoAdCallback(nullptr);
    platform::setShowVideoAdCallback(nullptr);
    platform::setRequestAttributionDataCallback(nullptr);
    gAds = nullptr;
}

void FakeAds::pump() {
    std::deque<std::function<void()>> due;
    due.swap(mAnswers);
    for (auto& a : due)
        a();
}

void FakeAds::requestVideoAd(int service, const char* id, platform::VideoAdRequestCallback onDone) {
    loads.emplace_back(service, id);
    const bool available = fillable.count({service, id}) > 0;
    auto text = std::make_shared<std::string>(id);
    mAnswers.push_back([onDone, service, text, available] {
        if (onDone) onDone(service, text->data(), available ? 1 : 0);
    });
}

bool FakeAds::playVideoAd(int adType, int service, const char* id, platform::VideoAdShowCallback onDone) {
    shows.push_back({adType, service, id});
    if (!acceptShow) return false;
    const int result = nextResult;
    mAnswers.push_back([onDone, service, result] {
        if (onDone) onDone(service, result);
    });
    return true;
}

void FakeAds::requestAttribution(platform::AttributionCallback onDone) {
    ++attributionRequests;
    if (!hasAttribution) return;
    const std::string json = attributionJson;
    mAnswers.push_back([onDone, json] {
        if (onDone) onDone(json.c_str());
    });
}

} // namespace test
