/*
 * Collects an action's name and up to kMaxActionParams typed parameters in fixed-size storage,
 * then hands them to addAction in one call. The addParam methods share one path: paramName cuts
 * the name to fit, and add checks for room and stores the parameter. Registrations at the end make
 * the class and a few protocol functions callable from Lua.
 */
#include "sources/gameapi/protocol/protocol_action.h"

#include "native/core/log.h"
#include "sources/gameapi/protocol/protocol.h"

#include <cstring>

namespace gameAPI {
namespace protocol {

// A null name becomes an empty one. The length test reads the original text, because mName has
// already lost its tail by then.
Action::Action(const char* name) {
    mName.assignTruncated(name ? name : "");
    if (name && std::strlen(name) > mName.maxLength())
        KIV_LOG_WARNING("Action name '%s' is cut to %u characters\n", name, unsigned(mName.maxLength()));
}

Param::Name Action::paramName(const char* name) {
    Param::Name out;
    out.assignTruncated(name ? name : "");
    if (name && std::strlen(name) > out.maxLength())
        KIV_LOG_WARNING("Parameter name '%s' is cut to %u characters\n", name, unsigned(out.maxLength()));
    return out;
}

// When the array is full the new parameter is dropped and the earlier ones stay. mNumParams
// therefore never passes kMaxActionParams, and go() can hand over the array with that count.
bool Action::add(const Param& param) {
    if (!KIV_REPORT_MSG(mNumParams < kMaxActionParams, "canAdd()")) return false;
    mParams[mNumParams++] = param;
    return true;
}

bool Action::addParamInt(const char* name, int value) {
    return add(Param(paramName(name), int32_t(value)));
}
bool Action::addParamBool(const char* name, bool value) {
    return add(Param(paramName(name), value));
}
bool Action::addParamString(const char* name, const char* value) {
    // A null text still takes up a parameter, as an empty string.
    return add(Param(paramName(name), value ? value : ""));
}
bool Action::addParamFloat(const char* name, float value) {
    return add(Param(paramName(name), value));
}
void Action::setTime(int time) {
    mTime = time;
}

// Leaves the action unchanged, so a second call submits the same name, parameters and time again.
bool Action::go() const {
    if (isAttackReport(mName.c_str())) {
        KIV_LOG_WARNING(
            "protocol_Action:go of '%s' is refused during a battle: the attack reports it itself\n",
            mName.c_str());
        return false;
    }
    return addAction(mName.c_str(), mParams, mNumParams, mTime, true, true, false);
}

Action createAction(const char* name) {
    return Action(name);
}

namespace {

void disableActions(bool disabled) {
    setActionsDisabled(disabled);
}
void sendActionsForced() {
    sendActions(false);
}

} // namespace

} // namespace protocol
} // namespace gameAPI

using gameAPI::protocol::Action;

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Action, value);
// The void signatures hide the bool results from scripts, so a script cannot tell an added
// parameter from a refused one.
KIV_LUA_METHOD_AS(Action, addParamInt, &Action::addParamInt, void(const char*, int));
KIV_LUA_METHOD_AS(Action, addParamBool, &Action::addParamBool, void(const char*, bool));
KIV_LUA_METHOD_AS(Action, addParamString, &Action::addParamString, void(const char*, const char*));
KIV_LUA_METHOD_AS(Action, go, &Action::go, void());
KIV_LUA_FUNCTION(createProtocolAction, &gameAPI::protocol::createAction);
KIV_LUA_FUNCTION(protocol_disableActions, &gameAPI::protocol::disableActions);
KIV_LUA_FUNCTION(protocol_resetNoActionTime, &gameAPI::protocol::resetNoActionTime);
KIV_LUA_FUNCTION(protocol_sendActionsForced, &gameAPI::protocol::sendActionsForced);
