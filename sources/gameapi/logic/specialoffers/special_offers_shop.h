// The shop's crystal-pack campaign: while it runs, a bought crystal pack delivers the campaign
// item of its name (crystals, and hero cards, modules and artifacts that the server grants).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gameAPI {
namespace special_offers_shop {

struct ModuleInfo {
    std::string mName; // a module type group, or an artifact type
    int mCount = 0;
};

struct Item {
    std::string name; // the offer and store product name; empty for "no item"
    int mCrystals = 0;
    int mHeroCards = 0;
    std::vector<ModuleInfo> modules;
    std::vector<ModuleInfo> artifacts;
    int mCrystalsIndex = 0;
    int mOldCrystals = 0;
    int mValue = 0;
    bool mBestValue = false;

    int getModulesNum() const { return int(modules.size()); }
    const char* getModuleType(unsigned index) const;
    int getModuleAmount(unsigned index) const;
    int getArtifactsNum() const { return int(artifacts.size()); }
    const char* getArtifactType(unsigned index) const;
    int getArtifactAmount(unsigned index) const;
};

void load();  // the campaign of the config, while it runs
void clear(); // forgets the items and a running debug purchase
bool isActive();
int64_t getRemainTime(); // seconds to the campaign's end
int getItemsNum();
const Item& getItem(unsigned itemIndex);
const Item& findItem(const char* itemName);
// Delivers the item of the product; false when there is none.
bool applyPurchase(const char* productName, const char* transactionId);
// Asks the server to grant the item; it is delivered once the server has agreed. False when a
// debug purchase runs already or no request could be made.
bool debugPurchase(const char* productName);

} // namespace special_offers_shop
} // namespace gameAPI
