// Delivered goods: the server's sync actions applied to the current star base.
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/lua/luakiv.h"
#include "native/lua/luakivprivate.h"
#include "native/core/call_gate.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/special_offers.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/buildings/military/star_port.h"
#include "sources/gameapi/logic/buildings/military/unit_research.h"
#include "sources/gameapi/logic/drones/drones.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/garbage/garbage.h"
#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/heroes/heroes_inventory.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"
#include "sources/gameapi/logic/advisors/advisor.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/shop/shop_modules.h"
#include "sources/gameapi/logic/specialoffers/special_offers.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/surfaces/surfaces.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/rules/modules_rules.h"
#include "sources/tools/game_tools/game_tools.h"
#include "sources/tools/lua_support/lua_call.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace gameAPI {

namespace so = game_logic::special_offers;
using namespace special_offers;

namespace {

// lua_resource_loader.hasResourcesForBuilding(type name, level); true when the scripts do not
// check resources.
bool hasResourcesForBuilding(const char* typeName, int level) {
    lua_State* L = luaKiv::getLuaState();
    // With no Lua state there is no script to ask; true keeps the callers on the path that tells
    // the handler and asks for no restart.
    if (!L) return true;
    // The tuple holds references to the two parameters, not copies, so both must stay alive until
    // runScriptCall returns.
    const std::tuple<const char* const&, const int&> values(typeName, level);
    luaKiv::ScriptCall call = luaKiv::scriptCallWith(values);
    call.table = "lua_resource_loader";
    call.function = "hasResourcesForBuilding";
    bool defined = true; // a refused call fails
    call.defined = &defined;
    bool result = false;
    call.numResults = 1;
    // Lua truth applies to the value on top of the stack: nil and false read as false, while the
    // number 0 reads as true.
    call.readResult = [](lua_State* S, void* out) { *static_cast<bool*>(out) = lua_toboolean(S, -1) != 0; };
    call.result = &result;
    const int status = luaKiv::runScriptCall(L, call);
    // A function the scripts do not define counts as "resources present". A defined one counts
    // only when the call ends with status 0 and answers true, so a script error leads the callers
    // to a restart.
    return !defined || (status == 0 && result);
}

// What the answer's actions could not do, told of once per kind when the answer is applied: the
// number of actions, with the values of the first.
class Refusals {
public:
    // The attribute counts the hidden this as argument 1, hence 3 for the format and 4 for its
    // values. The kind's pointer is stored, not its text, so pass a string that outlives this
    // object, such as a literal.
    void add(const char* kind, const char* format, ...) __attribute__((format(printf, 3, 4))) {
        Kind* entry =
            std::find_if(mKinds, mKinds + mUsed, [&](const Kind& k) { return !std::strcmp(k.text, kind); });
        if (entry == mKinds + mUsed) {
            if (mUsed == kKinds) return; // more kinds than the actions have
            *(entry = &mKinds[mUsed++]) = Kind{kind, 0, {}};
        }
        // Only the first action of a kind is formatted, later ones just raise the count: UIDs 5, 7
        // and 9 refused for one reason give count 3 and the text "UID 5".
        if (entry->count++ > 0) return;
        va_list args;
        va_start(args, format);
        // Longer text is cut to 95 characters and the terminator.
        std::vsnprintf(entry->first, sizeof entry->first, format, args);
        va_end(args);
    }
    void tell() const {
        for (int i = 0; i < mUsed; ++i)
            KIV_LOG_WARNING("applyActions(): %s: %d actions (the first: %s).\n", mKinds[i].text,
                            mKinds[i].count, mKinds[i].first);
    }

private:
    static constexpr int kKinds = 16;
    struct Kind {
        const char* text;
        int count;
        char first[96];
    };
    // Only the first mUsed entries are filled; the rest must not be read.
    Kind mKinds[kKinds];
    int mUsed = 0;
};

// A handler told of one action may release the base, set another handler or end the action's
// building: each step after a handler's call checks the watch, the handler is looked up at each
// telling, and an action whose building ended is not applied.
struct Applier {
    explicit Applier(StarBase* starBase) : base(starBase) {}

    StarBase* base;
    // Set when a new or upgraded building lacks its resources. It is read once after the loop, so
    // several such buildings cause a single restart.
    bool needsRestart = false;
    profile::BaseWatch watch;
    // Actions refused for a full base, told of once when the answer is applied.
    int buildingsRefused = 0;
    int dronesRefused = 0;
    Refusals refusals;

