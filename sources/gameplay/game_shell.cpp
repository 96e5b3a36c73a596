/*
 * Forwards calls from the game model to hooks installed by the shell and the root, and moves the
 * advisor offer's countdowns between the shared offer object and the profiles. A missing hook is a
 * normal state: the query answers false and the chat call does nothing. Loading and saving use the
 * same record name and the same mode check.
 */
#include "sources/gameplay/game_shell.h"

#include "native/core/log.h"
#include "native/core/plist/ledger.h"
#include "native/core/seams.h"
#include "native/lua/binding.h"
#include "sources/gameapi/logic/offerforadvisor/offer_for_advisor_lua.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"

namespace {

constexpr const char* kOfferForAdvisorRecord = "offer_for_advisor";

// Without a star base, or with one in another mode, load and save return false and touch nothing.
bool offerForAdvisorMode() {
    const gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    return base && (base->getMode() == gameAPI::StarBase::modeOwn ||
                    base->getMode() == gameAPI::StarBase::modeAttack);
}

seams::Slot<bool (*)()> gIsInitedHook({"game::setIsInitedHook", seams::kProgram, seams::kShell,
                                       "the game shell (game::start)"});
seams::Slot<void (*)()> gReconnectChatHook({"game::setReconnectChatHook", seams::kProgram, seams::kStart,
                                            "the root's events (root::init)"});

} // namespace

namespace game {

bool isInited() {
    return gIsInitedHook && gIsInitedHook();
}

void setIsInitedHook(bool (*hook)()) {
    gIsInitedHook = hook;
}

void initOfferForAdvisor() {
    gameAPI::getOfferForAdvisor()->loadConfig();
}

bool loadOfferForAdvisor(plist::Elem localProfile, plist::Elem serverProfile) {
    if (!offerForAdvisorMode()) return false;
    gameAPI::OfferForAdvisor* offer = gameAPI::getOfferForAdvisor();
    const bool local = offer->loadCountdowns(localProfile.getElement(kOfferForAdvisorRecord));
    // Both loads run before the results are joined; calling them inside the || would skip the
    // server record whenever the local one loads. The server's comes second, so it is applied on
    // top of the local one.
    const bool server = offer->loadCountdowns(serverProfile.getElement(kOfferForAdvisorRecord));
    return local || server;
}

bool saveOfferForAdvisor(plist::Elem serverProfile) {
    if (!offerForAdvisorMode() || !serverProfile.isValid()) return false;
    // One record, made whole before it takes the place of the one the server profile holds: no
    // member moves, and a record that cannot be made leaves the old one with its counters.
    const plist::Elem record = serverProfile.addDict(kOfferForAdvisorRecord, [](plist::Elem fresh) {
        // A false result here makes addDict give back an invalid element, which is the failure
        // handled below.
        return gameAPI::getOfferForAdvisor()->saveCountdowns(fresh);
    });
    if (record.isValid()) return true;
    // Logs only when the plist code has not already reported the refusal, so one failure gives one
    // message.
    if (!plist::keptRefusalSaid())
        KIV_LOG_ERROR("The offer counters could not be saved, the server profile keeps its record\n");
    return false;
}

} // namespace game

namespace root {

void reconnectChat() {
    if (gReconnectChatHook) gReconnectChatHook();
}

void setReconnectChatHook(void (*hook)()) {
    gReconnectChatHook = hook;
}

} // namespace root

KIV_LUA_FUNCTION(game_getOfferForAdvisor, &gameAPI::getOfferForAdvisor);
