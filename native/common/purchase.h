// The in-app purchase service, catalogue half: the purchasable items of the "purchases" config, the
// store products they map to, their display titles and prices from the store, and the cache file
// that keeps those between runs. Main thread only; the queue half is purchase_queue.h.
#pragma once

#include "native/core/plist/elem.h"
#include "native/tools/simple_string.h"

#include <cstdint>

constexpr uint8_t EVENT_PURCHASE_PRODUCT_INFO_UPDATED = 66; // no data
constexpr uint8_t EVENT_PURCHASE_FINISHED = 67;             // data: purchase::PurchaseFinishInfo
constexpr uint8_t EVENT_PURCHASE_RESTORE_FINISHED = 68;     // no data

namespace purchase {

constexpr int kPurchasesConfig = 3;
constexpr int kMaxRequestIds = 256; // ids per array of one product-information request

// One purchasable item, in config order.
struct ItemInfo {
    SimpleString<64> name; // key under "items"
    SimpleString<64> productId;
};

// One store product; several items may share it.
struct ProductInfo {
    SimpleString<64> productId;
    bool isConsumable = false;
    bool isSubscription = false;
    SimpleString<256> title;  // UTF-8; the config default until the store delivers one
    SimpleString<128> price;  // as the store formats it
    bool hasInfo = false;     // the store delivered a title or price in this run
    bool isPurchased = false; // active subscription, or a validated non-consumable
};

// One record of the store's product-information answer.
struct StoreProductInfo {
    SimpleString<64> productId;
    SimpleString<256> title;
    SimpleString<128> price;
    bool isActive = false; // subscriptions only
};

void init();
void shutdown();
void onEvent(uint8_t eventId, void* data); // 31 rebuilds the catalogue, 80 goes to the queue
// Rebuilds the catalogue from the config; while busy the rebuild waits until the queue is free.
void load();

// Catalogue queries; pointers stay valid until the next load or shutdown.
ItemInfo* getItemInfo(const char* name);
int getNumItems();
const char* getItemName(int index);
ItemInfo* findItemByProductId(const char* productId);
ProductInfo* findProductInfo(const char* productId);
ProductInfo* getItemProductInfo(const char* name);
const char* getItemTitle(const char* name);
const char* getItemPrice(const char* name);
const char* getItemDefPrice(const char* name);
plist::Elem getItemCustomInfo(const char* name);
bool isItemPurchased(const char* name);
bool isItemSubscription(const char* name);
int getNumProducts();
const ProductInfo* getProductAt(int index); // null outside the list

// Product information from the store.
bool isProductInfoReceived();
bool isSubscriptionSupported();
bool isSubscriptionUpdateSupported();
bool updateProductInfo(); // asks once per run (until resetProductInfo)
bool requestProductInfo();
// The store's completion; as platform::PurchaseCallback the record is the array, the status the count.
void onProductInfo(const StoreProductInfo* records, int count);
void resetProductInfo();
bool isUpdatingProductInfo();

// Cache file in the documents storage.
const char* getCacheFileName();
void purchaseCacheLoad();
void purchaseCacheSave();

} // namespace purchase
