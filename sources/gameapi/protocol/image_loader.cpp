#include "sources/gameapi/protocol/image_loader.h"

#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "native/network/stream/network_stream.h"
#include "native/tools/texture_cache.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/news.h"

#include <cctype>
#include <memory>
#include <set>
#include <strings.h>

namespace gameAPI {
namespace image_loader {
namespace {

constexpr const char* kIndexFile = "il";

std::vector<std::unique_ptr<Image>> gImages;
plist::Element* gIndex = nullptr;
std::set<std::string> gDownloading; // URLs whose download is on its way
bool gRegistered = false;

Image* findImage(const char* name) {
    if (!name) return nullptr;
    for (auto& image : gImages)
        if (image->name == name) return image.get();
    return nullptr;
}

bool isChecked(const std::string& path) {
    file::Path full;
    return file::getCheckedFullPath(file::stDocuments, path.c_str(), full);
}

// The loader's own files: a picture file type in one folder of the documents that is not the
// news pictures' one. Whatever the index says, nothing else is written or deleted here.
bool isOwnFile(const std::string& path) {
    static const char* const kPictureTypes[] = {"png", "jpg", "jpeg", "gif", "webp",
                                                "bmp", "tga", "pvr",  "ktx", "dds"};
    const size_t slash = path.find('/');
    if (slash == std::string::npos || slash == 0 || path.find('/', slash + 1) != std::string::npos)
        return false;
    if (news::picturePath("x").compare(0, slash + 1, path, 0, slash + 1) == 0) return false;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < slash) return false;
    const char* type = path.c_str() + dot + 1;
    for (const char* picture : kPictureTypes)
        if (strcasecmp(type, picture) == 0) return isChecked(path);
    return false;
}

// Deletes a picture's file (only one of the loader's own) and its converted copy.
void removeFile(const std::string& path) {
    if (path.empty() || !isOwnFile(path)) return;
    if (file::isExists(file::stDocuments, path.c_str())) file::remove(file::stDocuments, path.c_str());
    texture_cache::remove(file::stDocuments, path.c_str());
}

plist::Elem index() {
    // Made fresh when none was restored: kept as the restored one is, its entries charged as added.
    if (!gIndex) gIndex = plist::createKept(plist::tDict, plist::Kept::pictureIndex);
    return plist::Elem(gIndex);
}

// Writes the index as restore() reads it; false, the file left as it was, when that load would
// refuse it (the save's one line) or the write fails.
bool saveIndex() {
    uint32_t size = 0;
    void* bytes = plist::save(index().getElement(), true, &size, plist::Kept::pictureIndex);
    if (!bytes) {
        if (!plist::lastSaveRefused()) KIV_LOG_ERROR("Picture index could not be serialised\n");
        return false;
    }
    const bool written =
        file::writeData(file::stDocuments, kIndexFile, file::Reader::Document, bytes, size, true, false);
    if (!written) KIV_LOG_ERROR("Picture index could not be written\n");
    kiv_free(bytes);
    return written;
}

void forget(Image* image) {
    index().removeElement(image->name.c_str());
    for (auto it = gImages.begin(); it != gImages.end(); ++it)
        if (it->get() == image) {
            gImages.erase(it);
            return;
        }
}

void removeImage(Image* image) {
    removeFile(image->pathToFile);
    forget(image);
}

// Adds a text member to an index entry; false when the index's share refused its element or its
// text, which would leave the entry naming no file.
bool addText(plist::Elem entry, const char* name, const std::string& value) {
    return entry.addString(name, value.c_str()).getString("") == value;
}

// Where a picture is saved: its folder, its name and the extension of its URL; empty without one.
std::string savedPath(const std::string& dir, const std::string& name, const std::string& url) {
    const std::string extension = extensionOf(url);
    return extension.empty() ? std::string() : dir + "/" + name + extension;
}

// The pictures make room by age: a file of the folder leaves the index first (the picture stays
// known, no longer on disk), then goes with its converted copy. The picture being saved stays.
bool forgetPicture(const char* path, void* saving) {
    for (auto& image : gImages)
        if (image->pathToFile == path) {
            if (image.get() == saving) return false;
            index().removeElement(image->name.c_str());
            saveIndex();
            image->pathToFile.clear();
            break;
        }
    texture_cache::remove(file::stDocuments, path);
    return true;
}

// Writes a downloaded picture; false (the picture is then forgotten) when it cannot be.
bool save(Image* image, const uint8_t* data, unsigned size) {
    if (image->name.empty()) return false;
    const std::string extension = extensionOf(image->url);
    if (extension.empty()) {
        KIV_LOG_ERROR("Picture '%s' has no usable extension in its URL\n", image->name.c_str());
        return false;
    }
    const std::string path = savedPath(image->dir, image->name, image->url);
    if (!isChecked(image->dir) || !isOwnFile(path)) {
        KIV_LOG_ERROR("Picture '%s' would not be saved as a picture of its own: '%s'\n", image->name.c_str(),
                      path.c_str());
        return false;
    }
    if (!file::isDirectoryExists(file::stDocuments, image->dir.c_str()) &&
        !file::createDirectotyAtPath(file::stDocuments, image->dir.c_str()))
        return false;
    // Room for the picture and for the index written after it, beside the one it replaces.
    const uint32_t indexBytes = file::getFileSize(file::stDocuments, kIndexFile);
    file::makeRoomByAge(file::stDocuments, image->dir.c_str(), disk::Kind::pictures,
                        uint64_t(size) + (indexBytes == file::kInvalidSize ? 0 : indexBytes) + 4096,
                        &forgetPicture, image);
    if (!file::writeData(file::stDocuments, path.c_str(), file::Reader::Texture, data, size, true, false))
        return false;
    image->pathToFile = path;
    plist::Elem entry = index().addDict(image->name.c_str());
    const bool listed = entry.isValid() && addText(entry, "dir", image->dir) &&
                        addText(entry, "url", image->url) && addText(entry, "path", path);
    // A picture the saved index cannot list (its share full, or its load refusing it) would be a
    // file no later start knows: it goes.
    if (!listed || !saveIndex()) return false;
    event::send(EVENT_GAME_IMAGE_LOADED, const_cast<char*>(image->name.c_str()));
    return true;
}

void onDownloaded(const char* url, uint8_t* data, unsigned size, bool*, bool ok) {
    if (!url) return;
    gDownloading.erase(url);
    if (!ok) {
        KIV_LOG_WARNING("Picture download of '%s' failed\n", url);
        return;
    }
    if (!data || size == 0) return;
    // Every picture still waiting for this URL is served by the one download.
    std::vector<std::string> waiting;
    for (const auto& image : gImages)
        if (image->url == url && image->pathToFile.empty()) waiting.push_back(image->name);
    for (const std::string& name : waiting) {
        Image* image = findImage(name.c_str());
        if (image && !save(image, data, size)) {
            KIV_LOG_ERROR("Picture '%s' could not be saved\n", name.c_str());
            removeImage(image);
        }
    }
}

void restore() {
    uint32_t size = 0;
    void* data = file::isExists(file::stDocuments, kIndexFile)
                     ? file::readData(file::stDocuments, kIndexFile, file::Reader::Document, &size)
                     : nullptr;
    plist::Element* root =
        data && plist::isPlist(data, size) ? plist::load(data, size, plist::Kept::pictureIndex) : nullptr;
    kiv_free(data);
    if (root && plist::Elem(root).getType() != plist::tDict) {
        plist::Element::release(root);
        root = nullptr;
    }
    plist::Element::release(gIndex);
    gIndex = root;
    plist::Elem doc = index();
    std::vector<std::string> dropped;
    for (uint32_t i = 0; i < doc.getNumElems(); ++i) {
        plist::Elem entry = doc.getElementAt(i);
        const std::string name = entry.getName() ? entry.getName() : "";
        const std::string dir = entry.getElement("dir").getString("");
        const std::string url = entry.getElement("url").getString("");
        const std::string path = entry.getElement("path").getString("");
        // Only the path save() would have written for the entry is ever touched: a changed index
        // names no other file.
        const bool own = !name.empty() && !dir.empty() && path == savedPath(dir, name, url) &&
                         isChecked(dir) && isOwnFile(path);
        const bool kept = own && file::isExists(file::stDocuments, path.c_str()) && !findImage(name.c_str());
        if (!kept) {
            if (own && !findImage(name.c_str())) removeFile(path);
            dropped.push_back(name);
            continue;
        }
        auto image = std::make_unique<Image>();
        image->name = name;
        image->url = url;
        image->dir = dir;
        image->pathToFile = path;
        gImages.push_back(std::move(image));
    }
    for (const std::string& name : dropped)
        doc.removeElement(name.c_str());
}

} // namespace

std::string extensionOf(const std::string& url) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = path.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t pathStart = path.find('/', hostStart);
    if (pathStart == std::string::npos) return ""; // a host alone names no file
    const std::string segment = path.substr(path.rfind('/') + 1);
    const size_t dot = segment.rfind('.');
    if (dot == std::string::npos || dot + 1 == segment.size()) return "";
    for (size_t i = dot + 1; i < segment.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(segment[i]))) return "";
    return segment.substr(dot);
}

