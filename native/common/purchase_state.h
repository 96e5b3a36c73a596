// Module state shared by the two halves of the purchase service (catalogue and queue). Internal:
// only purchase.cpp and purchase_queue.cpp include it.
#pragma once

#include "native/common/purchase.h"
#include "native/common/purchase_queue.h"

#include <vector>

namespace purchase::detail {

struct State {
    std::vector<ItemInfo> items;
    std::vector<ProductInfo> products;
    SimpleString<64> cacheFileName;
    bool productInfoReceived = false;
    bool isUpdatingProductInfo = false;
    bool reloadPending = false; // a config update arrived while busy

    std::vector<PurchaseState> queue;
    bool anyPurchasing = false;
    bool anyValidating = false;
    bool allPurchased = false;
    bool restoring = false;
    bool collectForgotten = false;
    bool indicatorEnabled = true;
    bool indicatorShown = false;
    bool updateAdded = false; // update runs from the application queue
};

State& state();

void resetQueue();                                     // empties the queue and clears its flags
void onRequestFinished(const GSProtocol::Response* r); // a finished game-server request
void applyPendingReload();                             // runs a deferred load once not busy
bool addUpdate(); // puts update on the application queue unless it is there; false when it cannot
void removeUpdate();

} // namespace purchase::detail
