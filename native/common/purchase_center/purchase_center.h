// The purchase centre: the engine's facade over one process-wide store service. This platform
// has no store, so init creates no service and installs no purchase hook; every operation then
// logs and fails.
#pragma once

#include "native/core/platform.h"

namespace purchase_center {

using ResultCallback = platform::PurchaseCallback;

// A store service, in the order the facade calls its operations.
class PurchaseService {
public:
    virtual ~PurchaseService() = default;
    virtual void reserved1() {} // not called by the facade
    virtual bool purchaseStart(const char* productId, const char* payload, ResultCallback onDone) = 0;
    virtual bool purchaseRestore(ResultCallback onDone) = 0;
    virtual bool purchaseSubscribe(const char* productId, const char* payload, ResultCallback onDone) = 0;
    virtual bool purchaseCollectForgotten(ResultCallback onDone) = 0;
    virtual bool purchaseRequestProductInfo(const char** productIds, int productCount,
                                            const char** subscriptionIds, int subscriptionCount,
                                            ResultCallback onDone) = 0;
    virtual void onPurchaseResult(int result, const char* productId, const char* receipt,
                                  const char* signature) = 0;
    virtual void onConsumeResult(int result, const char* productId, const char* receipt,
                                 const char* signature) = 0;
    virtual bool consumePurchase(const char* productId, const char* purchase, ResultCallback onDone) = 0;
    virtual void reserved2() {} // not called by the facade
    virtual bool isSubscriptionSupported() = 0;
    virtual bool isSubscriptionUpdateSupported() = 0;
};

bool init();    // false: no store service for any web publisher on this platform
void release(); // deletes the service

// Forwarders to the service; without one they log and return false.
bool purchaseStart(const char* productId, const char* payload, ResultCallback onDone);
bool purchaseRestore(ResultCallback onDone);
bool purchaseSubscribe(const char* productId, const char* payload, ResultCallback onDone);
bool purchaseCollectForgotten(ResultCallback onDone);
bool purchaseRequestProductInfo(const char** productIds, int productCount, const char** subscriptionIds,
                                int subscriptionCount, ResultCallback onDone);
bool consumePurchase(const char* productId, const char* purchase, ResultCallback onDone);
bool isSubscriptionSupported();
bool isSubscriptionUpdateSupported();

// The store's result entry points; without a service they log.
void onPurchaseResultCallback(int result, const char* productId, const char* receipt, const char* signature);
void onConsumeResultCallback(int result, const char* productId, const char* receipt, const char* signature);

// Tests only: installs a service (owned by the facade from then on), null to drop it.
void _setService(PurchaseService* service);

} // namespace purchase_center