namespace {

// A picture file no restored picture names (a crash between a file and the index, an entry the
// index dropped) is never read again.
bool isListed(const char* path, void*) {
    for (const auto& image : gImages)
        if (image->pathToFile == path) return true;
    return false;
}

// The pictures' files are in the documents' folders (one level, of the pictures' kind); at most the
// cache's room of folders is looked at.
void removeUnlisted() {
    std::vector<std::string> folders;
    if (file::openDir(file::stDocuments, "")) {
        uint32_t looked = 0;
        while (const char* name = file::getNextNameInDir()) {
            if (++looked > file::kMaxRoomFiles) break;
            if (name[0] != '.' && file::isDirectoryExists(file::stDocuments, name))
                folders.emplace_back(name);
        }
        file::closeDir();
    }
    for (const std::string& folder : folders)
        file::removeUnlisted(file::stDocuments, folder.c_str(), disk::Kind::pictures, &isListed, nullptr);
}

} // namespace

void init() {
    gImages.clear();
    restore();
    removeUnlisted();
    if (!gRegistered) event::registerCallback(EVENT_GAME_START_LISTEN_INPUT, &onEvent);
    gRegistered = true;
}

void shutdown() {
    if (gRegistered) event::unregisterCallback(EVENT_GAME_START_LISTEN_INPUT, &onEvent);
    gRegistered = false;
    gImages.clear();
    gDownloading.clear();
    plist::Element::release(gIndex);
    gIndex = nullptr;
}

