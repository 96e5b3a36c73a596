// Actions that scripts build piece by piece (the script class protocol_Action, made by
// createProtocolAction) and the protocol's script functions. A built action is queued through
// the protocol's one path in any mode.
#pragma once

#include "native/lua/binding.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/protocol/protocol.h"

namespace gameAPI {
namespace protocol {

class Action {
public:
    explicit Action(const char* name = "");

    // Each appends one parameter; false, reported "canAdd()", when six are held already. A name
    // longer than 31 characters is cut and logged; a text the parameter refuses (39 bytes or
    // more) is kept as refused, so go() refuses the whole action.
    bool addParamInt(const char* name, int value);
    bool addParamBool(const char* name, bool value);
    bool addParamString(const char* name, const char* value);
    bool addParamFloat(const char* name, float value);
    void setTime(int time); // 0: the server's time when queued

    // Queues the action (star-port run first, countdown restarted, not forced); false when a
    // parameter was refused: nothing is queued and no number taken.
    bool go() const;

    const char* getName() const { return mName.c_str(); }
    int getTime() const { return mTime; }
    int getNumParams() const { return mNumParams; }

private:
    bool add(const Param& param);
    static Param::Name paramName(const char* name);

    SimpleString<64> mName;
    int mTime = 0;
    Param mParams[kMaxActionParams] = {Param("", 0), Param("", 0), Param("", 0),
                                       Param("", 0), Param("", 0), Param("", 0)};
    int mNumParams = 0;
};

Action createAction(const char* name); // createProtocolAction

} // namespace protocol
} // namespace gameAPI

KIV_LUA_CLASS(gameAPI::protocol::Action, "protocol_Action");
