// Fuzzes the module inventory of an own base: replies of "player_modules" and "buy_supply_pack"
// (and the inventory's other requests) handed to it as the game server's answers, between
// operations on the modules, boxes and slots the replies left. No assertion may stop the run and
// no sanitizer may report.
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/modules/inventory.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/support/star_base_engine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

namespace pd = game_logic::profile_data;
using gameAPI::Inventory;
using gameAPI::Module;
using gameAPI::StarBase;

// Inventory requests and purchases each get a handle; answers go to the one asked for.
GSProtocol::Request gHandles[2];

// Sorts requests by URL so that operate can answer them. A purchase path containing "/buy_" gets
// handle 1 and anything else, a null URL included, gets handle 0. Action batches get a handle of
// their own, which answer never names, so they stay unanswered.
GSProtocol::Request* answerAll(const char* url, GSProtocol::Queue*) {
    const std::string path = url ? url : "";
    static GSProtocol::Request actions;
    if (path.find("/buy_") != std::string::npos) return &gHandles[1];
    if (path.find("apply_actions") != std::string::npos) return &actions;
    return &gHandles[0];
}

// Sends the finished event for handle 0 or 1 whether or not the preceding operation issued a
// request. The response points into body, so body has to live until the send returns.
void answer(int which, FuzzedDataProvider& in) {
    const std::string body = in.ConsumeRandomLengthString(8192);
    GSProtocol::Response response(&gHandles[which], nullptr, "", 0, nullptr);
    response.status = in.ConsumeBool() ? sCompleted : sFailed;
    response.data = body.data();
    response.dataSize = uint32_t(body.size());
    event::send(EVENT_GS_REQUEST_FINISHED, &response);
}

void installConfigs() {
    // The root is installed while still empty, and the caller fills it through the returned
    // element.
    const auto install = [](const char* name) {
        plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
        config::set(config::getIndexByName(name), root, "");
        return plist::Elem(root);
    };
    plist::Elem modules = install("modules");
    modules.addInt("module_max_level", 5);
    modules.addInt("module_legendary_max_level", 3);
    modules.addInt("buy_slot_price_crystals", 5);
    plist::Elem stats = modules.addArray("module_stat");
    // Ten rows reach past both maximum levels set above (5 and 3); the attack value equals the
    // row's index, so row 7 holds 7.
    for (int level = 0; level <= 9; ++level)
        stats.addDict(nullptr).addInt("tier1_attack", level);
    plist::Elem chests = modules.addDict("chests_content");
    // For "rare" this sets "unlock_rare_box_crystals_price" to 3 and gives the chest one entry,
    // {rare: 1}.
    for (const char* tier : {"simple", "rare", "legendary"}) {
        modules.addInt((std::string("unlock_") + tier + "_box_crystals_price").c_str(), 3);
        chests.addArray(tier).addDict(nullptr).addInt(tier, 1);
    }
    // The name must match the pack operate buys. At 7 crystals, a starting balance of 0 to 200
    // covers both too little and enough.
    plist::Elem pack = install("supply_packs").addDict("module_packs").addDict("pack");
    pack.addInt("cost", 7);
    pack.addString("cost_resource", "crystals");
}

// Maps any signed number to an existing item: with 5 items, -7 gives index 2. An empty inventory
// gives null, which operate passes on as it is.
template <class T>
T* pick(int count, int a, T* (Inventory::*get)(unsigned) const, const Inventory* inventory) {
    return count > 0 ? (inventory->*get)(unsigned(std::abs(a) % count)) : nullptr;
}

void operate(Inventory* inventory, FuzzedDataProvider& in) {
    // One signed byte serves as index, argument and flags. The pointers below are looked up anew
    // for each operation, because an answer can change what the inventory holds.
    const int a = in.ConsumeIntegral<int8_t>();
    Module* module = pick(inventory->getNumModules(), a, &Inventory::getModule, inventory);
    // Dividing by 3 usually selects another module, but both can be the same one, as with a = 0.
    Module* other = pick(inventory->getNumModules(), a / 3, &Inventory::getModule, inventory);
    gameAPI::LockedBox* box = pick(inventory->getNumLockedBoxes(), a, &Inventory::getLockedBox, inventory);
    switch (in.ConsumeIntegralInRange<int>(0, 11)) {
    case 0:
        inventory->requestCurrentModules();
        answer(0, in);
        break;
    case 1:
        inventory->buySupplyPack("pack", in.ConsumeBool());
        answer(1, in);
        break;
    case 2:
        inventory->buyModule("module", a, in.ConsumeIntegralInRange<int>(-2, 20));
        answer(1, in);
        break;
    case 3:
        inventory->openLockedBox(box);
        answer(0, in);
        break;
    case 4:
        inventory->startUpgradeModule(module, other);
        answer(0, in);
        break;
    case 5:
        inventory->activateModule(module);
        break;
    case 6:
        // The remainder keeps the sign, so the last argument runs from -4 to 4.
        inventory->activateModuleToHero(module, in.ConsumeIntegralInRange<int>(-1, 3), a % 5);
        break;
    case 7:
        inventory->deactivateModule(module);
        break;
    case 8:
        in.ConsumeBool() ? inventory->removeModule(module, a & 1) : inventory->removeLockedBox(box, a & 1);
        break;
    case 9:
        inventory->buyNewSlot(a);
        break;
    case 10:
        // Separate bits drive the two flags: a = 2 clears the module's and sets the box's.
        inventory->setModulePlayerSeen(module, a & 1);
        inventory->setLockedBoxPlayerSeen(box, a & 2);
        break;
    default:
        // Reads one index before the first slot and one past the last.
        for (int i = -1; i <= inventory->getBoughtSupplyPackSlotsNum(); ++i) {
            inventory->getSupplyPackSlotModule(i);
            inventory->getSupplyPackSlotHeroCardsCount(i);
        }
        // Adding 3 before the second remainder keeps the slot within 0 to 2: a = -4 gives -1, then
        // 2.
        for (int hero = 0; hero < 3; ++hero)
            if (Module* worn = inventory->getModuleFromHero(hero, unsigned(a % 3 + 3) % 3))
                worn->getAttributeValue(0, false);
        inventory->getNumFreeSlots();
        break;
    }
}

} // namespace

// libFuzzer calls this once before the first input; the configs and the proxy are not installed
// again between inputs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    test::startStarBaseEngine("/tmp/kiv-modules-fuzz-XXXXXX");
    installConfigs();
    gameAPI::protocol::setRequestProxy(&answerAll);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FuzzedDataProvider in(data, size);
    pd::ProfileData profile;
    profile.set_mode(pd::MODE_OWN);
    profile.mutable_player_info()->set_crystals(in.ConsumeIntegralInRange<uint32_t>(0, 200));
    gameAPI::protocol::init(gameAPI::profile::modeOwn, false, "apply_actions", 1000, 1);
    StarBase* base = new StarBase(&profile);
    gameAPI::profile::setStarBase(base);
    gameAPI::profile::switchOwnBaseUrl();
    Inventory* inventory = base->getInventory();
    // An operation begun on the last byte still completes, since an exhausted provider returns
    // range minimums and empty strings: the choice becomes 0, a module request answered as failed
    // with no body.
    for (int i = 0; i < 64 && in.remaining_bytes() > 0; ++i)
        operate(inventory, in);
    base->destroy();
    gameAPI::profile::setStarBase(nullptr);
    gameAPI::protocol::reset();
    return 0;
}
