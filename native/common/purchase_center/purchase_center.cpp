/*
 * Passes store operations on to a single PurchaseService held for the whole process, and passes
 * the store's results back into that same service. Operations and result callbacks go through
 * forward, which turns a missing service into a log line and a false return, so callers need no
 * null check. The two subscription queries test the service themselves and answer false without
 * logging. The service pointer is owned here: release and _setService delete it, and init does not
 * set it.
 */
#include "native/common/purchase_center/purchase_center.h"
#include "native/core/seams.h"

#include "native/core/log.h"

namespace purchase_center {

namespace {

// Owning pointer; null means no store, and each entry point copes with that.
seams::Slot<PurchaseService*> gService({"purchase_center::_setService", seams::kNone, seams::kStart,
                                        "no store on this platform: tests give their own service"});

constexpr const char* kNoServiceToStart =
    "Fail to start purchase, because instance of service is not exist!\n";

// Runs call on the service, or logs text and gives false without one.
template <class Call> bool forward(const char* text, Call call) {
    if (!gService) {
        // The text goes in as an argument and not as the format, so a percent sign in it would
        // print as it stands.
        KIV_LOG_ERROR("%s", text);
        return false;
    }
    return call(*gService);
}

} // namespace

// Returns false on both paths. A service installed earlier through _setService stays in place and
// adds an error to the log.
bool init() {
    if (gService) {
        KIV_LOG_ERROR("Fail to init purchase center, because its already inited!\n");
        return false;
    }
    int publisher = platform::kNoWebPublisher;
    platform::getWebPublisher(&publisher);
    // No publisher has a store service here: nothing is created and no purchase hook installed.
    (void)publisher;
    return false;
}

// Clearing the pointer after the delete makes a second release harmless and sends later calls down
// the logging path of forward.
void release() {
    delete gService;
    gService = nullptr;
}

bool purchaseStart(const char* productId, const char* payload, ResultCallback onDone) {
    return forward(kNoServiceToStart,
                   [&](PurchaseService& s) { return s.purchaseStart(productId, payload, onDone); });
}

bool purchaseRestore(ResultCallback onDone) {
    return forward(kNoServiceToStart, [&](PurchaseService& s) { return s.purchaseRestore(onDone); });
}

bool purchaseSubscribe(const char* productId, const char* payload, ResultCallback onDone) {
    return forward(kNoServiceToStart,
                   [&](PurchaseService& s) { return s.purchaseSubscribe(productId, payload, onDone); });
}

bool purchaseCollectForgotten(ResultCallback onDone) {
    return forward(kNoServiceToStart, [&](PurchaseService& s) { return s.purchaseCollectForgotten(onDone); });
}

bool purchaseRequestProductInfo(const char** productIds, int productCount, const char** subscriptionIds,
                                int subscriptionCount, ResultCallback onDone) {
    return forward(kNoServiceToStart, [&](PurchaseService& s) {
        return s.purchaseRequestProductInfo(productIds, productCount, subscriptionIds, subscriptionCount,
                                            onDone);
    });
}

bool consumePurchase(const char* productId, const char* purchase, ResultCallback onDone) {
    return forward("Fail to consume purchase, because instance of service is not exist!\n",
                   [&](PurchaseService& s) { return s.consumePurchase(productId, purchase, onDone); });
}

// A plain query that may be asked without a store, so absence is an ordinary false and not an
// error.
bool isSubscriptionSupported() {
    return gService && gService->isSubscriptionSupported();
}

bool isSubscriptionUpdateSupported() {
    return gService && gService->isSubscriptionUpdateSupported();
}

// The true returned by the lambda merely satisfies forward's bool signature; the result is
// dropped.
void onPurchaseResultCallback(int result, const char* productId, const char* receipt, const char* signature) {
    forward("Fail to apply purchase, because instance of service is not exist!\n", [&](PurchaseService& s) {
        s.onPurchaseResult(result, productId, receipt, signature);
        return true;
    });
}

void onConsumeResultCallback(int result, const char* productId, const char* receipt, const char* signature) {
    forward("Fail to apply consume, because instance of service is not exist!\n", [&](PurchaseService& s) {
        s.onConsumeResult(result, productId, receipt, signature);
        return true;
    });
}

void _setService(PurchaseService* service) {
    // Installing the service that is already held must not delete it, or the slot would keep a
    // dangling pointer.
    if (gService != service) delete gService;
    gService = service;
}

} // namespace purchase_center
