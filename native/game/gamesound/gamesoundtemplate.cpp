/*
 * Keeps two static lists, one of template kinds with their creator and destroyer functions and one
 * of live templates in name order, and fills the second from a plist. A kind has to be registered
 * before use: creation looks it up by its string, and removal looks it up again through getType to
 * reach the matching destroyer. Loading makes a template, lets it read its own value, then sets
 * volume, group and speed from the surrounding description. Those settings reach a sound when
 * applyTo is called on it.
 */
#include "native/game/gamesound/gamesoundtemplate.h"

#include "native/core/cap_notice.h"
#include "native/core/log.h"
#include "native/core/plist/elem.h"
#include "native/core/plist/element.h"
#include "native/game/gamesound/gamesoundgroup.h"
#include "native/game/gamesound/random/gamesoundrandom.h"
#include "native/game/gamesound/sequence/gamesoundsequence.h"
#include "native/game/gamesound/single/gamesoundsingle.h"
#include "native/math/math.h"
#include "native/media/sound/soundloader.h"
#include "native/media/sound/soundmanager.h"
#include "native/media/sound/sorted_by_name.h"
#include "native/resources/resource_loader.h"

#include <cmath>
#include <cstring>

namespace {

// Registration order matters: loadAll probes a description for the kinds in this order.
SimpleArray<GameSoundTemplate::TemplateType, GameSoundTemplate::kMaxTypes> msTypes;
// Sorted by name. create inserts at the lower bound and the lookups search by order, so an append
// at the end would make templates unfindable.
SimpleArray<GameSoundTemplate*, GameSoundTemplate::kMaxTemplates> msTemplates;
CapNotice gFullNotice; // said once each time the list is full

const GameSoundTemplate::TemplateType* findType(const char* type) {
    for (const GameSoundTemplate::TemplateType& t : msTypes)
        if (strcmp(t.name.c_str(), type) == 0) return &t;
    return nullptr;
}

// Deletes the template through its kind; false when the kind is not registered.
bool destroyTemplate(GameSoundTemplate* templ) {
    // getType is virtual, so the kind is looked up while the object is still whole.
    const GameSoundTemplate::TemplateType* type = findType(templ->getType());
    if (!type) {
        KIV_LOG_ERROR("Couldn't remove Game Sound Template with name '%s'. It's not registered!\n",
                      templ->getName());
        return false;
    }
    type->destroy(templ);
    return true;
}

// A present key of another type than a number reads as 0.
int readInt(plist::Elem description, const char* key, int def) {
    const plist::Elem value = description.getElement(key);
    if (!value.isValid()) return def;
    const int type = value.getType();
    // With a default of 100, an absent "speed" ends up as 1.0, while one stored as text gives 0,
    // which setSpeed then raises to 0.5.
    return type == plist::tInt || type == plist::tFloat ? value.getInt(0) : 0;
}

} // namespace

bool GameSoundTemplate::reg(const char* type, Creator create, Destroyer destroy) {
    // The length is checked because the name goes into a fixed-size Name, and findType compares
    // whole strings.
    if (!type || !*type || !create || !destroy || strlen(type) > Name::maxLength()) {
        KIV_LOG_ERROR("Couldn't reg Game Sound Template! Invalid params!\n");
        return false;
    }
    if (findType(type)) {
        KIV_LOG_ERROR("Couldn't reg Game Sound Template '%s'! This type already registered!\n", type);
        return false;
    }
    if (!msTypes.canAdd()) {
        KIV_LOG_ERROR("Couldn't reg Game Sound Template '%s'! Limit reached: '%d'!\n", type, int(kMaxTypes));
        return false;
    }
    TemplateType* entry = msTypes.add();
    entry->name = type;
    entry->create = create;
    entry->destroy = destroy;
    return true;
}

// Live templates need their kind to be destroyed, so removeAll has to come before this.
void GameSoundTemplate::unregisterAll() {
    msTypes.clear();
}

