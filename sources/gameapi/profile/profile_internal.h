// State of the profile module shared by its sources (module start and answers, requests, purchases).
#pragma once

#include "native/core/seams.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/profile/profile.h"

namespace GSProtocol {
struct Request;
}

namespace gameAPI {
namespace profile {
namespace detail {

struct State {
    bool inited = false;
    GSProtocol::Queue* gameAPIQueue = nullptr;
    StarBase* starBase = nullptr;
    StarBase* keptStarBase = nullptr;
    int32_t keptSendActionsInterval = 0;
    int32_t keptNextActionNumber = 0;
    SimpleString<256> requestBaseUrl;
    GSProtocol::Request* requestStarBaseHandle = nullptr;
    GSProtocol::Request* searchStarBaseHandle = nullptr;
    GSProtocol::Request* requestAttackHandle = nullptr;
    GSProtocol::Request* requestSetPlayerNameHandle = nullptr;
    SimpleString<64> sourceAccountId;
    SimpleString<64> matchType;
    bool afterVideoAd = false;
    bool premium = false;
    bool miniGameMode = false;
    bool revengeAttack = false;
    bool warAttack = false;
    bool addReinforcementSquad = false;
    int32_t attackUnitGroup = -1;
    GSProtocol::Request* retrySearchHandle = nullptr; // the search in flight that carried a query session
    bool ownerEnterTracked = false;
    bool ownerEnterFinishTracked = false;
};

State& state();

// The hooks the layers above fill.
struct GameHooks {
    SetProfileHook setProfile = nullptr;
    IsGameInitedHook isGameInited = nullptr;
};
extern seams::Slot<GameHooks> gGameHooks;
extern seams::Slot<RestartGameHook> gRestartGame;
extern seams::Slot<ProfileLoadedHook> gProfileLoaded;

// Makes base the current one (null: none). A change stops the star bases' process walks under
// way, as it ends every BaseWatch taken before; all writes of State::starBase go through here.
void setCurrentStarBase(StarBase* base);

// Answers of the requests made here; each returns true when the response was its own.
bool onStarBaseAnswer(GSProtocol::Response* response);
bool onAttackAnswer(GSProtocol::Response* response);
bool onSearchAnswer(GSProtocol::Response* response);
bool onSetNameAnswer(GSProtocol::Response* response);
void onConnectionState(int32_t connectionState, const char* url);
// Starts the action protocol for the current base with the given interval and next number.
void startProtocol(int32_t sendActionsInterval, uint32_t nextActionNumber);
// Purchases finished while no own base was current, credited once one is.
void creditPendingPurchases();
// The base became current: the listeners hear of it and waiting purchases are credited.
void announceReady();

} // namespace detail
} // namespace profile
} // namespace gameAPI
