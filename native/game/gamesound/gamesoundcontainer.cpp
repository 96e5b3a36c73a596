#include "native/game/gamesound/gamesoundcontainer.h"

#include "native/core/log.h"
#include "native/core/plist/elem.h"
#include "native/core/plist/element.h"
#include "native/game/gamesound/single/gamesoundsingle.h"

#include <cstring>

bool GameSoundContainerTemplate::load(plist::Elem description) {
    if (description.getType() != plist::tArray) return false;
    for (uint32_t i = 0; i < description.getNumElems(); ++i) {
        const plist::Elem elem = description.getElementAt(i);
        const char* name = elem.getType() == plist::tString ? elem.getString("") : "";
        if (!*name) {
            KIV_LOG_ERROR("Invalid sound in container set detected!\n");
            continue;
        }
        if (strlen(name) > SimpleString<64>::maxLength()) {
            KIV_LOG_ERROR("Sound '%.63s...' in Game Sound Template '%s' is too long!\n", name, getName());
            continue;
        }
        if (!mNames.canAdd()) {
            KIV_LOG_ERROR("Game Sound Template '%s' holds %d sounds at most; '%s' is left out!\n", getName(),
                          int(kMaxEntries), name);
            continue;
        }
        mNames.add(SimpleString<64>(name));
    }
    return !mNames.empty();
}

void GameSoundContainerTemplate::resolveEntries() {
    if (mResolved) return;
    mResolved = true;
    mTemplates.clear();
    for (const SimpleString<64>& name : mNames)
        mTemplates.add(GameSoundTemplate::get(name.c_str()));
}

bool GameSoundContainerTemplate::enter() {
    if (mBusy) {
        KIV_LOG_ERROR("Game Sound Template '%s' names itself through its sounds; refused!\n", getName());
        return false;
    }
    mBusy = true;
    return true;
}

GameSound* GameSoundContainerTemplate::createEntry(uint32_t index, const math::Vec2* position) {
    resolveEntries();
    if (index >= mNames.size()) return nullptr;
    if (!enter()) return nullptr;
    GameSound* sound = nullptr;
    if (GameSoundTemplate* templ = mTemplates[index]) {
        sound = templ->create(position);
    } else {
        sound = new GameSoundSingle(mNames[index].c_str());
        if (position) sound->setPosition(*position);
    }
    leave();
    applyTo(sound);
    return sound;
}

bool GameSoundContainerTemplate::preload(bool unload) {
    if (mNames.empty()) return false;
    resolveEntries();
    if (!enter()) return false;
    bool all = true;
    for (uint32_t i = 0; i < mNames.size(); ++i) {
        GameSoundTemplate* templ = mTemplates[i];
        all = (templ ? templ->preload(unload) : preloadSound(mNames[i].c_str(), unload)) && all;
    }
    leave();
    return all;
}
