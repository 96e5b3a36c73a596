// The game account: when an outside account service (Game Center, Facebook, a web publisher's)
// belongs to another star base, or to none yet, that base waits here for the player's choice:
// keep the current base (cancel) or change to the other one (account migration). Also the
// automatic sign-in rules. Main thread only.
#pragma once

#include "native/core/plist/elem.h"

#include <cstdint>

namespace game_account {

constexpr int kNoService = 14;
constexpr uint8_t kEventGameCenterLogin = 100; // data: 1 logged in, 0 or 2 not

// The account services the module drives; the program's by default, tests install recorders.
struct AccountCalls {
    int (*getServiceState)(int service);
    plist::Elem (*getServiceStatusInfo)(int service);
    bool (*connectService)(int service);
    bool (*signInService)(int service);
    bool (*signOutService)(int service);
    const char* (*getAccountId)();
    bool (*existEarlier)();
    void (*performMigration)(const char* accountId);
};
void setAccountCalls(const AccountCalls* calls); // null restores the program's

void init();
void shutdown();
void onEvent(uint8_t eventId, void* data);

bool hasServiceAwaiting();
// Keeps another base's identity awaiting the player's choice; false (and nothing awaits) for a
// refused one: no name, or an existing base without a positive rank or without a name.
bool setupBaseInfo(int service, const char* accountId, bool isNewEmpty, int rank, const char* name);
// False, logged, while no service awaits.
bool cancelServiceAwaiting();
bool changeBase();

const char* getServiceConnectedBaseName();
int getServiceConnectedBaseRank();
bool isServiceConnectedBaseNewEmpty();
bool isFacebookConnected();
bool isGameCenterConnected();
void loginGameCenter();
void showAchievementsUI();
bool signinFacebook();
bool signoutFacebook();

// Automatic sign-in for hosts with web publishers or Game Center; nothing here calls them.
void checkWebServices();
bool checkGameCenterAutoLogin();

} // namespace game_account
