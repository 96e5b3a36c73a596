/*
 * Takes purchases from the store's report through server validation and, for consumables,
 * consumption, to the finished event. startImpl asks the platform and appends an entry; the store
 * answers through storeDone, and purchaseFinishCallback updates or creates entries before calling
 * processQueue. That works on the head alone: it sends the validation request, whose answer
 * returns through onRequestFinished to finishPurchase, or removes a settled entry and moves on to
 * the next. A failed validation try leaves the head waiting while update counts its delay down.
 * Queue, flags and catalogue share one state object, so flags must be refreshed when entries
 * change.
 */
#include "native/common/purchase_queue.h"

#include "native/common/purchase_state.h"
#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/vary.h"

#include <cstring>

namespace purchase {

namespace {

using detail::state;

// Platform parameter whose value is sent to the server as bundle_id with each validation.
constexpr int kBundleIdParam = 6;
constexpr int kNoNetwork = 0;
// With this publisher, isPurchaseInProgress does not count open or waiting purchases as busy.
constexpr int kPublisherOk = 15;
constexpr int kAppQueue = 0;

// Entries are stored by value in a vector, so a reference or pointer to one is dead after an
// emplace_back or erase.
std::vector<PurchaseState>& queue() {
    return state().queue;
}

// Adapter with the signature the platform expects: the untyped pointer is an array of
// PurchaseResult and the status is its length.
void storeDone(void* results, int count) {
    purchaseFinishCallback(static_cast<const PurchaseResult*>(results), count);
}

const char* resultStatusName(int status) {
    static const char* const kNames[] = {"Failed", "Purchased", "Restored", "Consumed"};
    // The names are indexed by the numeric status, so their order has to follow the values 0 to 3;
    // a status of 4 or -1 gives "Unknown".
    return status >= 0 && status < 4 ? kNames[status] : "Unknown";
}

// Recomputes the flags from scratch over the whole queue. An entry whose item or product is no
// longer in the catalogue does not affect allPurchased.
void updateQueueFlags() {
    detail::State& s = state();
    s.anyPurchasing = false;
    s.anyValidating = false;
    s.allPurchased = false;
    bool allPurchased = true;
    for (const PurchaseState& ps : s.queue) {
        if (ps.status == PurchaseState::sPurchasing) s.anyPurchasing = true;
        if (ps.status == PurchaseState::sValidating) s.anyValidating = true;
        const ItemInfo* item = nullptr;
        for (const ItemInfo& info : s.items)
            if (info.name == ps.item) item = &info;
        const ProductInfo* product = item ? findProductInfo(item->productId.c_str()) : nullptr;
        if (product) allPurchased = allPurchased && product->isPurchased;
    }
    // An empty queue must not count as all purchased. With two entries, one owned and one not, the
    // result is false as well.
    s.allPurchased = !s.queue.empty() && allPurchased;
}

// Shows the indicator while work is open, unless each known product in the queue is already owned.
// It relies on fresh flags, so processQueue calls it after updateQueueFlags.
void updateActivityIndicator() {
    detail::State& s = state();
    const bool show = s.indicatorEnabled && !s.allPurchased &&
                      (s.anyPurchasing || s.restoring || s.anyValidating || !s.queue.empty());
    // The platform is told about changes only, so calling this repeatedly costs nothing.
    if (show == s.indicatorShown) return;
    s.indicatorShown = show;
    platform::showActivityIndicator(show);
}

// Puts the entry back to wait for another validation try after a growing delay, or fails it
// after too many tries. A failed entry is never consumed, so the store keeps the transaction.
void scheduleRetry(PurchaseState& ps) {
    // Counts both kinds of failure: a request that could not be sent and an answer saying the
    // service is unavailable. The entry stays in the queue even when given up, so the caller has
    // to check for sFailed and finish it.
    ++ps.failedTries;
    if (ps.failedTries >= kMaxValidationTries) {
        KIV_LOG_ERROR("Validation of purchase for item='%s' given up after %d tries\n", ps.item.c_str(),
                      ps.failedTries);
        ps.status = PurchaseState::sFailed;
        ps.retryDelay = 0.0f;
        return;
    }
    // The first failure waits kFirstRetryDelay, the second twice that, the third four times, up to
    // kMaxRetryDelay. The loop stops once the cap is reached, and the last step trims any
    // overshoot.
    float delay = kFirstRetryDelay;
    for (int i = 1; i < ps.failedTries && delay < kMaxRetryDelay; ++i)
        delay *= 2.0f;
    ps.status = PurchaseState::sNeedValidate;
    ps.retryDelay = delay < kMaxRetryDelay ? delay : kMaxRetryDelay;
    // Without the per-frame update nothing would count the delay down: retry on the next pass.
    if (!detail::addUpdate()) ps.retryDelay = 0.0f;
}

// The open entry a store result belongs to: a purchase or restore report settles the entry the
// store is paying for, a consume report the entry being consumed. Entries waiting for or in
// validation are never taken over by another result.
PurchaseState* findOpenEntry(const char* item, int resultStatus) {
    const int first =
        resultStatus == PurchaseResult::rConsumed ? PurchaseState::sConsuming : PurchaseState::sPurchasing;
    for (PurchaseState& ps : queue())
        if (ps.status == first && ps.item == item) return &ps;
    // A failure report does not say which step failed. An entry being paid for is preferred; if
    // there is none, the failure is taken to belong to the consumption.
    if (resultStatus == PurchaseResult::rFailed) {
        for (PurchaseState& ps : queue())
            if (ps.status == PurchaseState::sConsuming && ps.item == item) return &ps;
    }
    return nullptr;
}

// Several items may share a product, so the name in the result decides between them, but only if
// its product matches the reported one. For items "a" and "b" on product "p", a result naming "b"
// and "p" gives "b"; one naming "b" with product "q" is looked up by "q" instead.
const ItemInfo* findResultItem(const PurchaseResult& r) {
    if (!r.item.empty()) {
        for (const ItemInfo& info : state().items) {
            if (!(info.name == r.item)) continue;
            const ProductInfo* product = findProductInfo(info.productId.c_str());
            if (product && product->productId == r.product) return &info;
            if (product)
                KIV_LOG_WARNING("Store result for item '%s' names product '%s' instead of '%s'\n",
                                r.item.c_str(), r.product.c_str(), product->productId.c_str());
            break;
        }
    }
    return findItemByProductId(r.product.c_str());
}

} // namespace

namespace detail {

// Drops the entries together with the flags derived from them. A validation answer arriving
// afterwards matches no handle and is ignored.
void resetQueue() {
    State& s = state();
    s.queue.clear();
    s.anyPurchasing = false;
    s.anyValidating = false;
    s.allPurchased = false;
    s.restoring = false;
    s.collectForgotten = false;
}

void onRequestFinished(const GSProtocol::Response* r) {
    // Entries without a running request hold a null handle, so a null request would match one of
    // them by mistake.
    if (!r->request) return;
    for (unsigned i = 0; i < queue().size(); ++i) {
        if (queue()[i].requestHandle != r->request) continue;
        KIV_ASSERT_MSG(queue()[i].status == PurchaseState::sValidating,
                       "gPurchaseQueue[i].status == PurchaseState::sValidating");
        finishPurchase(i, r);
        // finishPurchase may erase entries and start work on others, so the loop must not go on
        // with its old index.
        return;
    }
}

// Registers the per-frame update once; further calls just report that it is there. False tells
// scheduleRetry that no delay can be counted down.
bool addUpdate() {
    State& s = state();
    if (!s.updateAdded) s.updateAdded = vary::addVaryHandler(&update, kAppQueue);
    if (!s.updateAdded) KIV_LOG_WARNING("Couldn't add the purchase update to the application queue\n");
    return s.updateAdded;
}

void removeUpdate() {
    if (state().updateAdded) vary::removeVaryHandler(&update);
    state().updateAdded = false;
}

// Called when the queue has run empty. If product information is still being updated, isBusy holds
// and the reload stays pending.
void applyPendingReload() {
    if (state().reloadPending && !isBusy()) load();
}

} // namespace detail

bool start(const char* item) {
    // The platform's purchase facade takes no start notice here: it creates no store service.
    return startImpl(item, "");
}

bool updateSubscription(const char* item, const char* replacedItem) {
    return startImpl(item, replacedItem);
}

bool startImpl(const char* item, const char* replacedItem) {
    // Checked before the catalogue is touched: a start is refused while busy or without a network.
    if (!canStart()) {
        KIV_LOG_WARNING("Fail to start purchase for item '%s', because service is busy...\n",
                        item ? item : "NULL");
        return false;
    }
    const ItemInfo* info = getItemInfo(item);
    if (!info) {
        KIV_LOG_ERROR("Try to buy to unknown item with name '%s'\n", item ? item : "NULL");
        return false;
    }
    // The pointer goes into the catalogue and is used just within this call, before a reload could
    // replace it.
    const ProductInfo* product = getItemProductInfo(item);
    if (!product) return false;
    KIV_LOG_INFO("Starting purchase for item='%s' and product='%s' %s\n", item, product->productId.c_str(),
                 product->isSubscription ? "(subscription)" : "");
    if (product->isSubscription) {
        // Until the store has delivered information in this run, the purchased flag alone does not
        // block a new subscription.
        if (product->hasInfo && product->isPurchased) {
            KIV_LOG_ERROR("Try to subscribe '%s' was failed, because this subscription already purchased and "
                          "active.\n",
                          item);
            return false;
        }
        if (!isSubscriptionSupported()) {
            KIV_LOG_ERROR("Try to subscribe '%s' was failed, because subscriptions are not supported here.\n",
                          item);
            return false;
        }
    }
    const ProductInfo* replaced = nullptr;
    if (replacedItem && *replacedItem) {
        if (!product->isSubscription) {
            KIV_LOG_ERROR("Try to update subscribe was failed, because '%s' is not subscription.\n", item);
            return false;
        }
        if (!isSubscriptionUpdateSupported()) {
            KIV_LOG_ERROR(
                "Try to update subscribe '%s' to '%s' was failed, because update subscriptions are not "
                "supported here.\n",
                item, replacedItem);
            return false;
        }
        replaced = getItemProductInfo(replacedItem);
        if (!replaced) return false;
        // Compares products and not item names, so two different items sharing one subscription
        // product are rejected too.
        if (replaced == product) {
            KIV_LOG_ERROR("Try to update subscribe was failed, because items are identical.\n");
            return false;
        }
    }
    const bool accepted =
        product->isSubscription
            ? platform::startSubscription(product->productId.c_str(), info->name.c_str(),
                                          replaced ? replaced->productId.c_str() : "", &storeDone)
            : platform::startPurchase(product->productId.c_str(), info->name.c_str(), product->isConsumable,
                                      &storeDone);
    if (!accepted) return false;
    // The entry is added after the platform has accepted, so a refused start leaves nothing
    // behind. It waits in sPurchasing until a store report finds it by item name.
    PurchaseState& ps = queue().emplace_back();
    ps.item = info->name;
    ps.status = PurchaseState::sPurchasing;
    // Set by hand because updateQueueFlags runs from processQueue, which is not called here.
    state().anyPurchasing = true;
    updateActivityIndicator();
    return true;
}

// No entry is created, as the items are unknown until the store reports them. The restoring flag
// keeps the service busy until processQueue finds the queue empty, and then the restore event is
// sent.
bool restorePurchases() {
    if (!canStart()) return false;
    const bool accepted = platform::restorePurchases(&storeDone);
    if (accepted) {
        state().restoring = true;
        updateActivityIndicator();
    }
    return accepted;
}

bool collectForgotten() {
    if (!canStart()) return false;
    const bool accepted = platform::collectPendingPurchases(&storeDone);
    // Marks the next store report: entries from it that need validation carry collect_forgotten,
    // and the flag is cleared after that batch.
    if (accepted) state().collectForgotten = true;
    return accepted;
}

void purchaseFinishCallback(const PurchaseResult* results, int count) {
    platform::ParamString bundleId;
    platform::getParam(kBundleIdParam, bundleId);
    // A null array is treated as an empty report. It still reaches processQueue below, which is
    // what ends a restore that found nothing.
    if (!results) count = 0;
    for (int i = 0; i < count; ++i) {
        const PurchaseResult& r = results[i];
        KIV_LOG_INFO("purchaseFinishCallback: status='%s', item='%s', product='%s'\n",
                     resultStatusName(r.status), r.item.c_str(), r.product.c_str());
        const ItemInfo* item = findResultItem(r);
        if (!item) {
            KIV_LOG_ERROR("Couldn't find item for purchased product '%s'! Ignore purchased item... :(\n",
                          r.product.c_str());
            continue;
        }
        PurchaseState* ps = findOpenEntry(item->name.c_str(), r.status);
        if (!ps) {
            // A consume report settles a transaction already validated; without one open it would
            // announce goods the server never accepted.
            if (r.status == PurchaseResult::rConsumed) {
                KIV_LOG_ERROR("Consumed result for item='%s' without a purchase being consumed, ignored\n",
                              item->name.c_str());
                continue;
            }
            // Purchased, restored and failed results without an open entry get a new one at the
            // end, as happens after a restore. The pointer holds until the next append and is not
            // kept beyond this pass of the loop.
            ps = &queue().emplace_back();
            ps->item = item->name;
        }
        ps->isRestored = r.status == PurchaseResult::rRestored;
        if (r.status == PurchaseResult::rPurchased || r.status == PurchaseResult::rRestored) {
            ps->status = PurchaseState::sNeedValidate;
            // A fresh report starts with a full set of tries and no wait, even if the entry was
            // used before.
            ps->failedTries = 0;
            ps->retryDelay = 0.0f;
            ps->params.clear();
            ps->params.addString("bundle_id", bundleId.c_str());
            ps->params.addString("product_id", r.product.c_str());
            // A null receipt or a size of zero or less is sent as empty data, so the server gets
            // the field in each case.
            const int receiptSize = r.receipt && r.receiptSize > 0 ? r.receiptSize : 0;
            ps->params.addData("receipt_data", receiptSize ? r.receipt : "", receiptSize);
            if (state().collectForgotten) {
                const uint8_t one = 1;
                ps->params.addData("collect_forgotten", &one, 1);
            }
        } else if (r.status == PurchaseResult::rConsumed) {
            // The server accepted this purchase before consumption began, so the consume report
            // settles it without a second validation.
            ps->status = PurchaseState::sSucceeded;
        } else {
            ps->status = PurchaseState::sFailed;
        }
    }
    state().collectForgotten = false;
    // Runs after the whole batch is queued, because finishing an entry erases it and sends events,
    // which would upset the loop above.
    processQueue();
}

// Advances the queue by its head. finishPurchase calls back into this function, so a run of
// settled entries is drained one after another, while a head waiting for the store, the server or
// its delay holds back those behind it.
void processQueue() {
    updateQueueFlags();
    if (queue().empty()) {
        if (state().restoring) {
            // Cleared before the event goes out, so a handler that asks canStart no longer sees
            // the restore as running.
            state().restoring = false;
            event::send(EVENT_PURCHASE_RESTORE_FINISHED, nullptr);
        }
        detail::applyPendingReload();
    } else {
        const PurchaseState& head = queue()[0];
        if (head.status == PurchaseState::sNeedValidate && head.retryDelay <= 0.0f)
            validatePurchase(0);
        else if (head.status == PurchaseState::sSucceeded || head.status == PurchaseState::sFailed)
            finishPurchase(0, nullptr);
    }
    updateActivityIndicator();
}

void validatePurchase(unsigned index) {
    // The assertion yields its condition, so a failed check is also handled at run time.
    // finishPurchase checks the index again and just logs when it is out of range.
    if (!KIV_ASSERT_MSG(index < queue().size() && queue()[index].status == PurchaseState::sNeedValidate,
                        "index < gPurchaseQueue.size() && gPurchaseQueue[index].status == "
                        "PurchaseState::sNeedValidate")) {
        KIV_LOG_ERROR("Couldn't validate purchase, it's invalid!\n");
        finishPurchase(index, nullptr);
        return;
    }
    PurchaseState& ps = queue()[index];
    // One request per entry at a time; finishPurchase clears the handle when the answer arrives.
    if (ps.requestHandle) {
        KIV_ASSERT_MSG(false, "ps.requestHandle == 0");
        KIV_LOG_ERROR("Couldn't validate purchase, validating is already in progress!\n");
        return;
    }
    KIV_LOG_INFO("start validating purchase for item='%s'\n", ps.item.c_str());
    ps.requestHandle = GSProtocol::makeRequest(kValidationPath, &ps.params, GSProtocol::getDefaultQueue());
    if (ps.requestHandle) {
        // Counts requests that were really sent, unlike failedTries, which counts the failures.
        ++ps.attempts;
        ps.status = PurchaseState::sValidating;
        state().anyValidating = true;
        return;
    }
    // The game-server client could not take the request (e.g. its queue is full): try again later.
    KIV_LOG_ERROR("Fail to make validation request for item '%s'\n", ps.item.c_str());
    scheduleRetry(ps);
    // scheduleRetry only marks the entry as failed; it has to be finished here to leave the queue
    // and be announced.
    if (ps.status == PurchaseState::sFailed) finishPurchase(index, nullptr);
}

// Ends an entry, or moves it on. With a response it judges the server's answer, which may lead to
// a retry or to consumption instead of the end; without one it announces the status the entry
// already has.
void finishPurchase(unsigned index, const GSProtocol::Response* response) {
    if (!KIV_ASSERT_MSG(index < queue().size(), "index < gPurchaseQueue.size()")) {
        KIV_LOG_ERROR("Couldn't finish purchase, it's invalid!\n");
        return;
    }
    const char* transactionId = "";
    PurchaseState& ps = queue()[index];
    if (response) {
        KIV_LOG_INFO("Finishing purchase with response status %d and for item='%s'\n", response->status,
                     ps.item.c_str());
        // Must be cleared before a retry is planned, since validatePurchase refuses an entry that
        // still has a handle.
        ps.requestHandle = nullptr;
        const int32_t code = response->errorCode;
        const bool completed = response->status == sCompleted;
        ProductInfo* product = getItemProductInfo(ps.item.c_str());
        if (!completed && code == kCodeUnavailable) {
            // Never counted as accepted: the entry waits, unconsumed, and asks again later.
            KIV_LOG_INFO("Validation service is unavailable, try to retry for item='%s'\n", ps.item.c_str());
            scheduleRetry(ps);
            // When the tries are used up the code falls through and the entry is removed as
            // failed.
            if (ps.status != PurchaseState::sFailed) {
                processQueue();
                return;
            }
        } else if (completed || code == kCodeAccepted1 || code == kCodeAccepted2 ||
                   code == kCodeAlreadyConsumed) {
            if (product && product->isConsumable) {
                // consumePurchase insists on this status. The entry stays queued until the store
                // confirms, and it then finishes without a response, so the event of a consumable
                // carries an empty transaction id.
                ps.status = PurchaseState::sNeedConsume;
                if (code == kCodeAlreadyConsumed) ps.isAlreadyConsumed = true;
                consumePurchase(index);
                return;
            }
            ps.status = PurchaseState::sSucceeded;
            if (response->info.isValid())
                transactionId = response->info.getElement("transaction_id").getString("");
        } else {
            ps.status = PurchaseState::sFailed;
        }
        // Ownership follows the server's verdict in both directions: a rejected validation also
        // takes the purchased mark away.
        if (product && !product->isConsumable) product->isPurchased = ps.status == PurchaseState::sSucceeded;
    } else {
        KIV_LOG_INFO("Finishing purchase without response for item='%s'\n", ps.item.c_str());
    }
    PurchaseFinishInfo info;
    if (ps.status == PurchaseState::sSucceeded)
        info.result = ps.isRestored          ? PurchaseFinishInfo::rRestored
                      : ps.isAlreadyConsumed ? PurchaseFinishInfo::rAlreadyConsumed
                                             : PurchaseFinishInfo::rPurchased;
    // The item name is copied before the erase, because ps refers into the vector and is invalid
    // afterwards.
    info.item = ps.item;
    info.transactionId = transactionId;
    queue().erase(queue().begin() + long(index));
    // Sent after the erase, so a handler sees the queue without this entry, and before the next
    // head is worked on.
    event::send(EVENT_PURCHASE_FINISHED, &info);
    processQueue();
}

void consumePurchase(unsigned index) {
    if (!KIV_ASSERT_MSG(index < queue().size() && queue()[index].status == PurchaseState::sNeedConsume,
                        "index < gPurchaseQueue.size() && gPurchaseQueue[index].status == "
                        "PurchaseState::sNeedConsume")) {
        KIV_LOG_ERROR("Couldn't consume purchase, it's invalid!\n");
        finishPurchase(index, nullptr);
        return;
    }
    PurchaseState& ps = queue()[index];
    // Set before the platform call, because findOpenEntry looks for this status when the consume
    // report comes in.
    ps.status = PurchaseState::sConsuming;
    KIV_LOG_INFO("Start consuming purchase for item='%s'\n", ps.item.c_str());
    const ProductInfo* product = getItemProductInfo(ps.item.c_str());
    if (!product) {
        KIV_LOG_ERROR("Fail to consume purchase with item name '%s', its not found!\n", ps.item.c_str());
        finishPurchase(index, nullptr);
        return;
    }
    // If the platform refuses, no report will follow, so the entry is finished now. Its status is
    // not sSucceeded, and the event does not announce a success.
    if (!platform::consumePurchase(product->productId.c_str(), ps.item.c_str(), &storeDone))
        finishPurchase(index, nullptr);
}

void update(float dt) {
    if (queue().empty()) return;
    // Counts down without going below zero: a delay of 0.5 with dt 0.2 leaves 0.3, and one of 0.1
    // becomes exactly 0, which the test below accepts as ready.
    for (PurchaseState& ps : queue())
        if (ps.retryDelay > 0.0f) ps.retryDelay = ps.retryDelay > dt ? ps.retryDelay - dt : 0.0f;
    // Picks up a head that became ready to work (a retry whose delay ran out).
    const int status = queue()[0].status;
    if ((status == PurchaseState::sNeedValidate && queue()[0].retryDelay <= 0.0f) ||
        status == PurchaseState::sSucceeded || status == PurchaseState::sFailed)
        processQueue();
}

bool isPurchaseInProgress() {
    const detail::State& s = state();
    // A restore or a validation blocks with any publisher; the publisher matters just for the
    // cases below.
    if (s.restoring || s.anyValidating) return true;
    if (s.anyPurchasing || !s.queue.empty()) {
        int publisher = platform::kNoWebPublisher;
        platform::getWebPublisher(&publisher);
        return publisher != kPublisherOk;
    }
    return false;
}

bool isBusy() {
    return state().isUpdatingProductInfo || isPurchaseInProgress();
}

// A network type of kNoNetwork refuses new work; entries already queued are not affected by this
// test.
bool canStart() {
    return !isBusy() && platform::getNetworkType() != kNoNetwork;
}

// Stores the setting only. The indicator itself changes at the next updateActivityIndicator, for
// example on the next queue pass.
void setActivityIndicatorEnabled(bool enabled) {
    state().indicatorEnabled = enabled;
}

bool isActivityIndicatorShown() {
    return state().indicatorShown;
}

unsigned getQueueSize() {
    return unsigned(queue().size());
}

// Null past the end. The pointer goes into the vector, so it must not be kept across calls that
// change the queue.
const PurchaseState* getQueueEntry(unsigned index) {
    return index < queue().size() ? &queue()[index] : nullptr;
}

} // namespace purchase
