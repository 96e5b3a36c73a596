#include "sources/tools/popup_queue.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/plist/document.h"
#include "native/core/plist/element.h"
#include "native/tools/simple_string.h"

#include <cstring>
#include <vector>

namespace gameAPI::popupQueue {

namespace {

struct PopupInfo {
    SimpleString<kMaxKeyLength + 1> key;
    plist::Element* info = nullptr; // owned copy; null for an entry without a document
};

std::vector<PopupInfo>& entries() {
    static std::vector<PopupInfo> queue;
    return queue;
}

bool gToldFull = false; // the refusal of a full queue is logged once until it has room again

// A tree of its own with the content of elem, through the binary form: what scripts hand the
// queue, kept as what scripts keep.
bool copyTree(plist::Elem elem, plist::Element** copy) {
    *copy = nullptr;
    if (!elem.isValid()) return true;
    uint32_t size = 0;
    void* bytes = plist::save(elem.getElement(), true, &size, plist::Kept::scripts);
    if (!bytes) return false;
    *copy = plist::load(bytes, size, plist::Kept::scripts);
    kiv_free(bytes);
    return *copy != nullptr;
}

} // namespace

void init() {}

void clear() {
    for (PopupInfo& entry : entries())
        plist::Element::release(entry.info);
    entries().clear();
    gToldFull = false;
}

bool add(const char* key, plist::Elem info) {
    if (!key) {
        KIV_LOG_ERROR("popupQueue::add: no key\n");
        return false;
    }
    KIV_REPORT_MSG(std::strlen(key) <= kMaxKeyLength, "!*p");
    SimpleString<kMaxKeyLength + 1> cut;
    cut.assignTruncated(key);
    const int index = indexOf(cut.c_str());
    if (index < 0 && entries().size() >= kMaxEntries) {
        if (!gToldFull)
            KIV_LOG_ERROR(
                "popupQueue::add: the queue holds %zu popups, '%s' and later new keys are refused\n",
                kMaxEntries, cut.c_str());
        gToldFull = true;
        return false;
    }
    // The copy is taken before an old document goes: info may be that document.
    plist::Element* copy = nullptr;
    if (!copyTree(info, &copy)) {
        // A refused copy's save or load said why in its one line.
        if (!plist::lastSaveRefused() && plist::lastLoadRefused() == plist::Refused::no)
            KIV_LOG_ERROR("popupQueue::add: the information of '%s' could not be copied\n", cut.c_str());
        return false;
    }
    if (index < 0) {
        entries().push_back(PopupInfo{cut, copy});
        return true;
    }
    PopupInfo& entry = entries()[size_t(index)];
    plist::Element::release(entry.info);
    entry.info = copy;
    return true;
}

void remove(const char* key) {
    const int index = indexOf(key);
    if (index < 0) return;
    plist::Element::release(entries()[size_t(index)].info);
    entries().erase(entries().begin() + index);
    gToldFull = false;
}

int indexOf(const char* key) {
    if (!key) return -1;
    const std::vector<PopupInfo>& queue = entries();
    for (size_t i = 0; i < queue.size(); ++i)
        if (std::strcmp(queue[i].key.c_str(), key) == 0) return int(i);
    return -1;
}

size_t size() {
    return entries().size();
}

const char* keyAt(size_t index) {
    return index < entries().size() ? entries()[index].key.c_str() : "";
}

plist::Elem infoAt(size_t index) {
    return index < entries().size() ? plist::Elem(entries()[index].info) : plist::Elem();
}

} // namespace gameAPI::popupQueue
