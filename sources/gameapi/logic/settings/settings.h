// The player's settings that the server keeps: the interface language. The profile's language is
// applied when the base is built; a language the player picks is applied and, once the base has
// started, reported to the server.
#pragma once

#include "native/core/event.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/protocol/rules/settings_rules.h"

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class Settings : public StarBaseModule, public event::Listener {
public:
    static constexpr int numLanguages = settings::numLanguages;

    explicit Settings(StarBase* starBase);
    ~Settings() override;
    void onEvent(uint8_t, void*) override {}

    bool load(const game_logic::profile_data::ProfileData* info);
    int getLanguage() const; // the localization's current language
    bool setLanguage(int language);

    static int languageFromProto(int value);
    static int languageToProto(int language);

private:
    bool _applyLanguage(int language);
    bool _sendLanguage();
};

} // namespace gameAPI
