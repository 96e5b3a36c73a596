/*
 * Keeps blocks of texture data as flat files in one versioned folder and, while auto removal is
 * on, a plist tree of last-use times beside them. load and store turn the source into a cache file
 * name with getCachePath, do the file work, then update the tree through touchEntry or
 * removeEntry. The tree changes in memory and is written when the app is deactivated or when a new
 * one is begun. gLock guards the shared state and has to be re-entrant: setSettings holds it while
 * setAutoRemove may call removeOldEntries, which takes it again.
 */
#include "native/tools/texture_cache.h"

#include "native/core/critical_section.h"
#include "native/core/disk_ledger.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/core/time.h"
#include "native/tools/tools.h"

#include <algorithm>
#include <atomic>
#include <dirent.h>
#include <sys/stat.h>
#include <cstring>

namespace texture_cache {

namespace {

constexpr int64_t kBytesPerMb = 1048576;
constexpr int64_t kSecondsPerHour = 3600;

// Guards the settings, the history tree and the dirty flag: the texture loader calls in from the
// main thread and from the resource loader's worker.
task::CriticalSection* gLock = nullptr;
Settings gSettings;
plist::Element* gHistory = nullptr; // exists exactly while auto removal is on
// Set when the tree has changed since it was loaded or last saved; an unforced saveHistory does
// nothing while it is false.
bool gDirty = false;
// Until this is set, switching auto removal on loads the history but leaves the removal of old
// entries to the event handler.
bool gInitialLoadingComplete = false;

int32_t now32() {
    return int32_t(kiv_time::getSecondsSince1970());
}

// Source paths map one-to-one onto flat file names: '/' becomes '.', and the characters that
// would make that ambiguous are escaped ('.' as "-.", '-' as "--").
bool appendEncoded(const char* path, file::Path& out) {
    // For example "ui/btn-a.png" becomes "ui.btn--a-.png". Without the escapes "a/b" and "a.b"
    // would share one cache file; with them they give "a.b" and "a-.b".
    for (const char* p = path; *p; ++p) {
        const char* piece = *p == '/' ? "." : *p == '.' ? "-." : *p == '-' ? "--" : nullptr;
        const char single[2] = {*p, 0};
        if (!piece) piece = single;
        // The room is checked before each piece, since a truncated name could match that of
        // another long path. On false, out still holds the part appended so far.
        if (strlen(piece) > out.maxLength() - out.length()) return false;
        out.appendTruncated(piece);
    }
    return true;
}

void destroyHistory() {
    plist::Element::release(gHistory);
    gHistory = nullptr;
}

void ensureFolder() {
    if (!file::isDirectoryExists(file::stPersistentStorage, kFolder))
        file::createDirectotyAtPath(file::stPersistentStorage, kFolder);
}

// The room the history's load has: it is loaded while its empty arena is held.
uint64_t historyLoadRoom() {
    // The comparison keeps the unsigned subtraction from wrapping: an arena charge at or above the
    // share gives 0, not a huge room.
    const uint64_t share = ledger::shareOf(plist::Kept::textureHistory);
    const uint64_t arena = plist::keptArenaCharge(kHistoryArenaSize);
    return share > arena ? share - arena : 0;
}

void saveHistory(bool force) {
    if (!gHistory || !(gDirty || force)) return;
    // The room passed here is what a later load will have, so a history too large to be read back
    // is refused at the save. Such a refusal is logged by the save itself, hence no second line
    // here.
    if (!tools::savePlistToFile(kHistoryPath, file::stPersistentStorage, gHistory, true,
                                plist::Kept::textureHistory, historyLoadRoom()) &&
        !plist::lastSaveRefused())
        KIV_LOG_ERROR("Can't save the texture cache history '%s'\n", kHistoryPath);
    gDirty = false;
}

void loadHistory() {
    destroyHistory();
    if (gSettings.autoRemoveEnabled) {
        ensureFolder();
        // The history and what it grows to are kept on the ledger through their arena.
        plist::Allocator* arena = plist::newKeptArena(kHistoryArenaSize, plist::Kept::textureHistory);
        // Without an arena auto removal stays switched on but gHistory stays null; touchEntry,
        // removeEntry and removeOldEntries then return early.
        if (!arena) return;
        uint32_t size = 0;
        void* data = file::readData(file::stPersistentStorage, kHistoryPath, file::Reader::Document, &size);
        if (data) gHistory = parseHistory(data, size, arena);
        // A history whose load was refused is a whole document, not damage: it is kept aside, and
        // while it cannot be, the cache runs without a history rather than replace it.
        const bool refused =
            data && !gHistory && plist::isPlist(data, size) && plist::lastLoadRefused() != plist::Refused::no;
        // Freed only after refused is worked out, because isPlist still reads these bytes.
        kiv_free(data);
        if (refused && !file::rename(file::stPersistentStorage, kHistoryPath, file::stPersistentStorage,
                                     kRefusedHistoryPath)) {
            KIV_LOG_ERROR("The texture cache history is not taken and could not be kept aside: the cache "
                          "runs without one\n");
            // The file is still at its old path here, so returning before the creation of a new
            // history keeps saveHistory from overwriting it.
            arena->release();
            gDirty = false;
            return;
        }
        if (refused)
            KIV_LOG_ERROR("The texture cache history is not taken, it is kept as '%s'\n",
                          kRefusedHistoryPath);
        // Reached when there was no file, when its bytes were no valid history, or when a refused
        // one has been moved aside. The empty tree is written at once instead of waiting for the
        // next deactivation.
        if (!gHistory) {
            gHistory = plist::Element::create(plist::tDict, nullptr, arena);
            gDirty = true;
            saveHistory(true);
        }
        arena->release();
    }
    gDirty = false;
}

void removeOldEntries();

// While the cache keeps a history, a cached file it does not list is never used again.
bool isListed(const char* path, void*) {
    return strcmp(path, kHistoryPath) == 0 || strcmp(path, kRefusedHistoryPath) == 0 ||
           (gHistory && plist::Elem(gHistory).getElement(path).isValid());
}

void setAutoRemove(bool on) {
    // Settings delivered again with the same value must not reload the history, as that would lose
    // the times noted since the last save.
    if (on == gSettings.autoRemoveEnabled) return;
    gSettings.autoRemoveEnabled = on;
    if (on) {
        loadHistory();
        // Without a history isListed accepts just the two history documents, so a sweep would
        // treat the whole cache as unlisted.
        if (gHistory)
            file::removeUnlisted(file::stPersistentStorage, kFolder, disk::Kind::textureCache, &isListed,
                                 nullptr);
        if (gInitialLoadingComplete) removeOldEntries();
    } else {
        destroyHistory();
    }
}

void touchEntry(const char* cachePath) {
    if (!gHistory) return;
    if (!KIV_ASSERT_MSG(cachePath && *cachePath, "path && *path")) return;
    plist::Elem root(gHistory);
    plist::Elem entry = root.getElement(cachePath);
    // A child of that name with another type cannot hold a time, so a dictionary is added in its
    // place.
    if (!entry.isValid() || entry.getType() != plist::tDict) entry = root.addDict(cachePath);
    entry.addInt("time", now32());
    gDirty = true;
}

void removeEntry(const char* cachePath) {
    if (!gHistory) return;
    if (!KIV_ASSERT_MSG(cachePath && *cachePath, "path && *path")) return;
    plist::Elem(gHistory).removeElement(cachePath);
    gDirty = true;
}

// The cache makes room by age: its oldest file by the file's time (the history apart) leaves the
// history first, then the disk. False when there is none to remove. Called with gLock held.
bool removeOldestFile() {
    file::Path folder;
    if (!file::getFullPath(file::stPersistentStorage, kFolder, folder)) return false;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    SimpleString<256> oldest;
    struct timespec oldestTime = {};
    while (dirent* entry = readdir(dir)) {
        // The leading dot skips "." and "..". Comparing 14 characters matches "_history.plist" and
        // also the copy kept aside with ".refused" after it.
        if (entry->d_name[0] == '.' || strncmp(entry->d_name, "_history.plist", 14) == 0) continue;
        file::Path full;
        full.formatTruncated("%s/%s", folder.c_str(), entry->d_name);
        struct stat st;
        if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Nanoseconds decide between files written within the same second; on a full tie the file
        // read first stays the choice. The time is that of the last write, so a load or touch does
        // not make a file younger here.
        if (oldest.empty() || st.st_mtim.tv_sec < oldestTime.tv_sec ||
            (st.st_mtim.tv_sec == oldestTime.tv_sec && st.st_mtim.tv_nsec < oldestTime.tv_nsec)) {
            oldest.assignTruncated(entry->d_name);
            oldestTime = st.st_mtim;
        }
    }
    closedir(dir);
    if (oldest.empty()) return false;
    file::Path cachePath;
    cachePath.formatTruncated("%s/%s", kFolder, oldest.c_str());
    // Uses the same "folder/file" form that getCachePath builds, as that string is the key of the
    // entry in the history.
    removeEntry(cachePath);
    return file::remove(file::stPersistentStorage, cachePath);
}

void makeRoom(uint64_t bytes) {
    // Ends when the bytes fit, when no file is left, or when a removal fails; without that last
    // stop the same file could be picked again and again. The store goes on to its write in each
    // case.
    while (!disk::fits(disk::Kind::textureCache, bytes, true) && removeOldestFile()) {
    }
}

void onEvent(uint8_t eventId, void*) {
    switch (eventId) {
    case EVENT_INITIAL_LOADING_COMPLETE: {
        task::ScopedLock lock(gLock);
        gInitialLoadingComplete = true;
    }
        // The lock's scope has closed by now, and the calls below take the lock themselves.
        // Clearing a disabled cache waits for this event because the settings may still change
        // during loading.
        if (!isEnabled()) clear();
        removeOldEntries();
        // Registered only now, so an activation during the initial loading does not start a
        // removal pass.
        event::registerCallback(EVENT_APP_ACTIVATED, &onEvent);
        break;
    case EVENT_APP_ACTIVATED: {
        bool validate = false;
        {
            task::ScopedLock lock(gLock);
            // Copied out under the lock, so that the removal below works without the handler
            // holding it.
            validate = gSettings.autoRemoveValidateOnActivate;
        }
        if (validate) removeOldEntries();
        break;
    }
    case EVENT_APP_DEACTIVATED: {
        task::ScopedLock lock(gLock);
        saveHistory(false);
        break;
    }
    default:
        break;
    }
}

// Deletes files and their entries by the age in the history, not by the file's own time as
// removeOldestFile does. The changed tree is only marked dirty and is written at the next
// deactivation.
void removeOldEntries() {
    task::ScopedLock lock(gLock);
    if (!gHistory || gSettings.autoRemoveHours <= 0) return;
    const int32_t now = now32();
    plist::Elem root(gHistory);
    for (uint32_t i = 0; i < root.getNumElems(); ++i) {
        HistoryRecord record;
        if (!readHistoryRecord(root.getElementAt(i), record)) continue;
        // A time after now (the clock was set back) wraps to a huge age and is removed too.
        const uint32_t ageHours = uint32_t((int64_t(now) - record.time) / kSecondsPerHour);
        // Ages count in whole hours: with a limit of 24, an entry 89999 seconds old gives 24 and
        // stays, one of 90000 seconds gives 25 and goes. A time less than an hour ahead of now
        // divides to 0 and stays as well.
        if (ageHours <= uint32_t(gSettings.autoRemoveHours)) continue;
        // The file goes first because record.cachePath points at the child's own name, which must
        // not be used once the child is removed.
        file::remove(file::stPersistentStorage, record.cachePath);
        root.removeElementAt(i);
        // The next child has moved into this position. At position 0 the unsigned index wraps and
        // the loop's increment brings it back to 0.
        --i;
        gDirty = true;
    }
}

// Lists the activation event too, although onEvent registers that one itself, so unregistering
// over this table covers each callback the module may have set.
constexpr uint8_t kEvents[] = {EVENT_INITIAL_LOADING_COMPLETE, EVENT_APP_DEACTIVATED, EVENT_APP_ACTIVATED};

} // namespace

void init() {
    // Settings the config module delivered before this point (its start comes first) are kept.
    gLock = task::createCriticalSection();
    {
        task::ScopedLock lock(gLock);
        gInitialLoadingComplete = false;
    }
    // Outside the cache lock: the event table's lock is held while onEvent takes the cache lock.
    for (uint8_t id : kEvents)
        event::unregisterCallback(id, &onEvent);
    event::registerCallback(EVENT_INITIAL_LOADING_COMPLETE, &onEvent);
    event::registerCallback(EVENT_APP_DEACTIVATED, &onEvent);
}

void shutdown() {
    // Callbacks go first, so that onEvent is not started with a lock that is about to be deleted.
    for (uint8_t id : kEvents)
        event::unregisterCallback(id, &onEvent);
    // Kept in a local because gLock is cleared inside the locked scope while the section is still
    // needed for the unlock and the delete.
    task::CriticalSection* lock = gLock;
    {
        task::ScopedLock scoped(lock);
        // Changes since the last save are dropped, as the history is only written on deactivation.
        destroyHistory();
        gDirty = false;
        gSettings = Settings();
        gLock = nullptr;
    }
    task::deleteCriticalSection(lock);
}

void setSettings(const Settings& settings) {
    task::ScopedLock lock(gLock);
    const bool autoRemove = settings.autoRemoveEnabled;
    const bool current = gSettings.autoRemoveEnabled;
    gSettings = settings;
    // The old flag is put back so that setAutoRemove can see a change. The other values are
    // already in place by then, so a removal it starts uses the new hour limit.
    gSettings.autoRemoveEnabled = current;
    setAutoRemove(autoRemove);
}

Settings getSettings() {
    task::ScopedLock lock(gLock);
    return gSettings;
}

Settings readSettings(plist::Elem dict, const Settings& current) {
    Settings out;
    out.enabled = dict.getElement("enabled").getBool(false);
    out.minStorageSpaceMb = dict.getElement("min_storage_space_mb").getInt(250);
    // An absent key means no change: a dictionary without it cannot switch auto removal off and so
    // drop the history.
    out.autoRemoveEnabled = dict.getElement("auto_remove_enabled").getBool(current.autoRemoveEnabled);
    out.autoRemoveHours = dict.getElement("auto_remove_hours").getInt(current.autoRemoveHours);
    out.autoRemoveValidateOnActivate =
        dict.getElement("auto_remove_validate_on_activate").getBool(current.autoRemoveValidateOnActivate);
    return out;
}

bool isEnabled() {
    task::ScopedLock lock(gLock);
    return gSettings.enabled;
}

bool canStore() {
    int64_t minBytes = 0;
    {
        task::ScopedLock lock(gLock);
        if (!gSettings.enabled) return false;
        // A figure below the default is the default: the cache never fills the disk past it.
        minBytes = int64_t(std::max(gSettings.minStorageSpaceMb, Settings().minStorageSpaceMb)) * kBytesPerMb;
    }
    file::Path root;
    if (!file::getFullPath(file::stPersistentStorage, "", root)) return false;
    // An unknown free space stores nothing.
    const int64_t freeBytes = platform::getFreeSpace(root);
    return freeBytes >= 0 && freeBytes >= minBytes;
}

bool getCachePath(int storage, const char* path, file::Path& out) {
    if (storage < 0 || storage >= file::numStorageTypes || storage == file::stNone ||
        !file::isSafeName(path)) {
        KIV_LOG_WARNING("Texture cache refuses the source '%s' of storage %d\n", path ? path : "(null)",
                        storage);
        return false;
    }
    // The storage's name leads the file name, so equal paths in two storages get separate cache
    // files.
    out.formatTruncated("%s/%s.", kFolder, file::storageTypeToString(storage));
    if (!appendEncoded(path, out)) {
        KIV_LOG_WARNING("Texture cache refuses the source '%s': path too long\n", path);
        return false;
    }
    // The name is made of safe characters only; the check confines it to the storage all the same.
    file::Path full;
    return file::getCheckedFullPath(file::stPersistentStorage, out, full);
}

// Looks at the disk alone, so it can answer true while the cache is disabled.
bool isCached(int storage, const char* path) {
    file::Path cachePath;
    return getCachePath(storage, path, cachePath) && file::isExists(file::stPersistentStorage, cachePath);
}

void* load(int storage, const char* path, uint32_t* size) {
    // Set before the first return, so a refused or disabled load reports 0 bytes.
    if (size) *size = 0;
    if (!isEnabled()) return nullptr;
    file::Path cachePath;
    if (!getCachePath(storage, path, cachePath)) return nullptr;
    uint32_t read = 0;
    // Read without the lock, so a slow file does not hold up the other thread; only the history
    // update below is locked.
    void* data = file::readData(file::stPersistentStorage, cachePath, file::Reader::Texture, &read);
    {
        task::ScopedLock lock(gLock);
        if (data && read > 0)
            touchEntry(cachePath);
        else
            removeEntry(cachePath);
    }
    if (size) *size = read;
    return data;
}

bool store(int storage, const char* path, const void* data, int size) {
    // An empty block may come with null data; a null pointer with a positive size is refused.
    if (size < 0 || (size > 0 && !data) || !canStore()) return false;
    file::Path cachePath;
    if (!getCachePath(storage, path, cachePath)) return false;
    task::ScopedLock lock(gLock);
    ensureFolder();
    makeRoom(uint64_t(size));
    if (!file::writeData(file::stPersistentStorage, cachePath, file::Reader::Texture, data, uint32_t(size),
                         true, false)) {
        // A failed write may leave part of a file, which isCached would take for a stored block.
        file::remove(file::stPersistentStorage, cachePath);
        return false;
    }
    touchEntry(cachePath);
    return true;
}

void touch(int storage, const char* path) {
    file::Path cachePath;
    if (!isEnabled() || !getCachePath(storage, path, cachePath)) return;
    // Keeps the history from gaining an entry for a texture that was not stored.
    if (!file::isExists(file::stPersistentStorage, cachePath)) return;
    task::ScopedLock lock(gLock);
    touchEntry(cachePath);
}

void remove(int storage, const char* path) {
    file::Path cachePath;
    if (!getCachePath(storage, path, cachePath)) return;
    task::ScopedLock lock(gLock);
    if (file::isExists(file::stPersistentStorage, cachePath))
        file::remove(file::stPersistentStorage, cachePath);
    // Done even when the file was already gone, so the history does not go on listing it.
    removeEntry(cachePath);
}

void clear() {
    task::ScopedLock lock(gLock);
    if (file::isDirectoryExists(file::stPersistentStorage, kRootFolder))
        file::removeDirTree(file::stPersistentStorage, kRootFolder);
    // The history file went with the folder, so the tree in memory has to be replaced too. With
    // auto removal on, this recreates the folder and an empty history; with it off, it only drops
    // the tree.
    loadHistory();
}

// The accepted name becomes the path removeOldEntries deletes, so it has to be a plain file
// directly in kFolder. The check for '/' after the prefix matters: "texcache/4.0.10/x" begins with
// kFolder but is refused. out.cachePath borrows the child's name and is valid only as long as the
// child.
bool readHistoryRecord(plist::Elem child, HistoryRecord& out) {
    if (child.getType() != plist::tDict) return false;
    const char* name = child.getName();
    const size_t folderLength = strlen(kFolder);
    if (!name || strncmp(name, kFolder, folderLength) != 0 || name[folderLength] != '/') return false;
    const char* fileName = name + folderLength + 1;
    if (strchr(fileName, '/') || !file::isSafeName(fileName)) return false;
    out.cachePath = name;
    out.time = child.getElement("time").getInt(0);
    return true;
}

plist::Element* parseHistory(const void* data, uint32_t size, plist::Allocator* allocator) {
    if (!data || !plist::isPlist(data, size)) return nullptr;
    plist::Element* root = plist::load(data, size, allocator);
    if (!root) return nullptr;
    if (root->getType() != plist::tDict) {
        // The loaded tree belongs to this function until it is returned, so a root of the wrong
        // type is released here.
        plist::Element::release(root);
        return nullptr;
    }
    plist::Elem elem(root);
    for (uint32_t i = 0; i < elem.getNumElems(); ++i) {
        HistoryRecord record;
        if (readHistoryRecord(elem.getElementAt(i), record)) continue;
        const char* name = elem.getElementAt(i).getName();
        KIV_LOG_WARNING("Texture cache history: dropped the entry '%s'\n", name ? name : "");
        elem.removeElementAt(i);
        --i;
    }
    return root;
}

} // namespace texture_cache
