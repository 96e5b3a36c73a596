/*
 * Works as a chain of events, not as one call: start clears the stored content and asks for the
 * content list, onEvent turns the answer into a download and the end of the download into run, and
 * run hands archive entries to testTexture. The table in gPerf must be set before start, and the
 * level that start saves is put back at the end of run. Listeners are added for the stage in
 * progress and taken off when it ends. Results go to the script side, a refused start only to the
 * log.
 */
#include "sources/tools/texture_test.h"

#include "native/common/content.h"
#include "native/common/content_download.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/core/time.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/textureloader.h"
#include "native/lua/binding.h"
#include "native/lua/luakivprivate.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"

#include <zip.h>

#include <cstring>
#include <vector>

namespace texture_test {

namespace {

// The check accepts a table only with all four functions set, so the code below tests the table
// pointer alone and not each function.
seams::Slot<const PerfManagerCalls*> gPerf({"texture_test::setPerfManagerCalls", seams::kProgram,
                                            seams::kStart, "the root's performance manager module"},
                                           nullptr, [](const PerfManagerCalls* const& c) {
                                               return c && c->getMemLevel && c->setMemLevel &&
                                                      c->queryContent && c->cancelDownload;
                                           });
int gSavedMemLevel = 0;
int gLastPercent = 0;

// Without a table this gives 0, the same number as the lowest level, so a report still carries an
// index in range.
int memLevel() {
    return gPerf ? gPerf->getMemLevel() : 0;
}

// Level 1 gives "(med)"; a level outside 0..2 gives "(?)" instead of reading past the names.
std::string levelPrefix() {
    static const char* const kNames[kNumMemLevels] = {"low", "med", "high"};
    const int level = memLevel();
    return std::string("(") + (level >= 0 && level < kNumMemLevels ? kNames[level] : "?") + ")";
}

// The level is read at each call, so figures of a test must be reported before run restores the
// saved level.
void report(const char* function, double value) {
    luaKiv::callLuaProc("TestToolsHUD", function, memLevel(), value);
}

void addError(const std::string& text) {
    luaKiv::callLuaProc("TestToolsHUD", "addError", text.c_str());
}

// Compares the last extension and respects case: "a.b.zip" passes, while "a.zip.tmp", "a.ZIP" and
// a name without a dot do not.
bool isZipName(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot && std::strcmp(dot, ".zip") == 0;
}

void listen(uint8_t eventId, bool on) {
    if (on)
        event::registerCallback(eventId, &onEvent);
    else
        event::unregisterCallback(eventId, &onEvent);
}

} // namespace

void setPerfManagerCalls(const PerfManagerCalls* calls) {
    gPerf = calls;
}

bool init() {
    return true;
}

void onInitialLoadingComplete() {}

// Which listeners are on depends on how far the chain has come, so all three are taken off.
void shutdown() {
    for (uint8_t id :
         {kEventStaticContentInfo, EVENT_CONTENT_DOWNLOADING_COMPLETE, EVENT_CONTENT_DOWNLOADING_PROGRESS})
        listen(id, false);
}

// Both refusals come before the first change, so a failed start leaves the level and the content
// as they were.
bool start(int level) {
    if (!gPerf) {
        KIV_LOG_ERROR("texture_test: no performance manager\n");
        return false;
    }
    if (level < 0 || level >= kNumMemLevels) {
        KIV_LOG_ERROR("texture_test: no memory level %d\n", level);
        return false;
    }
    // Must be read before setMemLevel, or run would restore the tested level instead of the
    // earlier one.
    gSavedMemLevel = gPerf->getMemLevel();
    gPerf->setMemLevel(level);
    content::closeAll();
    file::removeDirTree(content::getStorage(), content::getContentDir());
    luaKiv::callLuaProc("lua_resource_loader", "queueAllResourcesForDownload");
    // Listening begins before the query, so an answer sent from inside queryContent would still
    // arrive.
    listen(kEventStaticContentInfo, true);
    gPerf->queryContent();
    return true;
}

void onEvent(uint8_t eventId, void* data) {
    switch (eventId) {
    case kEventStaticContentInfo:
        // One answer starts one download; later answers to other queries no longer reach this
        // case.
        listen(kEventStaticContentInfo, false);
        content::startDownload();
        listen(EVENT_CONTENT_DOWNLOADING_COMPLETE, true);
        listen(EVENT_CONTENT_DOWNLOADING_PROGRESS, true);
        break;
    case EVENT_CONTENT_DOWNLOADING_PROGRESS: {
        // The number travels in the pointer value itself, in hundredths of a percent: 4510 and
        // 4590 both give 45, so the second causes no new report.
        const int percent = int(reinterpret_cast<intptr_t>(data) / 100);
        if (percent != gLastPercent) {
            gLastPercent = percent;
            report("updateDownload", percent);
        }
        break;
    }
    case EVENT_CONTENT_DOWNLOADING_COMPLETE:
        // Both come off before the checks begin, so the end of some later download does not start
        // run again.
        listen(EVENT_CONTENT_DOWNLOADING_COMPLETE, false);
        listen(EVENT_CONTENT_DOWNLOADING_PROGRESS, false);
        KIV_LOG_INFO("Downoaded\n");
        run();
        break;
    default:
        break;
    }
}

void run() {
    int64_t totalBytes = 0;
    double totalMs = 0.0;
    // The zeros go out first, so the display has figures even when no archive is found.
    report("updateTexturesSize", double(totalBytes));
    report("updateTime", totalMs);
    const int storage = content::getStorage();
    // The walk is the process's one: the names are taken before any archive is opened.
    std::vector<std::string> archives;
    if (file::openDir(storage, content::getContentDir())) {
        while (const char* name = file::getNextNameInDir())
            if (isZipName(name)) archives.push_back(name);
        file::closeDir();
    }
    for (const std::string& name : archives) {
        const std::string path = std::string(content::getContentDir()) + "/" + name;
        // The measured span covers opening, validating, testing and closing one archive; totalMs
        // is the sum of these spans.
        const int64_t startTime = kiv_time::getPerformanceCounter();
        file::Archive* archive = file::zipOpen(storage, path.c_str(), false);
        if (archive && file::validateZip(archive)) {
            const zip_int64_t count = zip_get_num_entries(archive, 0);
            for (zip_int64_t i = 0; i < count; ++i) {
                const char* entry = zip_get_name(archive, zip_uint64_t(i), 0);
                if (!entry) continue;
                std::string error = "Unknown Error";
                if (!testTexture(entry, &totalBytes, &error)) addError(error);
            }
        } else {
            addError(levelPrefix() + "Zip load error:\n " + path);
        }
        // An archive that opened but failed validation comes here too, so it is closed on both
        // paths.
        if (archive) file::zipClose(archive, true);
        totalMs += kiv_time::getElapsedMs(startTime, kiv_time::getPerformanceCounter());
        report("updateTexturesSize", double(totalBytes));
        report("updateTime", totalMs);
    }
    // The table is tested again because it can be removed after start; the final script call is
    // made either way.
    if (gPerf) gPerf->cancelDownload();
    content::closeAll();
    if (gPerf) gPerf->setMemLevel(gSavedMemLevel);
    luaKiv::callLuaProc("TestToolsHUD", "onTexturesTestFinished", true);
}

// Loader and texture are released on each path that obtained them. The size divides last, so
// formats under 8 bits per pixel still count: 256 x 256 at 4 bits adds 65536 * 4 / 8 = 32768
// bytes.
bool testTexture(const char* name, int64_t* totalBytes, std::string* error) {
    const char* dot = std::strrchr(name, '.');
    if (TextureLoader::getTypeByExtension(dot ? dot : "") == TextureLoader::ltUnknown) return true;
    TextureLoader* loader = TextureLoader::load(name, file::stData);
    if (!loader) {
        *error = levelPrefix() + "Texture load error:\n " + name;
        return false;
    }
    if (loader->getError()) {
        *error = levelPrefix() + "Texture load error:\n " + name + "\n " +
                 TextureLoader::getErrorText(loader->getError());
        loader->release();
        return false;
    }
    SimpleString<64> unique;
    Texture* texture =
        Texture::createFromLoader(loader, tools::generateUniqueName(unique, "_tex_test_").c_str());
    loader->release();
    if (!texture) {
        *error = levelPrefix() + "Texture create error:\n " + name;
        return false;
    }
    // A texture can be returned and still carry an error, so the null test alone does not decide
    // success.
    if (texture->getError()) {
        *error = levelPrefix() + "Texture create error:\n " + name + "\n " +
                 Texture::getErrorText(texture->getError());
        texture->release();
        return false;
    }
    *totalBytes += int64_t(texture->getWidth()) * texture->getHeight() *
                   Texture::getBitsPerPixel(texture->getFormat()) / 8;
    texture->release();
    return true;
}

} // namespace texture_test
