// The in-app purchase service, transaction half: one ordered queue of store transactions, worked
// from its head. Every paid or restored purchase is validated by the game server before it is
// announced; a validated consumable is consumed at the store first. Nothing is granted without
// the server's acceptance. Main thread only.
#pragma once

#include "native/network/gsprotocol/gsprotocol.h"
#include "native/tools/simple_string.h"
#include "proto/gs_protocol.pb.h"

#include <cstdint>

namespace purchase {

// Game-server path of the validation request.
constexpr const char* kValidationPath = "proto_gs_api/purchases/validate";
// Server codes the validation answer may carry.
constexpr int32_t kCodeAccepted1 = 282202;
constexpr int32_t kCodeUnavailable = 282207; // the validation service is down: retried later
constexpr int32_t kCodeAccepted2 = 282208;
constexpr int32_t kCodeAlreadyConsumed = 282500;
// A validation that cannot be made or is answered "unavailable" is retried after a delay that
// doubles from the first to the cap; after this many tries the entry fails, unconsumed, and the
// store keeps the transaction for a later collect-forgotten or restore.
constexpr float kFirstRetryDelay = 2.0f;
constexpr float kMaxRetryDelay = 60.0f;
constexpr int kMaxValidationTries = 6;

// One queue entry: one store transaction.
struct PurchaseState {
    enum Status {
        sPurchasing = 0, // the store runs the payment
        sNeedValidate,   // reported by the store; validation not started (or waiting to retry)
        sValidating,     // validation request in flight
        sNeedConsume,    // validated consumable
        sConsuming,      // the store consumes it
        sSucceeded,      // to be announced
        sFailed,         // to be announced
        numStates
    };
    int status = numStates;
    bool isRestored = false;
    SimpleString<64> item;
    GSProtocol::Request* requestHandle = nullptr;
    gs_protocol::KeyValues params; // holds the receipt: never logged
    int attempts = 0;              // validation requests made
    bool isAlreadyConsumed = false;
    int failedTries = 0;     // requests that could not be made or were answered "unavailable"
    float retryDelay = 0.0f; // seconds until the next validation try; 0 = now
};

// One result of the store, handed to purchaseFinishCallback in an array.
struct PurchaseResult {
    enum Status { rFailed = 0, rPurchased, rRestored, rConsumed };
    int status = rFailed;
    SimpleString<64> product;
    SimpleString<64> item; // may be empty: the product id then finds the item
    const void* receipt = nullptr;
    int receiptSize = 0;
};

// The data of EVENT_PURCHASE_FINISHED.
struct PurchaseFinishInfo {
    enum Result { rFailed = 0, rPurchased, rRestored, rAlreadyConsumed };
    int result = rFailed;
    SimpleString<64> item;
    const char* transactionId = ""; // valid only during the event
};

bool start(const char* item);
bool updateSubscription(const char* item, const char* replacedItem);
bool startImpl(const char* item, const char* replacedItem);
bool restorePurchases();
bool collectForgotten();
void consumePurchase(unsigned index);
void validatePurchase(unsigned index);
void finishPurchase(unsigned index, const GSProtocol::Response* response);
void processQueue();
// The store's completion. The store hooks take it as platform::PurchaseCallback: the record is the
// array of results, the status their count.
void purchaseFinishCallback(const PurchaseResult* results, int count);
// Counts down validation retries; runs every frame from the engine's update queue 0.
void update(float dt);

bool isPurchaseInProgress();
bool isBusy();
bool canStart();
void setActivityIndicatorEnabled(bool enabled);
bool isActivityIndicatorShown();

unsigned getQueueSize();
const PurchaseState* getQueueEntry(unsigned index); // null outside the queue

} // namespace purchase
