/*
 * Keeps the running campaign's items and delivers one to the player's base when its product is
 * bought. load() reads the items and the time window from the config, and the queries answer from
 * these and the server time. load() adds to the list, so clear() has to come before loading again.
 * applyPurchase() finds an item by name, credits its crystals and asks for the current modules.
 * debugPurchase() first asks the server, and onRequestFinished() applies the purchase once that
 * request has completed.
 */
#include "sources/gameapi/logic/specialoffers/special_offers_shop.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/call_gate.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/plist/elem.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/tools/tools.h"
#include "proto/gs_protocol.pb.h"
#include "sources/gameapi/logic/shop/shop_modules.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace gameAPI {
namespace special_offers_shop {

namespace {

// getItem() and findItem() return references into this vector, so load() and clear() can leave
// them dangling. They should not be kept.
std::vector<Item> gItems;
// Server times: the config's 32-bit integers read unsigned.
int64_t gStartTimestamp = 0;
int64_t gFinishTimestamp = 0;
protocol::HeldRequest gRequestHandle;
std::string gDebugPurchaseKey;
const Item kEmptyItem;

// Reading the bits unsigned keeps times after January 2038 positive: a stored -2147483648 becomes
// 2147483648.
int64_t configTime(plist::Elem elem) {
    return int64_t(uint32_t(elem.getInt(0)));
}

void onRequestFinished(uint8_t, void* data) {
    const auto* response = static_cast<const GSProtocol::Response*>(data);
    if (!response || !gRequestHandle.answers(*response)) return;
    // The key is copied and all request state cleared before the delivery, so code that runs from
    // the credit finds no debug purchase pending. Answers to other requests were turned away above
    // and leave this state as it is.
    const std::string key = gDebugPurchaseKey;
    gRequestHandle = nullptr;
    gDebugPurchaseKey.clear();
    event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &onRequestFinished);
    // Only what the server has granted is delivered.
    if (response->status == sCompleted)
        applyPurchase(key.c_str(), "debug");
    else
        KIV_LOG_ERROR(
            "onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is mRequestHandle.\n");
}

} // namespace

// An index out of range is reported and gives null here, while the amount getters give 0. The
// returned text belongs to the item and lives no longer than it.
const char* Item::getModuleType(unsigned index) const {
    return KIV_REPORT_MSG(index < unsigned(modules.size()), "index < (uint)modules.size()")
               ? modules[index].mName.c_str()
               : nullptr;
}

int Item::getModuleAmount(unsigned index) const {
    return KIV_REPORT_MSG(index < unsigned(modules.size()), "index < (uint)modules.size()")
               ? modules[index].mCount
               : 0;
}

const char* Item::getArtifactType(unsigned index) const {
    return KIV_REPORT_MSG(index < unsigned(artifacts.size()), "index < (uint)artifacts.size()")
               ? artifacts[index].mName.c_str()
               : nullptr;
}

int Item::getArtifactAmount(unsigned index) const {
    return KIV_REPORT_MSG(index < unsigned(artifacts.size()), "index < (uint)artifacts.size()")
               ? artifacts[index].mCount
               : 0;
}

void load() {
    plist::Elem config = config::get(config::getIndexByName("shop_offers"));
    gStartTimestamp = configTime(config.getElement("start_timestamp"));
    gFinishTimestamp = configTime(config.getElement("finish_timestamp"));
    const int64_t now = GSProtocol::getServerTimeCurrent();
    // The start belongs to the window and the end does not: with 100 and 200, a load at 199 reads
    // the items and one at 200 reads none. With both times at 0 nothing is loaded.
    if (!(gStartTimestamp <= now && now < gFinishTimestamp)) return;
    // A layout for this build is preferred, then the default one. The layout decides which offers
    // appear and in what order.
    plist::Elem visual = config.getElement("visual").getElement(tools::getBuildName());
    if (!visual.isValid()) visual = config.getElementByPath("visual.default");
    if (!visual.isValid()) return;
    plist::Elem offers = config.getElement("offers");
    for (uint32_t i = 0; i < visual.getNumElems(); ++i) {
        plist::Elem entry = visual.getElementAt(i);
        const char* name = entry.getElement("offer").getString("");
        plist::Elem offer = offers.getElement(name);
        // An entry whose offer is not defined is skipped, so item indexes can differ from layout
        // positions: of A, a missing B and C, C gets index 1.
        if (!offer.isValid()) continue;
        Item item;
        item.name = name;
        item.mCrystals = offer.getElement("crystals").getInt(0);
        plist::Elem cards = offer.getElement("hero_cards");
        // Summed in 64 bits and then clamped: two counts of 2000000000 are stored as 2147483647
        // instead of overflowing.
        int64_t heroCards = 0;
        for (uint32_t c = 0; c < cards.getNumElems(); ++c)
            heroCards += cards.getElementAt(c).getElement("count").getInt(0);
        item.mHeroCards = int(std::clamp<int64_t>(heroCards, INT32_MIN, INT32_MAX));
        plist::Elem modules = offer.getElement("modules");
        for (uint32_t m = 0; m < modules.getNumElems(); ++m) {
            plist::Elem module = modules.getElementAt(m);
            const int count = module.getElement("count").getInt(0);
            if (count != 0)
                item.modules.push_back({module.getElement("module_type_group").getString(""), count});
        }
        plist::Elem artifacts = offer.getElement("artifacts");
        for (uint32_t a = 0; a < artifacts.getNumElems(); ++a) {
            plist::Elem artifact = artifacts.getElementAt(a);
            const int count = artifact.getInt(0);
            // An artifact's type is the name of its element and the count is its value, unlike
            // modules, which have a field for each. A null name must not reach std::string.
            if (count != 0) item.artifacts.push_back({artifact.getName() ? artifact.getName() : "", count});
        }
        // These figures come from the layout entry, while what is delivered comes from the offer
        // itself.
        item.mCrystalsIndex = entry.getElement("crystals_index").getInt(0);
        item.mOldCrystals = entry.getElement("old_crystals").getInt(0);
        item.mValue = entry.getElement("value").getInt(0);
        item.mBestValue = entry.getElement("best_value").getBool(false);
        gItems.push_back(std::move(item));
    }
}

