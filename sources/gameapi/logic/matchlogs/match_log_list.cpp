/*
 * Fetches the player's attack and defence logs from the game server and calls a script function
 * once no request is waiting. makeMatchLogsRequest() stores the callback name, counts the request
 * and sends it; onEventImpl() matches the finished request to its type, and answer() parses it and
 * fills the list through load(). The callback name, the current list and the pending count are
 * shared between lists, while request slots and logs belong to one list. Events are received while
 * the count is above zero, so a counted request has to be dropped exactly once.
 */
#include "sources/gameapi/logic/matchlogs/match_log_list.h"

#include "native/lua/binding.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/lua/luakiv.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/protocol/answer_door.h"
#include "native/tools/simple_string.h"
#include "proto/gs_protocol.pb.h"
#include "proto/pvp_match.pb.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"

#include <cstring>
#include <utility>

namespace gameAPI {

namespace {

constexpr const char* kPath = "/proto_gs_api/star_base/owner/match_log";
constexpr const char* kHandleNames[] = {"gAttackMatchLogsHandle", "gDefenceMatchLogsHandle"};

MatchLogList* gCurrent = nullptr;
// One callback for both types: when attack and defence are requested in turn, the function named
// last is the one called.
SimpleString<64> gTable;
SimpleString<64> gFunction;
int gPendingRequests = 0;

void addPending() {
    if (gPendingRequests++ == 0) {
        event::registerCallback(EVENT_GS_REQUEST_FINISHED, &MatchLogList::onEventImpl);
        event::registerCallback(EVENT_STAR_BASE_RELEASE, &MatchLogList::onEventImpl);
    }
}

void dropPending(int count) {
    if (gPendingRequests <= 0) return;
    gPendingRequests = std::max(0, gPendingRequests - count);
    if (gPendingRequests == 0) {
        event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &MatchLogList::onEventImpl);
        event::unregisterCallback(EVENT_STAR_BASE_RELEASE, &MatchLogList::onEventImpl);
    }
}

bool checkType(int type) {
    return KIV_REPORT_MSG(type >= 0 && type < MatchLogList::numLogTypes, "type < numLogTypes");
}

} // namespace

MatchLogList::MatchLogList(StarBase* starBase) : StarBaseModule(starBase) {
    KIV_REPORT_MSG(starBase, "mStarBase");
    gCurrent = this;
    // Forgets a function named through an earlier list, so that it is not called for answers to
    // this one.
    abortCallBack();
    // The pending count stays: it is the sum over every list that waits, and keeps the event
    // callback registered exactly while one does.
}

MatchLogList::~MatchLogList() {
    // Only the current list owns the shared callback state; another list takes back its own
    // requests alone.
    cancelRequests();
    if (gCurrent == this) {
        gCurrent = nullptr;
        abortCallBack();
    }
}

// Forgets the callback name but leaves the requests running: their answers still fill the lists,
// with no script call at the end.
void MatchLogList::abortCallBack() {
    gTable.clear();
    gFunction.clear();
}

void MatchLogList::cancelRequests() {
    // Each slot is emptied before its request is cancelled: the cancellation's finished event
    // then matches no request, so it neither calls the script back nor counts twice.
    int pending = 0;
    for (protocol::HeldRequest& request : mRequests) {
        const protocol::HeldRequest cancelled = std::exchange(request, nullptr);
        if (!cancelled.made()) continue;
        ++pending; // counted while it waited, also when its queue ended it without an answer
        if (GSProtocol::Request* held = cancelled.get()) protocol::cancelRequest(held);
    }
    dropPending(pending);
}

bool MatchLogList::makeMatchLogsRequest(const char* logType, const char* table, const char* function) {
    const char* name = logType ? logType : "";
    int type = -1;
    if (std::strcmp(name, "attack") == 0) type = ltAttack;
    if (std::strcmp(name, "defence") == 0) type = ltDefence;
    if (type < 0) {
        KIV_LOG_ERROR("Wrong type('%s')! Valid types: 'attack', 'defence'\n", name);
        return false;
    }
    // A type that has been loaded is not fetched again, and this call does not lead to a callback
    // either, so a script has to read the list directly after this false.
    if (mLoaded[type]) return false;
    // Stored before the pending check: a repeated call while this type waits returns false, yet
    // replaces the function to be called.
    gTable.assignTruncated(table ? table : "");
    gFunction.assignTruncated(function ? function : "");
    if (mRequests[type]) return false;
    protocol::sendActions(false);
    // Counted before sending, so the event callbacks are registered by the time the request
    // exists; the failure branch takes the count back.
    addPending();
    gs_protocol::KeyValues args;
    args.addString("log_type", name);
    mRequests[type] = protocol::makeRequestDirect(kPath, &args, profile::getGameAPIQueue());
    if (!mRequests[type]) {
        KIV_LOG_ERROR("makeRequest '%s' Failed!\n", kPath);
        dropPending(1);
        return false;
    }
    return true;
}

