// Game-server errors that are news for the player, not failures: a maintenance notice (errors
// 503 and 4110, with a plist document in the Base64 body) and an attack on the player's base
// (4100). The checker keeps them and hands them to the interface scripts ("GUICallbackCenter")
// once the game's resources are loaded; a maintenance notice wins over an attack notice.
#pragma once

#include "native/core/event.h"

#include <cstdint>

namespace server_error_checker {

constexpr uint8_t kEventGameShutdown = 148; // the game side has shut down: pending notices go
constexpr int kErrorMaintenance = 503;
constexpr int kErrorMaintenanceSoon = 4110;
constexpr int kErrorUnderAttack = 4100;

void init();     // clears the notices and listens to server errors, resources loaded and shutdown
void shutdown(); // drops the notices and stops listening
void onEvent(uint8_t eventId, void* data);

bool _hasMaintenanceInfo(); // tests
bool _isUnderAttack();

} // namespace server_error_checker

// Asks the platform to register for push notifications once the player's own base has a
// building above level 1; it looks once, when the game first listens to input in the own base.
class RegistratorForPushNotifications : public event::Listener {
public:
    ~RegistratorForPushNotifications() override;
    void subscribe();
    void unsubscribe();
    bool isSubscribed() const { return mSubscribed; }
    void onEvent(uint8_t eventId, void* data) override;

private:
    bool mSubscribed = false;
};
