/*
 * Reads a list template's entries, finds out what each name refers to, and makes or preloads the
 * matching sounds. Both jobs run as a walk between enter and leave: the busy mark on each list
 * stops cycles, while the file-level counters belong to the outermost list and limit the whole
 * walk. These counters are shared by all lists, so every successful enter needs its leave.
 */
#include "native/game/gamesound/gamesoundcontainer.h"

#include "native/core/log.h"
#include "native/core/plist/elem.h"
#include "native/core/plist/element.h"
#include "native/game/gamesound/single/gamesoundsingle.h"

#include <cstring>

namespace {

uint32_t gWalkDepth = 0;    // lists entered by the walk in progress
uint32_t gWalk = 0;         // the number of the walk in progress (or the last one)
const char* gWalkRoot = ""; // the name of its outermost list
uint32_t gWalkSounds = 0;   // sounds it made so far
bool gWalkCapped = false;   // the cap was logged

} // namespace

// Bad, overlong and surplus entries are logged and skipped, so the load succeeds if at least one
// name remains. Of 18 good names the first 16 are kept.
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

// Runs at first use, once, so a list may name templates registered after it was loaded.
// mTemplates[i] belongs to mNames[i]; null there means the name is played as a sound file.
void GameSoundContainerTemplate::resolveEntries() {
    if (mResolved) return;
    mResolved = true;
    mTemplates.clear();
    for (const SimpleString<64>& name : mNames)
        mTemplates.add(GameSoundTemplate::get(name.c_str()));
}

// On false nothing was changed, so the caller must not call leave.
bool GameSoundContainerTemplate::enter() {
    if (mBusy) {
        KIV_LOG_ERROR("Game Sound Template '%s' names itself through its sounds; refused!\n", getName());
        return false;
    }
    if (gWalkDepth++ == 0) {
        ++gWalk;
        gWalkRoot = getName();
        gWalkSounds = 0;
        gWalkCapped = false;
    }
    mBusy = true;
    return true;
}

void GameSoundContainerTemplate::leave() {
    mBusy = false;
    --gWalkDepth;
}

GameSound* GameSoundContainerTemplate::createEntry(uint32_t index, const math::Vec2* position) {
    resolveEntries();
    if (index >= mNames.size()) return nullptr;
    // A list that is already busy is inside a walk and joins it; otherwise this single entry
    // becomes a walk of its own.
    const bool outer = !mBusy;
    if (outer && !enter()) return nullptr;
    GameSound* sound = nullptr;
    if (gWalkSounds >= kMaxSounds) {
        if (!gWalkCapped)
            KIV_LOG_ERROR("Game Sound Template '%s' makes %d sounds at most; the rest is left out!\n",
                          gWalkRoot, int(kMaxSounds));
        gWalkCapped = true;
    } else {
        // Counted before the nested create, so an inner list uses up one sound for itself plus its
        // entries. If lists of 16 make all their entries, three inner lists take 17 each, 51 in
        // all, and the fourth gets itself and 12 more before the cap of 64.
        ++gWalkSounds;
        if (GameSoundTemplate* templ = mTemplates[index]) {
            sound = templ->create(position);
        } else {
            sound = new GameSoundSingle(mNames[index].c_str());
            if (position) sound->setPosition(*position);
        }
        applyTo(sound);
    }
    if (outer) leave();
    return sound;
}

// Each list is preloaded once per walk: shared lists do not multiply the work.
bool GameSoundContainerTemplate::preload(bool unload) {
    if (mNames.empty()) return false;
    resolveEntries();
    if (!enter()) return false;
    // enter raises gWalk to at least 1, so the initial 0 means never visited. A list reached twice
    // in a walk returns the stored result.
    if (mPreloadWalk != gWalk) {
        mPreloadWalk = gWalk;
        bool all = true;
        for (uint32_t i = 0; i < mNames.size(); ++i) {
            GameSoundTemplate* templ = mTemplates[i];
            // The call stands before "&& all" so that one failure does not keep the later entries
            // from being preloaded.
            all = (templ ? templ->preload(unload) : preloadSound(mNames[i].c_str(), unload)) && all;
        }
        mPreloadResult = all;
    }
    leave();
    return mPreloadResult;
}