// Nothing is allocated until the kind, the name length, the duplicate check and the room have all
// passed, so a refusal leaves the list as it was. The list keeps the template; callers give it up
// through remove or removeAll.
GameSoundTemplate* GameSoundTemplate::create(const char* type, const char* name) {
    if (!type || !*type || !name || !*name) {
        KIV_LOG_ERROR("Couldn't create Game Sound Template! Invalid params!\n");
        return nullptr;
    }
    const TemplateType* kind = findType(type);
    if (!kind) {
        KIV_LOG_ERROR("Couldn't create Game Sound Template with type '%s'! Type was not registered!\n", type);
        return nullptr;
    }
    if (strlen(name) > Name::maxLength()) {
        KIV_LOG_ERROR("Couldn't create Game Sound Template with name '%.31s...'! The name is too long!\n",
                      name);
        return nullptr;
    }
    // One search serves both the duplicate check and the insertion. With "a" and "c" listed, "b"
    // gives 1; the name there is "c", so "b" is new and goes in between them.
    const uint32_t at = sound::lowerBoundByName(msTemplates, name);
    if (at < msTemplates.size() && strcmp(msTemplates[at]->getName(), name) == 0) {
        KIV_LOG_ERROR("Couldn't create Game Sound Template with name '%s' because it's already exists!\n",
                      name);
        return nullptr;
    }
    if (!msTemplates.canAdd()) {
        if (gFullNotice.tell())
            KIV_LOG_ERROR("Couldn't create Game Sound Template with name '%s'! Limit reached: '%d'!\n", name,
                          int(kMaxTemplates));
        return nullptr;
    }
    // There is room again, so the next time the list fills up it is reported anew.
    gFullNotice.room();
    GameSoundTemplate* templ = kind->create(name);
    if (!templ) {
        KIV_LOG_ERROR("Couldn't create Game Sound Template with name '%s'. Wrong creator for type '%s'!\n",
                      name, type);
        return nullptr;
    }
    // The position was found before the creator ran, so a creator must not add or remove templates
    // itself.
    msTemplates.insert(templ, msTemplates.begin() + at);
    return templ;
}

GameSoundTemplate* GameSoundTemplate::get(const char* name) {
    return name && *name ? sound::findByName(msTemplates, name) : nullptr;
}

void GameSoundTemplate::remove(const char* name) {
    GameSoundTemplate* templ = get(name);
    if (!templ) {
        KIV_LOG_ERROR("Couldn't remove Game Sound Template with name '%s'. Not found!\n", name ? name : "");
        return;
    }
    // Taken off the list before it is destroyed, so get cannot return it while its destructor
    // runs.
    msTemplates.removeValue(templ, true);
    gFullNotice.room();
    destroyTemplate(templ);
}

void GameSoundTemplate::removeAll() {
    // The list is emptied first and a copy walked, so a destructor that looks at the list finds no
    // half-destroyed templates.
    SimpleArray<GameSoundTemplate*, kMaxTemplates> copy = msTemplates;
    msTemplates.clear();
    gFullNotice.room();
    for (GameSoundTemplate* templ : copy)
        destroyTemplate(templ);
}

uint32_t GameSoundTemplate::getNumTemplates() {
    return msTemplates.size();
}

GameSoundTemplate* GameSoundTemplate::getAt(uint32_t index) {
    return index < msTemplates.size() ? msTemplates[index] : nullptr;
}

// False only when the argument is not a dictionary. A description that fails is logged or passed
// over and the rest still load, so true does not mean that all of them were made.
bool GameSoundTemplate::loadAll(plist::Elem templates) {
    if (!templates.isValid() || templates.getType() != plist::tDict) return false;
    for (uint32_t i = 0; i < templates.getNumElems(); ++i) {
        const plist::Elem description = templates.getElementAt(i);
        const char* name = description.getName();
        GameSoundTemplate* kept = nullptr;
        // The first registered kind found as a key decides. After registerKinds, a description
        // holding both "single" and "random" becomes a "single".
        for (uint32_t k = 0; k < msTypes.size(); ++k) {
            const char* type = msTypes[k].name.c_str();
            const plist::Elem value = description.getElement(type);
            if (!value.isValid()) continue;
            GameSoundTemplate* templ = create(type, name);
            // A refused creation moves on to the next kind, whereas a failed load below ends the
            // search.
            if (!templ) continue;
            if (templ->load(value)) {
                kept = templ;
            } else {
                KIV_LOG_ERROR("Couldn't load Game Sound Template with name '%s' from plist!\n", name);
                remove(name);
            }
            break;
        }
        if (!kept && !msTemplates.canAdd()) continue; // the full list said so once
        if (!kept) {
            KIV_LOG_ERROR("Couldn't load Game Sound Template from plist! Unknown template type: '%s'!\n!\n",
                          name ? name : "");
            continue;
        }
        // Settings are whole percentages: 80 becomes 0.8, and 150 becomes 1.5, which setVolume
        // cuts to 1.0.
        kept->setVolume(float(readInt(description, "volume", 100)) * 0.01f);
        // The group is bound by pointer here, so it has to be loaded already. Without a string
        // under "group" the template has none, and canPlay then depends on mute alone.
        const plist::Elem group = description.getElement("group");
        kept->setGroup(group.getType() == plist::tString ? GameSoundGroup::get(group.getString(""))
                                                         : nullptr);
        kept->setSpeed(float(readInt(description, "speed", 100)) * 0.01f);
    }
    return true;
}

// False stands for an unknown name as well as for a preload that failed.
bool GameSoundTemplate::preloadByName(const char* name, bool unload) {
    GameSoundTemplate* templ = get(name);
    return templ && templ->preload(unload);
}