void clear() {
    // The callback is registered exactly while a request has been made, so made() is asked before
    // the handle is cleared.
    if (gRequestHandle.made()) event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &onRequestFinished);
    gRequestHandle = nullptr;
    gDebugPurchaseKey.clear();
    gItems.clear();
}

bool isActive() {
    const int64_t now = GSProtocol::getServerTimeCurrent();
    return now >= gStartTimestamp && now <= gFinishTimestamp && !gItems.empty();
}

int64_t getRemainTime() {
    // Negative once the campaign has ended.
    return gFinishTimestamp - GSProtocol::getServerTimeCurrent();
}

int getItemsNum() {
    return int(gItems.size());
}

// A negative index passed in turns into a huge unsigned one and fails the same range check, which
// yields the empty item.
const Item& getItem(unsigned itemIndex) {
    if (!KIV_REPORT_MSG(itemIndex < unsigned(gItems.size()), "itemIndex < (uint)gItems.size()"))
        return kEmptyItem;
    return gItems[itemIndex];
}

// With duplicate names the first item wins. Callers recognise a miss by the empty name.
const Item& findItem(const char* itemName) {
    if (!KIV_REPORT(itemName)) return kEmptyItem;
    for (const Item& item : gItems)
        if (item.name == itemName) return item;
    return kEmptyItem;
}

// Only the crystals are credited here; for modules the server is asked for the current list. True
// means that the item and the base were found, not that the modules have arrived.
bool applyPurchase(const char* productName, const char* transactionId) {
    const Item& item = findItem(productName);
    if (!KIV_REPORT_MSG(!item.name.empty(), "!item.name.empty()")) return false;
    StarBase* base = getStarBaseChecked();
    if (!base) return false;
    // The credit's handler may release the base: a released base fetches no modules.
    const luaKiv::CallScope hold;
    const profile::BaseWatch watch;
    base->buyCrystals(item.mCrystals, transactionId ? transactionId : "", item.name.c_str());
    if (watch.holds()) base->getInventory()->requestCurrentModules();
    return true;
}

bool debugPurchase(const char* productName) {
    if (gRequestHandle) {
        KIV_LOG_WARNING("debugPurchase(): a debug purchase runs already.\n");
        return false;
    }
    // In that case the callback is still registered, and registering it again would add a second
    // one.
    const bool listening = gRequestHandle.made(); // one that its queue ended without an answer
    gs_protocol::KeyValues args;
    args.addString("purchase_key", productName ? productName : "");
    gRequestHandle = protocol::makeRequest("proto_gs_api/star_base/owner/add_shop_offer", &args,
                                           profile::getGameAPIQueue());
    if (!KIV_REPORT_MSG(gRequestHandle, "mRequestHandle != 0")) {
        // The new handle holds no request, so clear() would no longer remove the callback left
        // from the earlier one.
        if (listening) event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &onRequestFinished);
        return false;
    }
    gDebugPurchaseKey = productName ? productName : "";
    if (!listening) event::registerCallback(EVENT_GS_REQUEST_FINISHED, &onRequestFinished);
    return true;
}

} // namespace special_offers_shop
} // namespace gameAPI
