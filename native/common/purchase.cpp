#include "native/common/purchase.h"

#include "native/common/config.h"
#include "native/common/purchase_state.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/tools/tools.h"

#include <cstring>

namespace purchase {

namespace detail {
State& state() {
    static State s;
    return s;
}
} // namespace detail

namespace {

using detail::state;

constexpr int kCustomPublisher = 4;

void productInfoDone(void* records, int count) {
    onProductInfo(static_cast<const StoreProductInfo*>(records), count);
}

plist::Elem configItems() {
    return config::get(kPurchasesConfig).getElement("items");
}

plist::Elem configItem(const char* name) {
    if (!name || !*name) return plist::Elem();
    return configItems().getElement(name);
}

void buildCacheFileName() {
    SimpleString<64>& name = state().cacheFileName;
    name = "purchaseCache.plist";
    int publisher = platform::kNoWebPublisher;
    platform::getWebPublisher(&publisher);
    SimpleString<64> publisherName;
    if (!platform::getWebPublisherName(publisher, publisherName)) return;
    name.appendTruncated("_");
    name.appendTruncated(publisherName.c_str());
    if (publisher == kCustomPublisher) {
        platform::ParamString custom;
        platform::getWebPublisherParam("custom_publisher", custom);
        // The parameter comes from the launch: it joins the file name only as one safe segment.
        if (!custom.empty() && (!file::isSafeName(custom.c_str()) || std::strchr(custom.c_str(), '/'))) {
            KIV_LOG_ERROR("Invalid custom publisher name, left out of the purchase cache name\n");
        } else {
            name.appendTruncated("_");
            name.appendTruncated(custom.c_str());
        }
    }
    KIV_LOG_INFO("gPurchaseCacheFileName = '%s'\n", name.c_str());
}

ProductInfo& appendProduct(const char* productId) {
    ProductInfo& p = state().products.emplace_back();
    p.productId.assignTruncated(productId);
    return p;
}

} // namespace

void init() {
    event::registerCallback(EVENT_CONFIGS_UPDATED, &onEvent);
    event::registerCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
    detail::State& s = state();
    s.productInfoReceived = false;
    s.isUpdatingProductInfo = false;
    s.reloadPending = false;
    detail::resetQueue();
    s.indicatorEnabled = true;
    s.indicatorShown = false;
    buildCacheFileName();
    detail::addUpdate();
}

void shutdown() {
    event::unregisterCallback(EVENT_CONFIGS_UPDATED, &onEvent);
    event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
    detail::removeUpdate();
    detail::State& s = state();
    s.products.clear();
    s.items.clear();
    detail::resetQueue();
    s.reloadPending = false;
    s.isUpdatingProductInfo = false;
}

void onEvent(uint8_t eventId, void* data) {
    if (eventId == EVENT_CONFIGS_UPDATED) {
        const uint64_t mask = data ? *static_cast<const uint64_t*>(data) : ~uint64_t(0);
        if (mask & (uint64_t(1) << kPurchasesConfig)) load();
    } else if (eventId == EVENT_GS_REQUEST_FINISHED && data) {
        detail::onRequestFinished(static_cast<const GSProtocol::Response*>(data));
    }
}

void load() {
    detail::State& s = state();
    if (isBusy()) {
        // Rebuilding now would move the items and products that open transactions refer to.
        s.reloadPending = true;
        KIV_LOG_INFO("Purchase config update deferred until the purchase queue is free\n");
        return;
    }
    s.reloadPending = false;
    s.items.clear();
    s.products.clear();
    purchaseCacheLoad();

    const plist::Elem items = configItems();
    const uint32_t numItems = items.getNumElems();
    for (uint32_t i = 0; i < numItems; ++i) {
        const plist::Elem item = items.getElementAt(i);
        if (item.getElement("disabled").getBool(false)) continue;
        const char* name = item.getName();
        if (!name || !*name) {
            KIV_LOG_ERROR("Purchase config item without a name, skipped\n");
            continue;
        }
        if (item.getElementByPath("info.win32.disabled").getBool(false)) continue;
        ItemInfo& info = s.items.emplace_back();
        info.name.assignTruncated(name);
    }

    for (size_t i = 0; i < s.items.size();) {
        ItemInfo& info = s.items[i];
        const plist::Elem item = items.getElement(info.name.c_str());
        const char* productId = item.getElementByPath("win32.product").getString("");
        if (!*productId) productId = item.getElementByPath("default.product").getString("");
        if (!*productId) {
            KIV_LOG_ERROR("Invalid product name for item '%s' in config! Skip item!\n", info.name.c_str());
            s.items.erase(s.items.begin() + long(i));
            continue;
        }
        info.productId.assignTruncated(productId);
        const bool consumable = item.getElement("consumable").getBool(false);
        const bool subscription = item.getElement("subscription").getBool(false);
        if (ProductInfo* existing = findProductInfo(info.productId.c_str())) {
            existing->isConsumable = consumable;
            existing->isSubscription = subscription;
        } else {
            ProductInfo& p = appendProduct(info.productId.c_str());
            p.isConsumable = consumable;
            p.isSubscription = subscription;
            p.title.assignTruncated(item.getElement("def_title").getString(""));
            p.price.assignTruncated(item.getElement("def_price").getString(""));
        }
        ++i;
    }
    purchaseCacheSave();
}

ItemInfo* getItemInfo(const char* name) {
    if (!name || !*name) {
        KIV_LOG_ERROR("Couldn't item info by name! Name is invalid!\n");
        return nullptr;
    }
    for (ItemInfo& info : state().items)
        if (std::strcmp(info.name.c_str(), name) == 0) return &info;
    KIV_LOG_ERROR("Item info with name '%s' not found!\n", name);
    return nullptr;
}

int getNumItems() {
    return int(state().items.size());
}

const char* getItemName(int index) {
    if (index < 0 || index >= getNumItems()) {
        KIV_LOG_ERROR("Couldn't get purcase item name by index. Index is invalid: '%d'\n", index);
        return "";
    }
    return state().items[size_t(index)].name.c_str();
}

ItemInfo* findItemByProductId(const char* productId) {
    if (productId) {
        for (ItemInfo& info : state().items) {
            const ProductInfo* p = findProductInfo(info.productId.c_str());
            if (p && std::strcmp(p->productId.c_str(), productId) == 0) return &info;
        }
    }
    KIV_LOG_WARNING("Couldn't find item by productId '%s'!\n", productId ? productId : "NULL");
    return nullptr;
}

ProductInfo* findProductInfo(const char* productId) {
    if (!productId) return nullptr;
    for (ProductInfo& p : state().products)
        if (std::strcmp(p.productId.c_str(), productId) == 0) return &p;
    return nullptr;
}

ProductInfo* getItemProductInfo(const char* name) {
    const ItemInfo* info = getItemInfo(name);
    return info ? findProductInfo(info->productId.c_str()) : nullptr;
}

const char* getItemTitle(const char* name) {
    const ProductInfo* p = getItemProductInfo(name);
    return p ? p->title.c_str() : "";
}

const char* getItemPrice(const char* name) {
    const ProductInfo* p = getItemProductInfo(name);
    return p ? p->price.c_str() : "";
}

const char* getItemDefPrice(const char* name) {
    return configItem(name).getElement("def_price").getString("");
}

plist::Elem getItemCustomInfo(const char* name) {
    return configItem(name).getElement("custom");
}

bool isItemPurchased(const char* name) {
    const ProductInfo* p = getItemProductInfo(name);
    return p && p->isPurchased;
}

bool isItemSubscription(const char* name) {
    const ProductInfo* p = getItemProductInfo(name);
    return p && p->isSubscription;
}

int getNumProducts() {
    return int(state().products.size());
}

const ProductInfo* getProductAt(int index) {
    if (index < 0 || index >= getNumProducts()) return nullptr;
    return &state().products[size_t(index)];
}

bool isProductInfoReceived() {
    return state().productInfoReceived;
}

bool isSubscriptionSupported() {
    return platform::isSubscriptionSupported();
}

bool isSubscriptionUpdateSupported() {
    return platform::isSubscriptionUpdateSupported();
}

bool updateProductInfo() {
    if (state().productInfoReceived) return false;
    return requestProductInfo();
}

bool requestProductInfo() {
    if (!canStart()) return false;
    const char* products[kMaxRequestIds];
    const char* subscriptions[kMaxRequestIds];
    int numProducts = 0;
    int numSubscriptions = 0;
    for (const ProductInfo& p : state().products) {
        if (p.hasInfo) continue;
        // The catalogue comes from server config: ids beyond an array's room are left out.
        const char** ids = p.isSubscription ? subscriptions : products;
        int& count = p.isSubscription ? numSubscriptions : numProducts;
        if (count < kMaxRequestIds)
            ids[count++] = p.productId.c_str();
        else
            KIV_LOG_WARNING("Too many products to ask the store about, '%s' left out\n", p.productId.c_str());
    }
    if (numProducts > 0) {
        // Set before the call: a store may answer from inside it.
        state().isUpdatingProductInfo = true;
        if (!platform::requestProductsInfo(products, numProducts, subscriptions, numSubscriptions,
                                           &productInfoDone))
            state().isUpdatingProductInfo = false;
    }
    return true;
}

void onProductInfo(const StoreProductInfo* records, int count) {
    detail::State& s = state();
    // The store's answer to no outstanding request (late or repeated) changes nothing.
    if (!s.isUpdatingProductInfo) {
        KIV_LOG_WARNING("Product info from the store arrived without a request, it's ignored!\n");
        return;
    }
    if (!records) count = 0;
    for (int i = 0; i < count; ++i) {
        const StoreProductInfo& r = records[i];
        ProductInfo* p = findProductInfo(r.productId.c_str());
        if (!p) continue;
        if (!r.title.empty() || !r.price.empty()) p->hasInfo = true;
        if (!r.title.empty()) p->title = r.title;
        if (!r.price.empty()) p->price = r.price;
        if (p->isSubscription) p->isPurchased = r.isActive;
    }
    purchaseCacheSave();
    s.isUpdatingProductInfo = false;
    s.productInfoReceived = true;
    event::send(EVENT_PURCHASE_PRODUCT_INFO_UPDATED, nullptr);
    detail::applyPendingReload();
}

void resetProductInfo() {
    for (ProductInfo& p : state().products)
        p.hasInfo = false;
    state().productInfoReceived = false;
}

bool isUpdatingProductInfo() {
    return state().isUpdatingProductInfo;
}

const char* getCacheFileName() {
    return state().cacheFileName.c_str();
}

void purchaseCacheLoad() {
    plist::Element* root = tools::loadPlistFromFile(getCacheFileName(), file::stDocuments);
    if (!root) return;
    const plist::Elem doc(root);
    const uint32_t count = doc.getNumElems();
    for (uint32_t i = 0; i < count; ++i) {
        const plist::Elem child = doc.getElementAt(i);
        const char* name = child.getName();
        if (!child.isValid() || !name) continue;
        ProductInfo& p = appendProduct(name);
        p.title.assignTruncated(child.getElement("title").getString(""));
        p.price.assignTruncated(child.getElement("price").getString(""));
    }
    plist::Element::release(root);
}

void purchaseCacheSave() {
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    const plist::Elem doc(root);
    for (const ProductInfo& p : state().products) {
        const plist::Elem entry = doc.addDict(p.productId.c_str());
        entry.addString("title", p.title.c_str());
        entry.addString("price", p.price.c_str());
    }
    if (!tools::savePlistToFile(getCacheFileName(), file::stDocuments, root, true))
        KIV_LOG_ERROR("Couldn't save %s\n", getCacheFileName());
    plist::Element::release(root);
}

} // namespace purchase
