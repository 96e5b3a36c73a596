// The player's battle logs in two lists, its attacks and the defences of its base: each fetched
// from the game server once on a script's request, turned into match logs, and announced to the
// Lua function the script named. One per star base.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/matchlogs/match_log.h"
#include "sources/gameapi/protocol/protocol.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace game_logic::profile_data {
class ProfileData;
}
namespace game_logic::pvp_match {
class PVPMatchLog;
}

namespace gameAPI {

class MatchLogList : public StarBaseModule {
public:
    enum LogType { ltAttack = 0, ltDefence = 1, numLogTypes = 2 };
    static constexpr int kMaxLogs = 20; // per type

    explicit MatchLogList(StarBase* starBase);
    ~MatchLogList();
    void load(const game_logic::profile_data::ProfileData*) { markLoaded(); }

    // logType "attack" or "defence"; the Lua function table.function (or the global function) is
    // called once no request is pending.
    bool makeMatchLogsRequest(const char* logType, const char* table, const char* function);
    bool load(const game_logic::pvp_match::PVPMatchLog& log, bool isAttack);
    void cancelRequests();
    static void abortCallBack();
    static void onEventImpl(uint8_t eventId, void* data);

    int getNum(int type) const;
    MatchLog* getLog(int type, int index) const;
    int getLastLogIndex(int type) const;
    int getNumNewLogs(int type) const;
    int getNumAttackerWins() const;
    bool isLoaded(int type) const { return type >= 0 && type < numLogTypes && mLoaded[type]; }

private:
    void answer(int type, const void* data, uint32_t size, int32_t status);
    bool fits(const MatchLog& log, int type) const;

    std::unique_ptr<MatchLog[]> mPool; // slots type * kMaxLogs + i
    std::vector<MatchLog*> mLogs[numLogTypes];
    bool mLoaded[numLogTypes] = {};
    protocol::HeldRequest mRequests[numLogTypes]; // the pending request of each type
};

} // namespace gameAPI