    // A count of the server that must fit the game's int.
    bool fits(uint32_t value, int type) {
        // 2147483647 passes and 2147483648 is refused. The comparison is unsigned, so it must come
        // before the cast to int, which could turn the value negative.
        if (value <= uint32_t(INT_MAX)) return true;
        refusals.add("a value is out of range", "value %u of action '%d'", value, type);
        return false;
    }

    // The watch is asked before base is touched, so a released base gives null here instead of
    // being read.
    GameAPIEventHandler* handler() const { return watch.holds() ? base->getEventHandler() : nullptr; }
    void changed() const {
        if (GameAPIEventHandler* told = handler()) told->onChangeResourcesCount();
    }

    // The effect of one action; false when it was not applied (no callback then).
    bool apply(const so::SyncAction& action, int type, int out[3]);
    bool buildAdd(const so::SyncAction& action, int out[3]);
    bool buildUpgrade(const so::SyncAction& action, int out[3]);
    bool unitUpgrade(const so::SyncAction& action, int out[3]);
    StarPort* starPort(const so::SyncAction& action);
};

bool Applier::buildAdd(const so::SyncAction& action, int out[3]) {
    // The range, the building limit and the UID are checked before anything is created, so a
    // refusal here leaves the base as it was.
    const uint32_t uid = action.build().uid();
    if (!fits(uid, satBuildAdd)) return false;
    // Counted apart from the other refusals, because its closing message also names the limit.
    if (base->getHeldBuildingsCount() >= StarBase::kMaxBuildings) {
        ++buildingsRefused;
        return false;
    }
    // Buildings, garbage and decorations share one range of UIDs here, so a UID taken by one kind
    // blocks the other two.
    if (base->getBuildingByUID(int(uid)) || base->getGarbageByUID(int(uid)) ||
        base->findDecorationByUID(int(uid))) {
        refusals.add("the UID is already in use, the building is not added", "UID %u", uid);
        return false;
    }
    Building* building = Building::create(action.build(), base);
    if (!building) {
        refusals.add("cannot create building", "UID %u of wire type %d", uid, int(action.build().type()));
        return false;
    }
    // Nothing is taken from this call: the UID reported below is the server's.
    BaseObjectUID::generateUID();
    // The script asked about resources can end the building, so the watch is set up before that
    // call and checked before the pointer is used again.
    const Building::Watch buildingWatch(building);
    const bool hasResources =
        hasResourcesForBuilding(Building::getTypeName(building->getBuildingType()), building->getLevel());
    if (!buildingWatch.holds()) return false;
    if (hasResources) {
        // A building the map refuses is gone again, and one its map object's script ended has
        // left: neither is announced as the offer's reward.
        GameAPIEventHandler* told = handler();
        // Without a handler the building still counts as applied; only a handler that answers
        // false makes the action fail.
        if (told && !told->onBuildingCreated(building)) return false;
        if (!buildingWatch.holds()) return false;
    } else {
        // The building stays in the base and the action still succeeds, but onBuildingCreated is
        // not sent; the restart after the loop takes its place.
        needsRestart = true;
    }
    out[0] = int(uid);
    return true;
}

bool Applier::buildUpgrade(const so::SyncAction& action, int out[3]) {
    const uint32_t uid = action.build().uid();
    // A UID above INT_MAX is treated as not found, so it cannot turn into a negative UID that is
    // then looked up. An unknown building ends the action without an entry in the refusals.
    Building* building = uid <= uint32_t(INT_MAX) ? base->getBuildingByUID(int(uid)) : nullptr;
    if (!building) return false;
    const Building::Watch buildingWatch(building);
    // A running upgrade is ended before the level is written. At level 0 there is no earlier level
    // to return to, so the work is finished; from level 1 up it is cancelled. A level 3 building
    // with an upgrade running is cancelled, then set to the server's level 5.
    if (building->isUpgrading()) {
        if (building->getLevel() > 0)
            building->cancelUpgrade();
        else
            building->finishUpgradeFree();
        if (!buildingWatch.holds()) return false;
    }
    // A level too large for int is lowered to INT_MAX, not refused as fits would do.
    building->setLevel(int(std::min<uint32_t>(action.build().level(), INT_MAX)));
    const bool hasResources =
        hasResourcesForBuilding(Building::getTypeName(building->getBuildingType()), building->getLevel());
    if (!buildingWatch.holds()) return false;
    if (hasResources) {
        if (GameAPIEventHandler* told = handler()) told->onBuildingApiUpdatedFromOffer(uid);
    } else {
        needsRestart = true;
    }
    out[0] = int(uid);
    return true;
}

StarPort* Applier::starPort(const so::SyncAction& action) {
    const uint32_t uid = action.build().uid();
    Building* building = uid <= uint32_t(INT_MAX) ? base->getBuildingByUID(int(uid)) : nullptr;
    // The type check is what makes the static_cast below valid; the callers need only test for
    // null.
    if (!building || building->getBuildingType() != Building::btStarPort) {
        refusals.add("bad building", "UID %u", uid);
        return nullptr;
    }
    return static_cast<StarPort*>(building);
}

bool Applier::unitUpgrade(const so::SyncAction& action, int out[3]) {
    const int unit = units::typeFromProto(action.unit_type());
    if (!fits(action.unit_level(), satUnitUpgrade)) return false;
    const int level = int(action.unit_level());
    const int buildingType = units::getInfo_researcher(unit, level);
    // These three types are the ones treated as BaseUnitResearch, so this test must stay ahead of
    // the static_cast below. A new research building has to be added here too.
    if (buildingType != Building::btAcademy && buildingType != Building::btMachineShop &&
        buildingType != Building::btHeavyVehicleFactory) {
        refusals.add("error in upgrade unit", "building type = %d", buildingType);
        return false;
    }
    auto* research = static_cast<BaseUnitResearch*>(base->getBuildingOfTypeOrNull(buildingType));
    if (!research) {
        refusals.add("cannot create BaseUnitResearch", "building type = %d", buildingType);
        return false;
    }
    // The level's quests complete at once, and a quest's script may release the base or end the
    // building: the finish then stops.
    const Building::Watch researchWatch(research);
    if (!research->setUnitLevelByOffer(unit, level)) {
        refusals.add("error in upgrade unit", "type = %d, level = %d", unit, level);
        return false;
    }
    if (!researchWatch.holds()) return false;
    // The question names no unit, so whatever research is running in this building is finished,
    // after the new level has been stored.
    if (research->isUnitUpgrading()) research->finishUnitUpgradeByOffer();
    out[0] = unit;
    out[1] = level;
    return true;
}

// The caller presets out to -1, and a case fills just the slots it has values for. True means the
// handler will be told of the action, even when the case changed nothing in the base.
bool Applier::apply(const so::SyncAction& action, int type, int out[3]) {
    switch (type) {
    case satBuildAdd:
        return buildAdd(action, out);
    case satBuildUpgrade:
        return buildUpgrade(action, out);
    case satRemoveGarbage: {
        const uint32_t uid = action.garbage_uid();
        // Garbage that is no longer there is no failure: the state the server wants already holds.
        if (uid <= uint32_t(INT_MAX))
            if (Garbage* garbage = base->getGarbageByUID(int(uid))) garbage->removeSilently();
        return true;
    }
    // Nothing is added to the base here; the wire values are only translated for the handler, with
    // -1 for a type or tier that is not recognised.
    case satModuleAdd: {
        modules::ModuleType moduleType;
        modules::ModuleTier tier;
        out[0] =
            modules::moduleTypeFromWire(action.module().module_type(), &moduleType) ? int(moduleType) : -1;
        out[1] = modules::tierFromWire(action.module().tier(), &tier) ? int(tier) : -1;
        out[2] = int(std::min<uint32_t>(action.module().module_level(), INT_MAX));
        return true;
    }
    case satModuleUpdate:
        base->getInventory()->requestCurrentModules();
        return true;
    case satAntimatterAdd:
        if (!fits(action.count(), type)) return false;
        base->creditResource(resources::rtAntimatter, int(action.count()));
        // The handler may release the base during this call, so the lines after it use only the
        // action and out.
        changed();
        out[0] = int(action.count());
        return true;
    case satCrystalsAdd:
    case satCrystalsJeckpotAdd:
        if (!fits(action.count(), type)) return false;
        base->addCrystals(int(action.count()),
                          type == satCrystalsAdd ? "new special offer" : "new special offer jeckpot");
        changed();
        out[0] = int(action.count());
        return true;
    case satReinforcementAdd: {
        if (!fits(action.count(), type)) return false;
        PlayerInfo* info = base->getPlayerInfo();
        // The sum is made in 64 bits so that it cannot overflow: 2147483600 + 100 is 2147483700,
        // which is stored as 2147483647. The handler still hears the offered 100.
        const int64_t total = int64_t(info->getForceUnitCounter()) + action.count();
        info->setForceUnitCounter(int(std::min<int64_t>(total, INT_MAX)));
        out[0] = int(action.count());
        return true;
    }
    case satSetResourcesCount: {
        const int resource = resources::typeFromProto(action.resource().type());
        const uint32_t count = action.resource().count();
        if (!fits(count, type)) return false;
        int32_t settable = 0;
        // When the resource is not settable the base stays unchanged, yet the action succeeds and
        // the handler is told the type and count.
        if (settableResource(action, &settable)) {
            // A count below what the storages hold is refused whole when they cannot give it.
            const int held = base->getResource(settable);
            // addResource takes a difference: with 500 held and a count of 300 it gets -200. Equal
            // amounts skip the call.
            if (int(count) != held && !base->addResource(settable, int(count) - held)) {
                refusals.add("the resource count cannot be set", "type = %d, count = %u", settable, count);
                return false;
            }
        }
        changed();
        out[0] = resource;
        out[1] = int(count);
        return true;
    }
    case satEnabledOrExtendPremiumAdvisor: {
        // An end time becomes a time left: a finish at 1000 with the server at 400 gives 600
        // seconds. An advisor with 600 or more left is not touched, so an offer does not shorten
        // it, and no callback follows.
        const int64_t seconds = int64_t(action.finish_timestamp()) - GSProtocol::getServerTimeCurrent();
        PremiumAdvisor* advisor = base->getPremiumAdvisor();
        if (advisor->getAdvisorTimeLeft() >= seconds) return false;
        const int clamped = int(std::clamp<int64_t>(seconds, INT_MIN, INT_MAX));
        advisor->setAdvisorTimeLeft(clamped);
        out[0] = clamped;
        return true;
    }
    case satStarShipAdd: {
        StarPort* port = starPort(action);
        if (!port) return false;
        if (!port->addShip()) {
            refusals.add("error in add ship", "port %u", port->getUID());
            return false;
        }
        out[0] = int(port->getUID());
        return true;
    }
    case satStarShipUpgrade: {
        StarPort* port = starPort(action);
        if (!port) return false;
        // Ships are numbered from 1 on the wire and from 0 here: 1 becomes 0, and 0 becomes -1.
        // The value is limited to INT_MAX before the cast, so the subtraction cannot overflow.
        const int index = int(std::min<uint32_t>(action.star_ship_index(), INT_MAX)) - 1;
        const int level = int(std::min<uint32_t>(action.star_ship_level(), INT_MAX));
        const Building::Watch portWatch(port);
        // A failed finish is only recorded and the level is still attempted. A failed level is
        // recorded as well, and the action counts as applied either way.
        if (port->isShipUpgrading(index) && !port->finishShipUpgradeByOffer(index))
            refusals.add("error in finish ship upgrade", "index = %d, level = %d", index, level);
        // Finishing the upgrade may end the port, so it is checked before its next use.
        if (!portWatch.holds()) return false;
        if (!port->setShipLevel(index, level))
            refusals.add("error in set ship level", "index = %d, level = %d", index, level);
        out[0] = int(port->getUID());
        return true;
    }
    case satUnitUpgrade:
        return unitUpgrade(action, out);
    case satError:
        // At most 64 characters of the server's text are kept. Returning true means the handler is
        // told of this action, with all three values at -1.
        refusals.add("SyncAction with error", "'%.64s'", action.error().c_str());
        return true;
    case satDroneAdd: {
        if (!fits(action.drone_uid(), type)) return false;
        // The limit is checked before the drone is handed over; refusals are counted apart so that
        // the closing message can name the limit.
        if (base->getDrones()->getAdditionalDronesCount() >= Drones::kMaxAdditionalDrones) {
            ++dronesRefused;
            return false;
        }
        base->getDrones()->addAdditionalDrone(int64_t(action.drone_end_timestamp()), int(action.drone_uid()));
        return true;
    }
    case satHeroCardsAdd:
        if (!fits(action.hero_cards_count(), type)) return false;
        base->getHeroesInventory()->addHeroCards(Hero::typeFromProto(action.hero_type()),
                                                 int(action.hero_cards_count()));
        return true;
    default:
        // Unknown wire types and satSurfaceAdd are dealt with in applyActions, so this catches a
        // known type that has no case above.
        refusals.add("unknown action", "'%d'", type);
        return false;
    }
}

} // namespace

