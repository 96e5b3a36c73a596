// The star base's tutorial: whether it still runs, and its themes (one per tutorial chapter the
// scripts run), each with completed steps, a completed flag and named parameters. Every change a
// script makes to a theme is reported with "set_tutorial_info"; the tutorial attack themes are
// completed when the tutorial attack ends. While the tutorial runs the object listens to the
// attack's status changes.
#pragma once

#include "native/core/event.h"
#include "native/tools/simple_string.h"
#include "native/tools/uni_param.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"

#include <cstdint>
#include <vector>

namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class Tutorial : public StarBaseModule, public event::Listener {
public:
    // Themes a load keeps, in the answer's order: a theme is one chapter the tutorial scripts run,
    // and the offline state restores as many finished ones. Further records are passed over with
    // one log line. Scripts add themes up to the same count.
    static constexpr int kMaxThemes = 128;
    using Param = UniParam<40>; // read with getValue<int32_t>, getValue<float>, getValue<bool>

    struct Theme {
        SimpleString<32> name;
        int64_t createdTime = 0;
        int64_t changedTime = 0;
        int stage = 0; // completed steps, at least 1 once added
        bool completed = false;
        std::vector<Param> params;
    };

    explicit Tutorial(StarBase* starBase); // registers for nothing
    ~Tutorial() override;                  // leaves the attack status event
    void onEvent(uint8_t eventId, void* data) override;

    bool load(const game_logic::profile_data::ProfileData* profile);
    bool isActive() const { return mActive; }
    int getTutorialPvpCount() const { return mTutorialPvpCount; }
    int getTutorialPvpMaxWarPoints() const { return mTutorialPvpMaxWarPoints; }

    // A new theme at stage 1, stamped with the server's time, not reported; null for a name the
    // client cannot hold whole (empty or longer than 31 bytes).
    Theme* addTheme(const char* name);
    int getNumThemes() const { return int(mThemes.size()); }
    const Theme* getTheme(int index) const; // null (reported) for a bad index
    int getThemeIndex(const char* name) const;
    const char* getThemeName(int index) const;
    int getThemeCompleteSteps(int index) const;
    bool isThemeComplete(int index) const;
    int64_t getThemeStartTime(int index) const;
    int64_t getThemeUpdateTime(int index) const;
    bool getThemeParamBool(int index, const char* name, bool def) const;
    int getThemeParamInt(int index, const char* name, int def) const;
    float getThemeParamFloat(int index, const char* name, float def) const;
    const char* getThemeParamString(int index, const char* name, const char* def) const;

    // The new theme's index, reported; -1 when refused (a held name, or kMaxThemes held).
    int addNewTheme(const char* name);
    // Whether the answer's theme of the name was refused at the answer door (its parameters past
    // their cap): it is not loaded, and neither added again nor sent.
    bool isThemeRefused(const char* name) const;
    bool setThemeComplete(int index, bool complete);
    bool setThemeCompleteSteps(int index, int numSteps);
    bool setThemeParamBool(int index, const char* name, bool value);
    bool setThemeParamInt(int index, const char* name, int value);
    bool setThemeParamFloat(int index, const char* name, float value);
    bool setThemeParamString(int index, const char* name, const char* value);

    static int getInfo_getReferenceNumMissions() { return 1; }
    static const char* getInfo_getReferenceMissionName(int index);

    bool addNecessaryResources(int crystals, int titan, int energy);
    void tutorialRemoveBuilding(int uid);
    void setTutorialComplete();
    void resetBaseToDefault();
    // Runs first in resetBaseToDefault: the offline tutorial's skip. Null removes it.
    static void setResetHook(void (*hook)());
    void setVideoAdsDisabled(bool disabled) { mVideoAdsDisabled = disabled; }
    bool isVideoAdsDisabled() const { return mVideoAdsDisabled; }

private:
    Theme* theme(int index);
    const Param* findParam(int index, const char* name) const;
    bool setThemeParam(int index, const char* name, const Param& value);
    void sendThemeInfo(int index);

    std::vector<Theme> mThemes;
    std::vector<SimpleString<32>> mRefusedThemes;
    int mTutorialPvpCount = 0;
    int mTutorialPvpMaxWarPoints = 0;
    bool mActive = false;
    bool mVideoAdsDisabled = false;
};

} // namespace gameAPI
