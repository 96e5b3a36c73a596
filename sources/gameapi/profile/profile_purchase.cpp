// The game's store products: starting a purchase and crediting a finished one to the own base.
// A purchase that finishes while no own base is current waits for the next one.
#include "native/common/purchase.h"
#include "native/common/purchase_queue.h"
#include "native/core/assert.h"
#include "native/core/call_gate.h"
#include "native/core/log.h"
#include "proto/special_offers.pb.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/shop/shop_modules.h"
#include "sources/gameapi/logic/specialoffers/special_offers.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile_internal.h"
#include "sources/gameapi/protocol/protocol.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace gameAPI {
namespace profile {

using detail::state;

namespace {

// How a product is credited. The crystal and advisor kinds go straight to the base, while the
// others first look for an offer slot that sells the product. When no slot does, cOffer fails,
// cOfferElseNothing counts as done and cOfferElseAdvisor buys the advisor.
enum Credit { cCrystals, cOffer, cAdvisor, cAdvisorExtend, cOfferElseNothing, cOfferElseAdvisor };

// The row number is the item number used by the script table PurchaseItem and by
// kFirstSubscription, so a row inserted in the middle would shift the products after it.
const struct {
    const char* name;
    double defaultPrice;
    Credit credit;
    int crystals; // default amount of a crystal product
} kItems[numPurchaseItems] = {
    {"crys500", 4.99, cCrystals, 500},
    {"crys1200", 9.99, cCrystals, 1200},
    {"crys2500", 19.99, cCrystals, 2500},
    {"crys6500", 49.99, cCrystals, 6500},
    {"crys14000", 99.99, cCrystals, 14000},
    {"crys28000", 199.99, cCrystals, 28000},
    {"dblCrys500", 4.99, cOffer, 0},
    {"dblCrys1200", 9.99, cOffer, 0},
    {"dblCrys2500", 19.99, cOffer, 0},
    {"dblCrys6500", 49.99, cOffer, 0},
    {"dblCrys14000", 99.99, cOffer, 0},
    {"advisor_premium", 0.99, cAdvisor, 0},
    {"advisor_premium_extend", 0.99, cAdvisorExtend, 0},
    {"special_offer_1", 19.99, cOffer, 0},
    {"special_offer_2_starter_pack", 1.99, cOfferElseNothing, 0},
    {"orlqpromo099", 0.99, cOffer, 0},
    {"orlqpromo199", 1.99, cOffer, 0},
    {"orlqpromo299", 2.99, cOffer, 0},
    {"orlqpromo499", 4.99, cOffer, 0},
    {"orlqpromo999", 9.99, cOffer, 0},
    {"orlqpromo1499", 14.99, cOffer, 0},
    {"orlqpromo1999", 19.99, cOffer, 0},
    {"orlqpromo3499", 34.99, cOffer, 0},
    {"orlqpromo4999", 49.99, cOffer, 0},
    {"orlqpromo9999", 99.99, cOffer, 0},
    {"advisor", 0.99, cOfferElseAdvisor, 0},
    {"advisor_chief", 4.99, cOfferElseAdvisor, 0},
    {"advisor_high", 9.99, cOfferElseAdvisor, 0},
    {"dblCrys1", 1.0, cOffer, 0},
    {"dblCrys5", 5.0, cOffer, 0},
    {"dblCrys10", 10.0, cOffer, 0},
    {"dblCrys20", 20.0, cOffer, 0},
    {"dblCrys50", 50.0, cOffer, 0},
    {"dblCrys100", 100.0, cOffer, 0},
};
// The row minus 25 is the advisor level: "advisor_high" is row 27, level 2.
constexpr int kFirstSubscription = 25; // "advisor", "advisor_chief", "advisor_high": levels 0..2
constexpr int kNumSubscriptions = 3;
constexpr size_t kMaxWaiting = 32;

// A purchase finished while no own base was current.
struct Waiting {
    // Owned copies, since an entry outlives the event data it was made from.
    std::string item;
    std::string transactionId;
};

// Kept apart from State, so that neither init nor shutdown empties it.
std::vector<Waiting>& waiting() {
    static std::vector<Waiting> list;
    return list;
}

// A base in another mode gives null like no base at all, so purchases are never credited to a base
// that is merely being visited.
StarBase* ownBase() {
    StarBase* base = state().starBase;
    return base && base->getMode() == StarBase::modeOwn ? base : nullptr;
}

const char* resultText(int result) {
    switch (result) {
    case purchase::PurchaseFinishInfo::rPurchased:
        return "purchased";
    case purchase::PurchaseFinishInfo::rRestored:
        return "restored";
    case purchase::PurchaseFinishInfo::rAlreadyConsumed:
        return "already_consumed";
    default:
        return "failed";
    }
}

// Turns the store's price text into a number: "$4.99" gives 4.99. A missing or unusable text falls
// back to the table, 4.99 for item 0. A product outside the table has no default and gives 0.
double dollarPrice(const char* name, int item) {
    const char* text = purchase::getItemDefPrice(name);
    if (!text) text = "";
    KIV_REPORT_MSG(*text && text[0] == '$', "!defPriceStr.empty() && defPriceStr[0] == '$'");
    double price = 0.0;
    if (*text) {
        price = std::strtod(text[0] == '$' ? text + 1 : text, nullptr);
        KIV_REPORT(price > 0);
        KIV_LOG_INFO("Price for '%s' is %lf\n", name, price);
    }
    if (price <= 0 && item < numPurchaseItems) price = kItems[item].defaultPrice;
    return price;
}

// The first offer slot of the types, in order, that sells the product; null when none does.
SpecialOffers* offerSlotSelling(StarBase* base, const char* name, std::initializer_list<int> types) {
    for (int type : types) {
        SpecialOffers* slot = base->getSpecialOffers(type);
        // The first match wins, so the order of types in the caller's list is the priority of the
        // slots.
        if (slot && slot->isValidPurchase(name)) return slot;
    }
    return nullptr;
}

// False when a handler told of the credit released the base: the caller stops there.
bool credit(StarBase* base, int item, const char* name, const char* transactionId) {
    // The handlers may release the base: it is freed after this, and nothing more is sent.
    const luaKiv::CallScope hold;
    // Taken before anything is credited, so it covers each handler that the credit itself may set
    // off.
    const BaseWatch watch;
    dollarPrice(name, item); // the revenue report that takes it sends nothing on this platform
    // An unknown name arrives as numPurchaseItems, one past the table. It is treated as an offer,
    // so a slot can still sell a product the table does not list.
    const Credit kind = item < numPurchaseItems ? kItems[item].credit : cOffer;
    SpecialOffers* offerSlot =
        kind == cCrystals || kind == cAdvisor || kind == cAdvisorExtend
            ? nullptr
            : offerSlotSelling(base, name,
                               {SpecialOffers::SOT_CONSTRUCTOR, SpecialOffers::SOT_CRYSTALS_DISCOUNT,
                                SpecialOffers::SOT_CRYSTALS_DISCOUNT_V2});
    // Stays true for a slot sale, for crystals and for cOfferElseNothing; only the advisor calls
    // and the unknown case can turn it false.
    bool credited = true;
    if (offerSlot) {
        offerSlot->onSpecialOfferPurchased();
    } else {
        switch (kind) {
        case cCrystals:
            // A pack the campaign has no item for is credited as the standard pack.
            if (!special_offers_shop::isActive() ||
                !special_offers_shop::applyPurchase(name, transactionId)) {
                // An "amount" in the store's item data overrides the table: without it, "crys1200"
                // credits 1200.
                const int amount =
                    purchase::getItemCustomInfo(name).getElement("amount").getInt(kItems[item].crystals);
                base->buyCrystals(amount, transactionId, name);
            }
            break;
        case cAdvisor:
        case cAdvisorExtend:
            // Both premium products share this call; the flag tells an extension from a first
            // purchase.
            credited = base->getPremiumAdvisor()->buyPremium(transactionId, kind == cAdvisorExtend, name);
            break;
        case cOfferElseNothing:
            break;
        case cOfferElseAdvisor:
            KIV_LOG_INFO("Advisor '%s' purchased!\n", name);
            credited = base->getPremiumAdvisor()->buy(transactionId, false, name);
            break;
        default:
            // An offer product that no slot sells any more: nothing is credited.
            credited = KIV_REPORT_MSG(false, "!\"Unknown purchased game item!\"");
            break;
        }
    }
    // Checked before base is used again. The scope above only delays the free; a released base
    // must still not be worked on.
    if (!watch.holds()) return false;
    GameAPIEventHandler* handler = base->getEventHandler();
    if (credited) {
        if (handler) handler->onPurchaseSuccess(name);
    } else {
        KIV_LOG_ERROR("Purchase of '%s' (transaction '%s') credited nothing\n", name, transactionId);
        if (handler) handler->onPurchaseFailed(name);
    }
    if (!watch.holds()) return false;
    // Reached only while the same base is current, so the actions sent are those of the base that
    // was credited.
    protocol::sendActions(false);
    return true;
}

} // namespace

// Exact match, upper and lower case included. Callers must compare the result with
// numPurchaseItems before they index the table with it.
int getPurchaseItemByName(const char* name) {
    if (!KIV_REPORT(name)) return numPurchaseItems;
    for (int i = 0; i < numPurchaseItems; ++i)
        if (std::strcmp(kItems[i].name, name) == 0) return i;
    return numPurchaseItems;
}

const char* getPurchaseItemName(int item) {
    if (!KIV_REPORT(item >= 0 && item < numPurchaseItems)) return "";
    return kItems[item].name;
}

// Tells the scripts first, then asks the store. The outcome comes back later as
// EVENT_PURCHASE_FINISHED and is handled in onItemPurchased.
bool startPurchase(int item) {
    if (!KIV_REPORT_MSG(item >= 0 && item < numPurchaseItems, "item < numPurchaseItems")) return false;
    StarBase* base = ownBase();
    if (!KIV_REPORT_MSG(base, "gStarBase && gStarBase->getMode() == StarBase::modeOwn")) return false;
    const char* name = kItems[item].name;
    {
        // The handler may release the base: no purchase starts for a base that is gone.
        const luaKiv::CallScope hold;
        const BaseWatch watch;
        if (GameAPIEventHandler* handler = base->getEventHandler()) handler->onPurchaseStart(name);
        // Past this check base is still the current one, which the advisor lookup below relies on.
        if (!watch.holds()) {
            KIV_LOG_WARNING("startPurchase: the star base was released by onPurchaseStart\n");
            return false;
        }
    }
    // A subscription bought while another is active replaces it: with level 0 active, item 27
    // updates "advisor" to "advisor_high". A level outside 0 to 2 is reported, and the purchase
    // starts as a new one.
    const char* replaced = nullptr;
    PremiumAdvisor* advisor = base->getPremiumAdvisor();
    if (item >= kFirstSubscription && item < kFirstSubscription + kNumSubscriptions && advisor->isActive()) {
        const int level = advisor->getLevel();
        if (level >= 0 && level < kNumSubscriptions)
            replaced = kItems[kFirstSubscription + level].name;
        else
            KIV_REPORT_MSG(false, "!\"Fail to cancel advisor prev subscription!\"");
    }
    return replaced ? purchase::updateSubscription(name, replaced) : purchase::start(name);
}

bool startPurchaseByName(const char* name) {
    const int item = getPurchaseItemByName(name);
    // An unknown name ends here and never reaches the range check in startPurchase.
    return item < numPurchaseItems && startPurchase(item);
}

// Only rPurchased credits anything and only rFailed tells the handler of a failure; restored and
// already consumed results are just logged. Without an own base, results other than rPurchased are
// dropped.
void onItemPurchased(const purchase::PurchaseFinishInfo& result) {
    const char* name = result.item.c_str();
    const int item = getPurchaseItemByName(name);
    // Reported but not refused, since an offer slot may still know the product.
    KIV_REPORT_MSG(item < numPurchaseItems, "gameItem < numPurchaseItems");
    StarBase* base = ownBase();
    if (!base) {
        // Credited at the next own base, even after a restart of the game side.
        if (result.result == purchase::PurchaseFinishInfo::rPurchased && waiting().size() < kMaxWaiting)
            waiting().push_back({name, result.transactionId ? result.transactionId : ""});
        else if (result.result == purchase::PurchaseFinishInfo::rPurchased)
            KIV_LOG_ERROR("Purchase of '%s' dropped: too many purchases wait for the own base\n", name);
        return;
    }
    KIV_LOG_INFO("Purchase result for item '%s' is '%s'.\n", name, resultText(result.result));
    if (result.result == purchase::PurchaseFinishInfo::rPurchased) {
        // The result can be ignored, because the base is not touched after this.
        credit(base, item, name, result.transactionId ? result.transactionId : "");
    } else if (result.result == purchase::PurchaseFinishInfo::rFailed) {
        const luaKiv::CallScope hold;
        const BaseWatch watch;
        if (SpecialOffers* slot = offerSlotSelling(
                base, name, {SpecialOffers::SOT_CONSTRUCTOR, SpecialOffers::SOT_CRYSTALS_DISCOUNT}))
            slot->onSpecialOfferPurchaseFailed();
        if (!watch.holds()) return; // the offer's handler released the base
        if (GameAPIEventHandler* handler = base->getEventHandler()) handler->onPurchaseFailed(name);
    }
}

namespace detail {

// Runs from announceReady each time a base becomes current, and does nothing unless that base is
// the player's own.
void creditPendingPurchases() {
    StarBase* base = ownBase();
    if (!base || waiting().empty()) return;
    std::vector<Waiting> list;
    // The shared list is emptied before the first credit. If a handler leads back here, it finds
    // nothing to credit a second time, and purchases that arrive meanwhile are kept apart from
    // this loop.
    list.swap(waiting());
    for (size_t i = 0; i < list.size(); ++i) {
        const Waiting& entry = list[i];
        KIV_LOG_INFO("Purchase result for item '%s' is 'purchased'.\n", entry.item.c_str());
        // False comes only after the entry itself was processed, so the entries put back start
        // with the next one: of three waiting, a release during the second leaves just the third.
        // True means the same base is still current, so base stays usable for the next round.
        if (credit(base, getPurchaseItemByName(entry.item.c_str()), entry.item.c_str(),
                   entry.transactionId.c_str()))
            continue;
        // A handler released the base: the rest wait for the next own base.
        for (size_t j = i + 1; j < list.size() && waiting().size() < kMaxWaiting; ++j)
            waiting().push_back(list[j]);
        return;
    }
}

} // namespace detail

namespace {
// Pending sync actions of the profile; nothing in this client adds any.
game_logic::special_offers::SyncActions& syncActions() {
    static game_logic::special_offers::SyncActions actions;
    return actions;
}
} // namespace

bool hasSyncActions() {
    return syncActions().actions_size() > 0;
}

void applySyncActions() {
    if (!hasSyncActions()) return;
    SpecialOffers::applyActions(syncActions());
    // Cleared once applied, so a second call finds nothing and returns at the top.
    syncActions().clear_actions();
}

} // namespace profile
} // namespace gameAPI
