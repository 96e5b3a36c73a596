// Fuzzes the texture cache's record reader: the input is written as the history document, which
// the cache then loads, checks entry by entry and prunes of old entries (deleting their files)
// the way it does at start-up. Entries may only ever name files inside the cache folder.
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/tools/texture_cache.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

int64_t unknownFreeSpace(const char*) {
    return -1;
}

void setUp() {
    file::Setup setup = {};
    for (int i = 0; i < file::numStorageTypes; ++i)
        setup.roots[i] = ".";
    setup.roots[file::stLocal] = "";
    setup.mainArchivePath = "";
    setup.patchArchivePath = "";
    file::init(setup);
    event::init();
    plist::init();
    platform::setGetFreeSpaceCallback(&unknownFreeSpace);
    texture_cache::init();
    event::send(EVENT_INITIAL_LOADING_COMPLETE, nullptr);
}

// A file outside the cache folder that no history entry may reach.
constexpr const char* kCanary = "canary.txt";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static bool inited = false;
    if (!inited) {
        setUp();
        inited = true;
    }
    if (!file::isExists(file::stPersistentStorage, kCanary))
        file::writeData(file::stPersistentStorage, kCanary, file::Reader::Document, "c", 1, true, false);

    texture_cache::Settings settings;
    settings.enabled = true;
    settings.autoRemoveEnabled = false;
    texture_cache::setSettings(settings);
    file::createDirectotyAtPath(file::stPersistentStorage, texture_cache::kFolder);
    if (size > 0)
        file::writeData(file::stPersistentStorage, texture_cache::kHistoryPath, file::Reader::Document, data,
                        uint32_t(size), true, false);
    else
        file::remove(file::stPersistentStorage, texture_cache::kHistoryPath);

    // Loading the history prunes it at once: the initial loading is complete.
    settings.autoRemoveEnabled = true;
    settings.autoRemoveHours = 1;
    texture_cache::setSettings(settings);
    texture_cache::store(file::stData, "fuzz/a.png", "x", 1);
    event::send(EVENT_APP_DEACTIVATED, nullptr); // saves the pruned history

    if (!file::isExists(file::stPersistentStorage, kCanary)) abort();

    // The reader on its own, straight from the bytes.
    if (plist::Element* root = texture_cache::parseHistory(data, uint32_t(size), nullptr)) {
        plist::Elem elem(root);
        for (uint32_t i = 0; i < elem.getNumElems(); ++i) {
            texture_cache::HistoryRecord record;
            if (!texture_cache::readHistoryRecord(elem.getElementAt(i), record)) abort();
        }
        plist::Element::release(root);
    }
    return 0;
}