bool request(const char* dir, const char* name, const char* url) {
    if (!dir || !*dir || !name || !*name || !url || !*url) return false;
    Image* image = findImage(name);
    if (image && image->url != url) {
        removeImage(image);
        image = nullptr;
    }
    if (!image) {
        auto created = std::make_unique<Image>();
        created->name = name;
        created->url = url;
        created->dir = dir;
        image = created.get();
        gImages.push_back(std::move(created));
        // A download of this URL already on its way serves the new picture too.
        if (!gDownloading.count(url)) {
            const bool isDownloading = network_stream::startRequest(url, &onDownloaded);
            if (KIV_REPORT_MSG(isDownloading, "isDownloading")) gDownloading.insert(url);
        }
    }
    image->used = true;
    return true;
}

bool isLoaded(const char* name) {
    const Image* image = findImage(name);
    return image && !image->pathToFile.empty();
}

const char* getPath(const char* name) {
    const Image* image = findImage(name);
    KIV_REPORT_MSG(image && !image->pathToFile.empty(), "image && !image->pathToFile.empty()");
    return image ? image->pathToFile.c_str() : nullptr;
}

bool remove(const char* name) {
    Image* image = findImage(name);
    if (!image) return false;
    removeImage(image);
    return true;
}

void onEvent(uint8_t eventId, void*) {
    if (eventId != EVENT_GAME_START_LISTEN_INPUT) return;
    const StarBase* base = profile::getStarBase();
    if (!base || base->getMode() != profile::modeOwn) return;
    std::vector<std::string> unused;
    for (const auto& image : gImages)
        if (!image->used) unused.push_back(image->name);
    for (const std::string& name : unused)
        remove(name.c_str());
    if (!unused.empty()) saveIndex();
}

const Image* find(const char* name) {
    return findImage(name);
}
int getNumImages() {
    return int(gImages.size());
}

} // namespace image_loader
} // namespace gameAPI
