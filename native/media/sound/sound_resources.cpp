/*
 * Connects the resource loader to the sound manager through a load and unload pair. A load checks
 * the name, reads the whole sound into a loader and passes it to preloadBuffer; an unload finds
 * the buffer by name alone. Both fail when there is no sound manager.
 */
#include "native/media/sound/sound_resources.h"

#include "native/core/file.h"
#include "native/core/log.h"
#include "native/media/sound/soundloader.h"
#include "native/media/sound/soundmanager.h"
#include "native/resources/resource_loader.h"

#include <cstring>

namespace sound {

namespace {

// Names come from scripts and configs: they reach the file system only through the checked path.
bool isAllowed(const char* name, const char* directory, int storage) {
    // Joins the parts as SoundLoader::open does: "sfx" and "hit" give "sfx/hit". openFile checks
    // the path again once the default extension is on it.
    SimpleString<512> relative;
    relative.appendTruncated(directory);
    if (!relative.empty() && relative.back() != '/') relative.appendTruncated("/");
    relative.appendTruncated(name);
    file::Path full;
    if (!file::getCheckedFullPath(storage, relative.c_str(), full)) {
        KIV_LOG_ERROR("Sound resource '%s' on dir '%s' refused: not a safe name!\n", name, directory);
        return false;
    }
    return true;
}

bool load(const char* name, const char* directory, int storage, void**) {
    SoundManager* manager = SoundManager::getInstance();
    if (!manager || !isAllowed(name, directory, storage)) return false;
    SoundLoader* loader = SoundLoader::open(name, directory, storage, false);
    // open can return a loader that carries an error, so a non-null pointer does not yet mean the
    // sound was read.
    const bool result = loader && manager->preloadBuffer(name, loader, true);
    safeRelease(loader);
    return result;
}

bool unload(const char* name, const char*, int, void*) {
    SoundManager* manager = SoundManager::getInstance();
    if (!manager) return false;
    // True is returned whether or not a buffer of that name was there.
    manager->removeBuffer(name);
    return true;
}

} // namespace

void registerResourceHandlers() {
    resource_loader::setTypeHandlers(resource_loader::rtSound, {&load, &unload});
}

void unregisterResourceHandlers() {
    resource_loader::setTypeHandlers(resource_loader::rtSound, {});
}

} // namespace sound
