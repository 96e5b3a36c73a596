// The corporations' recruiting board: the player's own request and the board pages from the game
// server, their plist forms for the scripts, and the flags that decide whether the corporation
// interface shows. Module-wide state, from the profile's start (init) to its end (release).
#pragma once

#include "native/core/plist/elem.h"
#include "native/tools/simple_string.h"

#include <cstdint>
#include <vector>

namespace game_logic::profile_data {
class ProfileData;
}
namespace game_logic::recruiting {
class RecruitingRequest;
}

namespace gameAPI {

class StarBase;

namespace recruiting {

enum RecruitingStatus { New = 1, Active, Reserved, Purchased };
enum RecruitingBoardFilter { AverageDamage = 0, PlayerRank, CrystalsPrice, FiltersCount, None };

struct RecruitingRequest {
    int32_t status = 0;
    SimpleString<64> playerID;
    SimpleString<64> playerName;
    int32_t rank = 0; // 0 to 19
    int32_t warDestr = 0;
    int32_t assaults = 0;
    int32_t price = 0;
    SimpleString<8> country;
    plist::Elem info; // the form last exported, owned

    void load(const game_logic::recruiting::RecruitingRequest& message); // all eight fields
    void toPlist(plist::Elem dict) const;
};

struct Board {
    std::vector<RecruitingRequest> requests;
    std::vector<SimpleString<4>> countries;
    plist::Elem info; // the form last exported, owned
};

void init();    // registers for the request events; nothing when done already
void release(); // exported forms destroyed, requests forgotten, unregistered
void reset();   // the flags of a new star base: all false (also the corporate interface)
void load(StarBase* starBase, const game_logic::profile_data::ProfileData* profile);
bool isLoaded(); // load ran for the current base
void onEvent(uint8_t eventId, void* data);

// Requests: false while one of the kind waits or when the request could not be made.
bool getPlayerRecruitingRequest();
bool addRequestToBoard(
    const char* languages); // one "languages" value per comma-separated piece; false for null
bool getRecruitingBoardState(const char* cursor, uint32_t limit, int sort, int grade, const char* languages,
                             uint32_t maxPrice);
bool buyRequest(const char* playerId); // false for null

// The plist forms; each stays valid until the same function's next call or release.
plist::Elem playerRecruitingRequest();
plist::Elem getReqruitingBoardState();
const RecruitingRequest& getPlayerRequest();
const Board& getBoard();

bool isPlayerRequestExpired();
void setPlayerRequestExpiredSee(); // tells the server once the expired request was seen
bool isShowCorporateUI();
// The first and second corporation tutorials are done: their unlock opens (and is reported)
// and the corporate interface shows.
void tutorial1stComplete();
void tutorial2ndComplete();

} // namespace recruiting
} // namespace gameAPI