void GameSoundTemplate::preloadGroup(GameSoundGroup* group, bool unload) {
    // A null group would otherwise match the templates that have no group.
    if (!group) return;
    for (uint32_t i = 0; i < msTemplates.size(); ++i)
        if (msTemplates[i]->getGroup() == group) msTemplates[i]->preload(unload);
}

bool GameSoundTemplate::preloadSound(const char* fileName, bool unload) {
    if (!fileName || !*fileName) return false;
    // Unloading reports true once the request is made; its outcome is not looked at.
    if (unload) {
        resource_loader::unloadResource(resource_loader::rtSound, fileName, "", 0);
        return true;
    }
    SoundLoader* loader = SoundLoader::open(fileName, "", 0, false);
    SoundManager* manager = SoundManager::getInstance();
    // A missing loader, a loader with an error or a missing manager each give false, and the
    // loader is released in all these cases.
    const bool result = loader && loader->getError() == SoundLoader::eNoError && manager &&
                        manager->preloadBuffer(fileName, loader, true);
    safeRelease(loader);
    return result;
}

GameSoundTemplate::GameSoundTemplate(const char* name) {
    // create has already refused names that are too long, so cutting affects only templates
    // constructed directly.
    mName.assignTruncated(name ? name : "");
}

GameSoundTemplate::~GameSoundTemplate() {
    // Undoes addAffector. onLetGo comes before release because release may drop the last
    // reference.
    for (GameSound::Affector* affector : mAffectors) {
        affector->onLetGo();
        affector->release();
    }
    mAffectors.clear();
}

void GameSoundTemplate::setVolume(float volume) {
    mVolume = math::clamp(volume, 0.0f, 1.0f);
}

// Held between half and double speed: 3.0 becomes 2.0 and 0 becomes 0.5.
void GameSoundTemplate::setSpeed(float speed) {
    mSpeed = math::clamp(speed, 0.5f, 2.0f);
}

// Duplicates are not looked for: an affector added twice takes two slots and two references, and
// the destructor lets go of it twice.
bool GameSoundTemplate::addAffector(GameSound::Affector* affector) {
    if (!affector) {
        KIV_LOG_ERROR("Couldn't add affector to Game Sound Template with name '%s'. Invalid affector!\n",
                      getName());
        return false;
    }
    if (!mAffectors.canAdd()) {
        KIV_LOG_ERROR("Couldn't add affector to Game Sound Template with name '%s'. Limit reached '%d'!\n",
                      getName(), int(GameSound::kMaxAffectors));
        return false;
    }
    mAffectors.add(affector);
    affector->retain();
    affector->onTaken();
    return true;
}

bool GameSoundTemplate::addAffectors(GameSound::Affector** affectors, int count) {
    if (!affectors) {
        KIV_LOG_ERROR(
            "Couldn't add affectors to Game Sound Template with name '%s'. Affectors are invalid!\n",
            getName());
        return false;
    }
    bool all = true;
    // The call stands left of && so that one refused affector does not keep the later ones from
    // being tried. A count of 0 gives true.
    for (int i = 0; i < count; ++i)
        all = addAffector(affectors[i]) && all;
    return all;
}

bool GameSoundTemplate::canPlay(const math::Vec2* position) const {
    if (GameSound::isMute()) return false;
    return !mGroup || mGroup->canPlay(position);
}

void GameSoundTemplate::applyTo(GameSound* sound) const {
    if (!sound) return;
    // Only settings that differ from the defaults are passed on, so a template at volume 1.0
    // leaves the sound's own volume alone.
    if (std::fabs(mVolume - 1.0f) >= 0.001f) sound->setVolume(mVolume);
    if (std::fabs(mSpeed - 1.0f) >= 0.001f) sound->setSpeed(mSpeed);
    if (mLoop) sound->setLoop(true);
    if (mGroup) sound->setGroup(mGroup);
}

// Groups come first because templates look them up by name. An absent section is no failure, and a
// failure in the groups does not stop the templates.
bool GameSound::loadAll(plist::Elem templates, plist::Elem groups) {
    bool result = true;
    if (groups.isValid()) result = GameSoundGroup::loadAll(groups) && result;
    if (templates.isValid()) result = GameSoundTemplate::loadAll(templates) && result;
    return result;
}

// A second call changes nothing but logs three errors, since reg refuses a name it already holds.
void GameSoundTemplate::registerKinds() {
    reg("single", &GameSoundSingleTemplate::creator, &GameSoundSingleTemplate::destroyer);
    reg("sequence", &GameSoundSequenceTemplate::creator, &GameSoundSequenceTemplate::destroyer);
    reg("random", &GameSoundRandomTemplate::creator, &GameSoundRandomTemplate::destroyer);
}
