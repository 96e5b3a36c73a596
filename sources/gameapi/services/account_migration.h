// Account migration: on the old device the scripts obtain a short secret key from the server;
// on the new device the key is checked and the found account shown; when the player confirms,
// the account id switches to the found one and the game side restarts, outside the confirming
// call. Results reach the own base's script handler: "onSecretKeyObtained" (token, ttl),
// "onSecretKeyValidated" (account id, new level, rank), "onSecretKeyInvalidated" (reason).
#pragma once

#include "native/tools/simple_string.h"

#include <cstdint>

namespace gameAPI {
namespace accMigration {

typedef SimpleString<64> AccountId;
// Restarts the game side; it takes the pending account id (takePendingAccountId) once the
// profile is up again. The application root installs its own; without one restartGame() runs.
typedef void (*GameRestarter)();

void init();      // listens for the answers (once)
void shutdown();  // stops listening
bool obtainKey(); // false without a star base
void checkKeyOnServer(const char* key);
// Confirms the switch to accountId; the switch runs at the next tick of the root update queue.
void perform_migration(const char* accountId);
bool takePendingAccountId(AccountId& out); // true when one was pending; it is then forgotten
void onEvent(uint8_t eventId, void* data);

void setGameRestarter(GameRestarter restarter); // null: restartGame()
// Told when a pending account id replaces another one, before it is bound (the offline tutorial
// of the old account ends). Null removes it.
void setAccountReplacedHook(void (*hook)());
// The restart of the game side without the application root: the profile stops and starts,
// then a pending account id is bound with account_new::changeAccountId.
void restartGame();
// Binds a pending account id (after the restart of the profile); false when none was pending.
bool applyPendingAccountId();

bool isKeyRequestActive();
bool isKeyCheckActive();

} // namespace accMigration
} // namespace gameAPI
