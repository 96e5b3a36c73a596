// Small operations the game's scripts reach on the game: the music and sound switches and the
// stages of the module tutorial, as class functions of their facades (called on the class table).
#include "native/common/config.h"
#include "native/core/log.h"
#include "native/game/gamesound/gamesound.h"
#include "native/lua/binding.h"
#include "native/media/music/music.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/tutorial/tutorial.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/tools/music_manager.h"

#include <algorithm>

namespace game_functions {
struct MusicManager {};
struct SoundManagerHelper {};
struct TutorialModuleHelper {};
} // namespace game_functions

KIV_LUA_CLASS(game_functions::MusicManager, "MusicManager");
KIV_LUA_CLASS(game_functions::SoundManagerHelper, "SoundManagerHelper");
KIV_LUA_CLASS(game_functions::TutorialModuleHelper, "TutorialModuleHelper");

namespace game_functions {

constexpr int kGameConfig = 0;
constexpr const char* kMusicVolumeKey = "game.musicVolume"; // a percentage
constexpr int kMusicVolumeDefault = 100;
constexpr const char* kModuleTutorialTheme = "module_tutorial";

// The music switches answer 0 whatever happened.
int muteMusic() {
    musicmanager::stop();
    return 0;
}

int unmuteMusic() {
    const int percent =
        gameAPI::configInt(config::get(kGameConfig).getElementByPath(kMusicVolumeKey), kMusicVolumeDefault);
    musicmanager::setVolume(float(std::clamp(percent, 0, 100)) * 0.01f);
    return 0;
}

// The track is a file name inside the music folder; the track already current is left playing.
int playTempMusic(const char* track, bool loop) {
    if (!track) return 0; // the converter has warned
    musicmanager::playTrack(track, loop);
    return 0;
}

// The module tutorial's theme of the current star base, added when missing; -1 without a base.
int moduleTutorialTheme(gameAPI::Tutorial** tutorial) {
    gameAPI::StarBase* starBase = gameAPI::getStarBase();
    if (!starBase) {
        KIV_LOG_WARNING("TutorialModuleHelper: no star base\n");
        return -1;
    }
    *tutorial = starBase->getTutorial();
    const int index = (*tutorial)->getThemeIndex(kModuleTutorialTheme);
    return index >= 0 ? index : (*tutorial)->addNewTheme(kModuleTutorialTheme);
}

bool needTutor1() {
    gameAPI::Tutorial* tutorial = nullptr;
    const int theme = moduleTutorialTheme(&tutorial);
    return theme >= 0 && !tutorial->getThemeParamBool(theme, "stage1done", false);
}

bool needTutor2() {
    gameAPI::Tutorial* tutorial = nullptr;
    const int theme = moduleTutorialTheme(&tutorial);
    return theme >= 0 && tutorial->getThemeParamBool(theme, "stage1done", false) &&
           !tutorial->getThemeParamBool(theme, "stage2done", false);
}

} // namespace game_functions

namespace {
using game_functions::MusicManager;
using game_functions::SoundManagerHelper;
using game_functions::TutorialModuleHelper;
} // namespace

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(MusicManager, classFunctions);
KIV_LUA_CLASS_FUNCTION(MusicManager, getVolume, &musicmanager::getVolume);
KIV_LUA_CLASS_FUNCTION(MusicManager, isPaused, &music::isPaused);
KIV_LUA_CLASS_FUNCTION(MusicManager, setPaused, &music::setPaused);
KIV_LUA_CLASS_FUNCTION(MusicManager, mute, &game_functions::muteMusic);
KIV_LUA_CLASS_FUNCTION(MusicManager, unmute, &game_functions::unmuteMusic);
KIV_LUA_CLASS_FUNCTION(MusicManager, playTemp, &game_functions::playTempMusic);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(SoundManagerHelper, classFunctions);
KIV_LUA_CLASS_FUNCTION(SoundManagerHelper, isMute, &GameSound::isMute);
KIV_LUA_CLASS_FUNCTION(SoundManagerHelper, mute, &GameSound::mute);
KIV_LUA_CLASS_FUNCTION(SoundManagerHelper, unmute, &GameSound::unmute);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(TutorialModuleHelper, classFunctions);
KIV_LUA_CLASS_FUNCTION(TutorialModuleHelper, needTutor1, &game_functions::needTutor1);
KIV_LUA_CLASS_FUNCTION(TutorialModuleHelper, needTutor2, &game_functions::needTutor2);