// Applies the actions in the server's order, then writes the collected refusals, then closes with
// the handler and the restart. StarBase::release only queues the free, so the scope below must
// span the whole function.
void SpecialOffers::applyActions(const so::SyncActions& actions) {
    // A reward's handler may release the base: the rest of the actions are not applied.
    const luaKiv::CallScope hold;
    StarBase* base = profile::getStarBase();
    if (!base) {
        KIV_LOG_WARNING("applyActions(): there is no star base, %d actions are not applied.\n",
                        actions.actions_size());
        return;
    }
    Applier applier(base);
    const StarBase::LoadScope loading(*base);
    const profile::BaseWatch& watch = applier.watch;
    bool rewarded = false;
    int unknown = 0;      // actions of no known type, reported once
    int firstUnknown = 0; // the type of the first
    for (const so::SyncAction& action : actions.actions()) {
        SyncActionType parsed;
        const bool known = syncActionTypeFromWire(action.action_type(), &parsed);
        if (!known && unknown++ == 0) firstUnknown = int(action.action_type());
        // An unrecognised type is moved down by one from its wire number, so wire 40 becomes 39.
        // It serves only the two tests below, before the action is skipped.
        const int type = known ? int(parsed) : int(action.action_type()) - 1;
        // In this mode only satCrystalsAdd goes through; satCrystalsJeckpotAdd is skipped too.
        // Unknown types were already counted above, so they are still reported.
        if (base->isEventOwnMode() && type != satCrystalsAdd) continue;
        // Surfaces are marked without a reward callback and do not set rewarded, so an answer
        // holding nothing else ends with kNoOfferRewardAction.
        if (type == satSurfaceAdd) {
            int32_t surface = 0;
            if (surfaceOfAction(action, &surface)) base->getSurfaces()->markPurchased(surface);
            continue;
        }
        if (!known) continue;
        // Made anew for each action, so that no value of an earlier one reaches the handler.
        int out[3] = {-1, -1, -1};
        const bool applied = applier.apply(action, type, out);
        // Checked before the result, because an action that was not applied may also have run a
        // handler that released the base.
        if (!watch.holds()) break;
        if (!applied) continue;
        rewarded = true;
        if (GameAPIEventHandler* told = applier.handler())
            told->onOfferRewardAction(type, out[0], out[1], out[2]);
        if (!watch.holds()) break;
    }
    // The refusals hold their own text and counts, so they can be told even after the base was
    // released.
    applier.refusals.tell();
    if (!KIV_REPORT_MSG(unknown == 0, "syncActionType < numSyncActionTypes"))
        KIV_LOG_WARNING("applyActions(): %d actions of unknown types are not applied (the first: '%d').\n",
                        unknown, firstUnknown);
    if (applier.buildingsRefused)
        KIV_LOG_WARNING("applyActions(): the base holds %d buildings at most: %d buildings are not added.\n",
                        StarBase::kMaxBuildings, applier.buildingsRefused);
    if (!KIV_REPORT_MSG(applier.dronesRefused == 0, "mAdditionalDrones.canAdd()"))
        KIV_LOG_WARNING("applyActions(): %d additional drones at most: %d drones are not added.\n",
                        Drones::kMaxAdditionalDrones, applier.dronesRefused);
    if (!watch.holds()) {
        KIV_LOG_WARNING("applyActions(): the star base was released, the rest is not applied.\n");
        return;
    }
    // When no action was applied the handler still gets one closing call, so it hears of the
    // answer either way.
    if (GameAPIEventHandler* told = rewarded ? nullptr : applier.handler())
        told->onOfferRewardAction(kNoOfferRewardAction, -1, -1, -1);
    // Comes last, after every action and callback, and is not reached when the base was found
    // released above.
    if (applier.needsRestart) game_tools::restartGame();
}

} // namespace gameAPI