void MatchLogList::onEventImpl(uint8_t eventId, void* data) {
    MatchLogList* list = gCurrent;
    if (!list) return;
    if (eventId == EVENT_STAR_BASE_RELEASE) {
        list->cancelRequests();
        return;
    }
    if (eventId != EVENT_GS_REQUEST_FINISHED || !data) return;
    const auto* response = static_cast<const GSProtocol::Response*>(data);
    int type = -1;
    for (int t = 0; t < numLogTypes; ++t)
        if (list->mRequests[t].answers(*response)) type = t;
    if (type < 0) return;
    list->mRequests[type] = nullptr;
    list->answer(type, response->data, response->dataSize, response->status);
    // Waits for both types: with two requests out, the first answer calls nothing and the second
    // calls the script once. A failed answer counts too, so the call does not prove that the lists
    // were loaded.
    if (!list->mRequests[ltAttack] && !list->mRequests[ltDefence]) {
        // Taken first: a request the callback makes again keeps the callback it names.
        const SimpleString<64> table = gTable;
        const SimpleString<64> function = gFunction;
        abortCallBack();
        if (!table.empty() && !function.empty())
            luaKiv::callLuaProc(table.c_str(), function.c_str());
        else if (!function.empty())
            luaKiv::callLuaProc(nullptr, function.c_str());
    }
    // Dropped last: if the callback sends a new request, the count goes 1, 2, 1 and the
    // registration stays in place throughout.
    dropPending(1);
}

void MatchLogList::answer(int type, const void* data, uint32_t size, int32_t status) {
    if (status != sCompleted) {
        KIV_LOG_ERROR("(EVENT_GS_REQUEST_FINISHED): response(%s) isn't completed!\n\n", kHandleNames[type]);
        return;
    }
    game_logic::pvp_match::PVPMatchLog log;
    if ((size > 0 && !data) || size > uint32_t(INT32_MAX) || !answer_door::parse(log, data, size)) {
        KIV_LOG_ERROR("(EVENT_GS_REQUEST_FINISHED): response(%s) does not parse: the list stays unloaded\n",
                      kHandleNames[type]);
        return;
    }
    load(log, type == ltAttack);
    // Not reached after a failed status or parse, so in those cases the type can be requested
    // again.
    mLoaded[type] = true;
}

bool MatchLogList::fits(const MatchLog& log, int type) const {
    const char* own = mStarBase->getPlayerId();
    if (!*log.getAttackerPlayerID() || !*log.getDefenserPlayerID()) {
        KIV_LOG_ERROR("Wrong match log with match_id(%s), defenserPlayerID or attackerPlayerID is Empty!\n",
                      log.getMatchId());
        return false;
    }
    if (type == ltDefence && std::strcmp(log.getAttackerPlayerID(), own) == 0) {
        KIV_LOG_ERROR(
            "Wrong match log with match_id(%s), not fit with Defence log type, attaker == playerSelf!\n",
            log.getMatchId());
        return false;
    }
    if (type == ltAttack && std::strcmp(log.getDefenserPlayerID(), own) == 0) {
        KIV_LOG_ERROR(
            "Wrong match log with match_id(%s), not fit with Attack log type, defencer == playerSelf!\n",
            log.getMatchId());
        return false;
    }
    return true;
}

bool MatchLogList::load(const game_logic::pvp_match::PVPMatchLog& log, bool isAttack) {
    if (!mStarBase) return false;
    // Allocated once, on the first non-empty answer, and never resized, because mLogs keeps
    // pointers into it: 2 types of 20 slots make 40, with defence log 3 in slot 1 * 20 + 3 = 23.
    if (log.matches_size() > 0 && !mPool) mPool = std::make_unique<MatchLog[]>(numLogTypes * kMaxLogs);
    const int type = isAttack ? ltAttack : ltDefence;
    for (int i = 0; i < log.matches_size() && i < kMaxLogs; ++i) {
        MatchLog& slot = mPool[size_t(type * kMaxLogs + i)];
        if (slot.isValid()) continue; // a list is loaded once
        if (!slot.load(log.matches(i))) continue;
        // A refused log keeps its slot but is not listed, so list indexes can differ from the
        // server's: if entry 1 of 0 to 2 is refused, entry 2 gets index 1.
        if (fits(slot, type)) mLogs[type].push_back(&slot);
    }
    return true;
}

int MatchLogList::getNum(int type) const {
    return checkType(type) ? int(mLogs[type].size()) : 0;
}

MatchLog* MatchLogList::getLog(int type, int index) const {
    if (!checkType(type)) return nullptr;
    if (!KIV_REPORT_MSG(index >= 0 && size_t(index) < mLogs[type].size(), "index < logs.size()"))
        return nullptr;
    return mLogs[type][size_t(index)];
}

int MatchLogList::getLastLogIndex(int type) const {
    if (!checkType(type)) return -1;
    int best = -1;
    int64_t bestTime = 0;
    // Strictly later wins: for times 50, 80, 80 the result is index 1. A time of 0 or less is
    // never chosen, so -1 can also come from a list that is not empty.
    for (size_t i = 0; i < mLogs[type].size(); ++i)
        if (mLogs[type][i]->getTime() > bestTime) {
            bestTime = mLogs[type][i]->getTime();
            best = int(i);
        }
    return best;
}

int MatchLogList::getNumNewLogs(int type) const {
    if (!checkType(type)) return 0;
    int count = 0;
    for (const MatchLog* log : mLogs[type])
        count += log->isNew() ? 1 : 0;
    return count;
}

int MatchLogList::getNumAttackerWins() const {
    int count = 0;
    for (const MatchLog* log : mLogs[ltAttack])
        count += log->isAttackerWin() ? 1 : 0;
    return count;
}

} // namespace gameAPI

// The values scripts name as fields of MatchLogList.
namespace {
// Scripts see ltDefense while the C++ name is ltDefence; scripts depend on the spelling given
// here.
constexpr luaKiv::EnumEntry kMatchLogListScriptConstants[] = {
    {"MatchLogList", "ltAttack", gameAPI::MatchLogList::ltAttack},
    {"MatchLogList", "ltDefense", gameAPI::MatchLogList::ltDefence},
    {"MatchLogList", "numLogTypes", gameAPI::MatchLogList::numLogTypes},
};
} // namespace
KIV_LUA_ENUMS(kMatchLogListScriptConstants);
