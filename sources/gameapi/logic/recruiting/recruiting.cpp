/*
 * Holds the recruiting state of the whole module in one object and exchanges it with the game
 * server through four request slots. A request function fills its slot; onEvent finds that slot
 * again by the request's handle, reads the answer into the player's request or the board, and then
 * tells the star base's event handler. The plist functions build a fresh form from those records
 * when called, so a new answer reaches a caller's form only at the next call. init has to run
 * before load, or load leaves the flags alone, and before an answer is due, as it registers
 * onEvent.
 */
#include "sources/gameapi/logic/recruiting/recruiting.h"

#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "native/core/plist/element.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/protocol/answer_door.h"
#include "proto/gs_protocol.pb.h"
#include "proto/profile_data.pb.h"
#include "proto/recruiting.pb.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/playerleague/player_league.h"
#include "sources/gameapi/logic/unlocks/unlocks.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>
#include <cstring>

namespace gameAPI {
namespace recruiting {

namespace {

namespace rc = game_logic::recruiting;

// Indexed by RecruitingBoardFilter, so the order must follow that enum: PlayerRank is 1 and sends
// "player_grade".
constexpr const char* kFilterNames[FiltersCount] = {"average_damage", "player_grade", "crystals_price"};
// One board page keeps at most the room the board makes for its requests, and at most every
// country code there is (ISO 3166-1 has 249); the rest of an answer is refused.
constexpr size_t kMaxBoardRequests = 200;
constexpr size_t kMaxBoardCountries = 256;
constexpr int kSlots = 4;
// The values index handles, kSlotNames and kAnswerLines. A new kind of request needs an entry at
// the same place in both tables and a larger kSlots.
enum Slot { slotRequest, slotAdd, slotBoard, slotBuy };
constexpr const char* kSlotNames[kSlots] = {"gRecruitingRequestHandle", "gRecruitingRequestAddHandle",
                                            "gRecruitingBoardStateHandle", "gRecruitingBuyRequestHandle"};
constexpr const char* kAnswerLines[kSlots] = {"Get responce from gRecruitingRequestHandle, call Event.\n",
                                              "Get responce from gRecruitingRequestAdd, call Event.\n",
                                              "Get responce from gRecruitingBoardSTATE, call Event.\n",
                                              "Get responce from gRecruitingBUYRequest, call Event.\n"};

struct State {
    bool inited = false;
    bool loaded = false;
    // Null means the slot is free; a non-null handle blocks further requests of that kind until
    // onEvent or release clears it.
    GSProtocol::Request* handles[kSlots] = {};
    RecruitingRequest playerRequest;
    Board board;
    bool requestExpired = false;
    bool corporationOpened = false;
    bool firstTutorial = false;
    bool secondTutorial = false;
    bool showCorporateUI = false;
};

// The state is built at the first call and shared by every function here.
State& state() {
    static State s;
    return s;
}

// The protocol counts are unsigned. Clamping keeps a large one from turning negative: 3000000000
// becomes 2147483647.
int32_t recruitingInt(uint32_t value) {
    return int32_t(std::min<uint32_t>(value, INT32_MAX));
}

// Common path of the four slot requests. It refuses while the slot is occupied, and the caller
// learns only whether the request was started; the answer comes through onEvent.
bool makeRecruitingRequest(Slot slot, const char* path, const gs_protocol::KeyValues& args,
                           const char* error) {
    // A reference into the slot, so the assignment below occupies it. When no request could be
    // made the slot holds null again, and a later call may try anew.
    GSProtocol::Request*& handle = state().handles[slot];
    if (handle) return false;
    protocol::sendActions(false);
    handle = protocol::makeRequestDirect(path, &args, profile::getGameAPIQueue());
    if (!KIV_REPORT_MSG(handle, "handle != 0")) {
        KIV_LOG_ERROR("%s\n", error);
        return false;
    }
    return true;
}

// The interface flag is set here directly because load, which otherwise derives it from the unlock
// states, does not run again at this point.
void completeTutorial(int unlockType) {
    Unlocks::getCurrentUnlocks()->openState(unlockType);
    state().showCorporateUI = true;
}

// The previous form is destroyed before its handle is overwritten, as the owner is what keeps it.
// The returned handle names the same element the owner holds, so callers fill it but must not
// destroy it.
plist::Elem newDict(plist::Elem& owner) {
    owner.destroy();
    owner = plist::Elem(plist::Element::create(plist::tDict, nullptr, nullptr));
    return owner;
}

} // namespace

// Overlong texts are cut to the room of their fields. The exported form in info is not touched and
// shows the old values until playerRecruitingRequest rebuilds it.
void RecruitingRequest::load(const rc::RecruitingRequest& message) {
    status = int32_t(message.status());
    playerID.assignTruncated(message.player_id().c_str());
    playerName.assignTruncated(message.player_name().c_str());
    rank = ratings::rankFromGrade(int(message.grade()));
    warDestr = recruitingInt(message.war_destruction());
    assaults = recruitingInt(message.assaults());
    price = recruitingInt(message.price());
    country.assignTruncated(message.country().c_str());
}

// dict is a handle passed by value: the entries land in the caller's element. The same keys serve
// the player's own request and each board row.
void RecruitingRequest::toPlist(plist::Elem dict) const {
    dict.addInt("status", status);
    dict.addString("playerID", playerID.c_str());
    dict.addString("playerName", playerName.c_str());
    dict.addInt("rank", rank);
    dict.addInt("warDestr", warDestr);
    dict.addInt("assaults", assaults);
    dict.addInt("price", price);
    dict.addString("country", country.c_str());
}

void init() {
    State& s = state();
    if (s.inited) return;
    std::fill(std::begin(s.handles), std::end(s.handles), nullptr);
    event::registerCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
    s.inited = true;
}

// Also works without a preceding init, then skipping the unregistration. With the handles
// forgotten, a late answer matches no slot. The received records themselves and the loaded flag
// stay.
void release() {
    State& s = state();
    s.playerRequest.info.destroy();
    s.board.info.destroy();
    std::fill(std::begin(s.handles), std::end(s.handles), nullptr);
    if (s.inited) event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
    s.inited = false;
}

// loaded is cleared even without init, the flags only after it. Records already received and
// requests still waiting are kept.
void reset() {
    State& s = state();
    s.loaded = false;
    if (!s.inited) return;
    s.requestExpired = s.corporationOpened = s.firstTutorial = s.secondTutorial = s.showCorporateUI = false;
}

void load(StarBase* starBase, const game_logic::profile_data::ProfileData* profile) {
    State& s = state();
    // Set ahead of the early returns, so isLoaded is true even when the corporation is still
    // locked or init has not run.
    s.loaded = true;
    Unlocks* unlocks = Unlocks::getCurrentUnlocks();
    const int corporation = unlocks->getState(Unlocks::CORPORATION);
    if (corporation < kUnlockStateTutorial) return; // locked: nothing to load
    if (!s.inited) return;
    // Counts as expired only when a profile is given, carries the field and has it true.
    s.requestExpired =
        profile && profile->has_recruiting_request_expired() && profile->recruiting_request_expired();
    s.corporationOpened = corporation == kUnlockStateOpened;
    s.firstTutorial = corporation == kUnlockStateTutorial;
    s.secondTutorial = unlocks->getState(Unlocks::CORPORATION_PART2) == kUnlockStateTutorial;
    // The first tutorial is dropped without a corporate headquarters. This has to precede the line
    // that derives showCorporateUI, or the interface would show for a tutorial just given up.
    if (!starBase || !starBase->getCorporateHQ()) {
        s.firstTutorial = false;
        KIV_LOG_ERROR("'corporate_hq' isn't exist, 1st tutorial set as broken!\n");
    }
    s.showCorporateUI = s.corporationOpened || s.firstTutorial || s.secondTutorial;
}

bool isLoaded() {
    return state().loaded;
}

bool getPlayerRecruitingRequest() {
    return makeRecruitingRequest(slotRequest, "/proto_gs_api/recruiting/request/state",
                                 gs_protocol::KeyValues(), "player recruiting request error");
}

// Pieces are sent as they stand, empty ones included: "en,de" adds two values, "en,,de" three with
// an empty one between. An empty string adds none but still makes the request.
bool addRequestToBoard(const char* languages) {
    if (!languages) {
        KIV_LOG_ERROR("addRequestToBoard: no languages given\n");
        return false;
    }
    gs_protocol::KeyValues args;
    if (*languages) {
        const char* piece = languages;
        for (;;) {
            const char* comma = std::strchr(piece, ',');
            const std::string value(piece, comma ? size_t(comma - piece) : std::strlen(piece));
            args.addString("languages", value.c_str());
            // Tested after the piece was added, so the last piece, which no comma follows, is sent
            // too.
            if (!comma) break;
            piece = comma + 1;
        }
    }
    return makeRecruitingRequest(slotAdd, "/proto_gs_api/recruiting/request/accept", args,
                                 "add request to board error");
}

// Zero or empty arguments are left out of the request, apart from grade, which is sent even when
// 0. The languages go as one unsplit value here.
bool getRecruitingBoardState(const char* cursor, uint32_t limit, int sort, int grade, const char* languages,
                             uint32_t maxPrice) {
    gs_protocol::KeyValues args;
    // Only the three sort options have names; any other value sends no sort.
    if (sort >= AverageDamage && sort < FiltersCount) args.addString("sort", kFilterNames[sort]);
    if (languages && *languages) args.addString("languages", languages);
    if (maxPrice != 0) args.addValue("max_price", maxPrice);
    if (limit != 0) args.addValue("limit", limit);
    args.addValue("grade", int32_t(grade));
    if (cursor && *cursor) args.addString("cursor", cursor);
    return makeRecruitingRequest(slotBoard, "/proto_gs_api/recruiting/board/state", args,
                                 "get recruitinig board error");
}

// The answer is read as a RecruitingRequest and replaces the player's request in the state, just
// as those of slotRequest and slotAdd do.
bool buyRequest(const char* playerId) {
    if (!playerId) {
        KIV_LOG_ERROR("buyRequest: no player given\n");
        return false;
    }
    gs_protocol::KeyValues args;
    args.addString("player_id", playerId);
    return makeRecruitingRequest(slotBuy, "/proto_gs_api/recruiting/board/purchase", args,
                                 "buy request error");
}

void onEvent(uint8_t eventId, void* data) {
    State& s = state();
    if (eventId != EVENT_GS_REQUEST_FINISHED || !data) return;
    const auto* response = static_cast<const GSProtocol::Response*>(data);
    // Free slots hold null, so an event without a request would otherwise match the first free
    // one.
    if (!response->request) return;
    int slot = 0;
    while (slot < kSlots && s.handles[slot] != response->request)
        ++slot;
    // Requests made elsewhere finish with the same event and are passed over here.
    if (slot == kSlots) return;
    // Freed before the answer is looked at: a failed request does not block its kind, and the
    // handler called at the end can already start the next one.
    s.handles[slot] = nullptr;
    if (response->status != sCompleted) {
        KIV_LOG_INFO("onEvent(EVENT_GS_REQUEST_FINISHED):isn't completed, response is %s.\n",
                     kSlotNames[slot]);
    } else {
        // The size is handed on as an int, so anything above INT32_MAX is refused like an answer
        // without data.
        const bool sized = response->data && response->dataSize <= uint32_t(INT32_MAX);
        const int size = sized ? int(response->dataSize) : 0;
        if (slot == slotBoard) {
            rc::RecruitingBoard message;
            if (sized && answer_door::parse(message, response->data, size_t(size))) {
                // The old board is given up only after the new one parsed; a broken answer leaves
                // it in place.
                s.board.requests.clear();
                s.board.countries.clear();
                s.board.countries.reserve(16);
                for (int i = 0; i < message.countries_size(); ++i) {
                    const std::string& code = message.countries(i);
                    if (code.empty()) continue;
                    // The limit is held against the codes stored so far, not against i, so skipped
                    // empty codes use up no room.
                    if (!readsRecord(i, message.countries_size(), int(s.board.countries.size()),
                                     int(kMaxBoardCountries), [](int) {
                                         KIV_LOG_WARNING("Recruiting board: countries past %zu are refused\n",
                                                         kMaxBoardCountries);
                                     }))
                        break;
                    s.board.countries.emplace_back().assignTruncated(code.c_str());
                }
                s.board.requests.reserve(kMaxBoardRequests);
                // The first requests in the server's order are kept: of 230, 200 are loaded and 30
                // reported as refused.
                const int kept = keptRecords(message.requests_size(), int(kMaxBoardRequests), [&](int rest) {
                    KIV_LOG_WARNING("Recruiting board: %d of %d requests are refused\n", rest,
                                    message.requests_size());
                });
                for (int i = 0; i < kept; ++i)
                    s.board.requests.emplace_back().load(message.requests(i));
            } else {
                KIV_LOG_INFO(
                    "onEvent(EVENT_GS_REQUEST_FINISHED):error in ParseFromArray(), response is %s.\n",
                    kSlotNames[slot]);
            }
        } else {
            rc::RecruitingRequest message;
            if (sized && answer_door::parse(message, response->data, size_t(size)))
                s.playerRequest.load(message);
            else
                KIV_LOG_INFO(
                    "onEvent(EVENT_GS_REQUEST_FINISHED):error in ParseFromArray(), response is %s.\n",
                    kSlotNames[slot]);
        }
        // Logged for every completed request, also when its data could not be parsed.
        KIV_LOG_INFO("%s", kAnswerLines[slot]);
    }
    // Runs after failures as well, so the handler hears of each finished request of the four
    // slots; the getters then still give the earlier data. Without a star base or handler the
    // records are updated silently.
    StarBase* starBase = getStarBase();
    if (GameAPIEventHandler* handler = starBase ? starBase->getEventHandler() : nullptr) {
        if (slot == slotBoard)
            handler->onRecruitingBoardStateResponse();
        else
            handler->onPlayerRequestResponse();
    }
}

plist::Elem playerRecruitingRequest() {
    RecruitingRequest& request = state().playerRequest;
    plist::Elem dict = newDict(request.info);
    request.toPlist(dict);
    return dict;
}

// Both arrays are present even before the first answer, then empty. Rows keep the order of the
// server's answer.
plist::Elem getReqruitingBoardState() {
    Board& board = state().board;
    plist::Elem dict = newDict(board.info);
    plist::Elem requests = dict.addArray("requests");
    for (const RecruitingRequest& request : board.requests)
        request.toPlist(requests.addDict("player"));
    plist::Elem countries = dict.addArray("countries");
    for (const auto& code : board.countries)
        countries.addString("code", code.c_str());
    return dict;
}

const RecruitingRequest& getPlayerRequest() {
    return state().playerRequest;
}

// The reference shows the live state: the next board answer refills both vectors, so references to
// single entries must not be kept across events.
const Board& getBoard() {
    return state().board;
}

bool isPlayerRequestExpired() {
    return state().requestExpired;
}

void setPlayerRequestExpiredSee() {
    State& s = state();
    if (!s.requestExpired) return;
    // Cleared first, so a second call returns early and the server is told once; only load can set
    // the flag again.
    s.requestExpired = false;
    protocol::sendActions(false);
    gs_protocol::KeyValues none;
    // The handle goes into no slot, so this request blocks none of the others and onEvent ignores
    // its answer.
    GSProtocol::Request* handle = protocol::makeRequestDirect(
        "/proto_gs_api/recruiting/request/set_player_see_expired", &none, profile::getGameAPIQueue());
    if (!KIV_REPORT_MSG(handle, "handle != 0")) KIV_LOG_ERROR("setPlayerRequestExpiredSee\n");
}

bool isShowCorporateUI() {
    return state().showCorporateUI;
}

void tutorial1stComplete() {
    state().firstTutorial = false;
    completeTutorial(Unlocks::CORPORATION);
}

void tutorial2ndComplete() {
    state().secondTutorial = true;
    completeTutorial(Unlocks::CORPORATION_PART2);
}

} // namespace recruiting
} // namespace gameAPI
