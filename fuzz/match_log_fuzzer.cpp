// Fuzzes match logs and their list on an own base of player "me": match records loaded into a
// detached log and read back through every getter, match-log requests answered with the input's
// bodies (served or failed, in any order), lists loaded directly, the star-base release event, and
// a second list destroyed beside the current one. The input is a sequence of records: an operation
// byte, an argument byte, a two-byte little-endian length and that many payload bytes. No
// assertion may stop the run and no sanitizer may report.
#include "native/core/event.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/profile_data.pb.h"
#include "proto/pvp_match.pb.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/matchlogs/match_log_list.h"
#include "sources/gameapi/logic/modules/locked_box.h"
#include "sources/gameapi/logic/modules/module.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/support/star_base_engine.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace pd = game_logic::profile_data;
namespace pm = game_logic::pvp_match;
using gameAPI::MatchLog;
using gameAPI::MatchLogList;
using gameAPI::StarBase;

// Every request gets a handle of its own; answers name one of the handles given out so far.
GSProtocol::Request gHandles[256];
std::vector<GSProtocol::Request*> gIssued;

GSProtocol::Request* issue(const char*, GSProtocol::Queue*) {
    GSProtocol::Request* handle = &gHandles[gIssued.size() % 256];
    gIssued.push_back(handle);
    return handle;
}

// The own base of player "me": the lists drop the matches it is on the wrong side of.
StarBase* ownBase() {
    pd::ProfileData profile;
    profile.set_mode(pd::MODE_OWN);
    profile.set_player_id("me");
    return new StarBase(&profile);
}

void answer(uint8_t arg, const std::string& body) {
    if (gIssued.empty()) return;
    GSProtocol::Response response(gIssued[(arg >> 1) % gIssued.size()], nullptr, "", 200, nullptr);
    response.status = (arg & 1) ? sFailed : sCompleted;
    response.data = body.data();
    response.dataSize = uint32_t(body.size());
    event::send(EVENT_GS_REQUEST_FINISHED, &response);
}

// Every reader of a log, with an index from the input.
void readLog(MatchLog& log, int index) {
    log.getMatchId();
    log.getAttackerInfoPtr()->getName();
    log.getSpawnedUnitType(index);
    log.getSpawnedUnitCount(index);
    log.getSpawnedUnitLevel(index);
    log.getSavedUnitType(index);
    log.getSavedUnitCount(index);
    log.getSavedUnitLevel(index);
    log.getUsedTechType(index);
    log.getUsedTechCount(index);
    log.getUsedTechLevel(index);
    log.getUsedHeroType(index);
    log.getUsedHeroLevel(index);
    log.getUsedHeroTimestamp(index);
    log.getGrabResources(index);
    log.getTechsRecreationCostByResource(index);
    if (gameAPI::Module* module = log.getRewardModule(index)) module->getAttributeValue(index, false);
    if (gameAPI::LockedBox* box = log.getRewardLockedBox(index)) box->getGuaranteeItemTier(index);
    log.canRecreateUnitsForCorporationCrystals();
    log.canRecreateUnitsForCrystals();
    log.canRecreateUnitsForResource();
    log.recreateUnitsForResource();
}

void readList(MatchLogList* list, int arg) {
    const int type = arg % 3;
    list->getNum(type);
    list->getLastLogIndex(type);
    list->getNumNewLogs(type);
    list->getNumAttackerWins();
    if (MatchLog* log = list->getLog(type, arg / 3)) readLog(*log, arg);
}

void operate(StarBase* base, uint8_t op, uint8_t arg, const std::string& payload) {
    MatchLogList* list = base->getMatchLogList();
    const int index = int(int8_t(arg));
    switch (op % 8) {
    case 0: {
        pm::PVPMatch match;
        if (!match.ParsePartialFromString(payload)) break;
        MatchLog log;
        log.load(match);
        readLog(log, index);
        break;
    }
    case 1: {
        static const char* const kTypes[] = {"attack", "defence", "duel", nullptr};
        list->makeMatchLogsRequest(kTypes[arg % 4], (arg & 4) ? "MatchLogs" : nullptr,
                                   (arg & 8) ? "onMatchLogs" : nullptr);
        break;
    }
    case 2:
        answer(arg, payload);
        break;
    case 3: {
        pm::PVPMatchLog log;
        if (log.ParsePartialFromString(payload)) list->load(log, arg & 1);
        break;
    }
    case 4:
        readList(list, arg);
        break;
    case 5:
        if (arg & 1)
            event::send(EVENT_STAR_BASE_RELEASE, base);
        else if (arg & 2)
            list->cancelRequests();
        else
            MatchLogList::abortCallBack();
        break;
    case 6: {
        // A second list becomes the current one for its life; the base's requests stay its own.
        StarBase* other = ownBase();
        if (arg & 1) other->getMatchLogList()->makeMatchLogsRequest("attack", nullptr, "onMatchLogs");
        other->destroy();
        break;
    }
    default:
        if (MatchLog* log = list->getLog(arg & 1, arg >> 1)) log->resetIsNew();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    test::startStarBaseEngine("/tmp/kiv-match-log-fuzz-XXXXXX");
    gameAPI::protocol::setRequestProxy(&issue);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    gameAPI::protocol::init(gameAPI::profile::modeOwn, false, "apply_actions", 1000, 1);
    StarBase* base = ownBase();
    gameAPI::profile::setStarBase(base);
    gIssued.clear();
    for (int i = 0; i < 64 && size >= 4; ++i) {
        const size_t length = std::min<size_t>(size_t(data[2]) | size_t(data[3]) << 8, size - 4);
        operate(base, data[0], data[1], std::string(reinterpret_cast<const char*>(data + 4), length));
        data += 4 + length;
        size -= 4 + length;
    }
    gameAPI::profile::setStarBase(nullptr);
    base->destroy();
    gameAPI::protocol::reset();
    return 0;
}
