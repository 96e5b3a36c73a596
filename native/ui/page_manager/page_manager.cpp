#include "native/ui/page_manager/page_manager.h"

#include "native/common/config.h"
#include "native/common/notification.h"
#include "native/core/assert.h"
#include "native/core/call_gate.h"
#include "native/core/cap_notice.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/core/vary.h"
#include "native/tools/simple_string.h"
#include "native/ui/elems/uielement.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kUpdateQueue = 0;

struct PopupRecord {
    Page* page = nullptr;
    bool pauseBelow = false;
    PopupListener* listener = nullptr;
    PageParams result;
};

Page* gPage = nullptr;
std::vector<PopupRecord> gPopups;
CapNotice gPopupsFullNotice;
SimpleString<page_manager::kMaxPageNameLength + 1> gPageNameToGo;
PageParams gPendingParams;
PageParams gLastParams;
Page* gPageToGo = nullptr;
bool gInputLocked = false;
seams::Slot<page_manager::ActiveQuery> gActiveQuery({"page_manager::setActiveQuery", seams::kProgram,
                                                     seams::kStart, "the application core (app::init)"});
// Page code on the stack holds the script host's call depth: a page let go of meanwhile is
// deleted at its safe point.
using DispatchScope = luaKiv::CallScope;
int gClosedPages = 0; // shut down, awaiting the safe point
int gEntries = 0;     // entries of the manager on the stack

// Popups made inside the outermost entry, and those refused past the budget there. A popup's
// start and close run scripts that may open and close popups again; the cap bounds what stands,
// this bounds what one entry makes (and the closed pages that wait for its safe point).
int gPopupsMadeInEntry = 0;
int gPopupsOverBudget = 0;
SimpleString<page_manager::kMaxPageNameLength + 1> gFirstOverBudget;

void endOutermostEntry() {
    if (gPopupsOverBudget > 0)
        KIV_LOG_WARNING("Popups not opened: %d past the %d one call makes, the first %s\n", gPopupsOverBudget,
                        page_manager::kMaxPopupsPerEntry, gFirstOverBudget.c_str());
    gPopupsMadeInEntry = 0;
    gPopupsOverBudget = 0;
}

// Every entry holds one across its whole body. The safe point is where the outermost scope ends,
// so what a page's start or close asks for meanwhile (a restart that shuts the pages down among
// it) runs only once the entry has returned, never while it still holds a record or a listener.
class EntryScope {
public:
    EntryScope() { ++gEntries; }
    ~EntryScope() { // then the scope ends: the safe point, when it is the outermost
        if (--gEntries == 0) endOutermostEntry();
    }
    EntryScope(const EntryScope&) = delete;
    EntryScope& operator=(const EntryScope&) = delete;

private:
    DispatchScope mScope; // made first, ended last
};

// A popup's place on the stack, kept while its page is made: the cap counts the popups being made
// with those standing, so the pushes a popup's init makes are refused before their pages are, and
// the popup always finds its place once its init has returned.
int gPopupsMaking = 0;

class MakingPlace {
public:
    MakingPlace() { ++gPopupsMaking; }
    ~MakingPlace() { --gPopupsMaking; }
    MakingPlace(const MakingPlace&) = delete;
    MakingPlace& operator=(const MakingPlace&) = delete;
};

int popupPlacesTaken() {
    return int(gPopups.size()) + gPopupsMaking;
}

// A page is started or closed only under an entry: without one, a native caller at depth 0 would
// open the safe point in the middle of the work.
void reportWithoutEntry(const char* what) {
    KIV_REPORT_MSG(gEntries > 0, what);
}

// While a switch, the shutdown or a close of every popup closes pages, their handlers open no
// popup: one made then would outlive the state that closes next, or keep the close from ending.
// While a full-screen page closes (its state with it), a switch asked for is dropped: the one
// under way goes on.
int gPopupsRefused = 0;
int gSwitchesRefused = 0;

class ClosingScope {
public:
    ClosingScope(bool refusePopups, bool refuseSwitches) : mPopups(refusePopups), mSwitches(refuseSwitches) {
        gPopupsRefused += int(mPopups);
        gSwitchesRefused += int(mSwitches);
    }
    ~ClosingScope() {
        gPopupsRefused -= int(mPopups);
        gSwitchesRefused -= int(mSwitches);
    }
    ClosingScope(const ClosingScope&) = delete;
    ClosingScope& operator=(const ClosingScope&) = delete;

private:
    bool mPopups, mSwitches;
};

void deleteClosedPage(void* page) {
    --gClosedPages;
    const auto address = reinterpret_cast<uintptr_t>(page);
    const size_t bytes = luaKiv::heapBlockBytes(page, sizeof(Page));
    delete static_cast<Page*>(page);
    luaKiv::reportHandleAfterFree(address, bytes, "page");
}

void destroyPage(Page*& page) {
    if (!page) return;
    reportWithoutEntry("a page closes under a page manager entry");
    const DispatchScope scope;
    Page* closing = page;
    page = nullptr;
    {
        const bool fullScreen = !closing->isPopup();
        const ClosingScope refusing(fullScreen, fullScreen);
        closing->shutdown();
    }
    PageAccess::markClosed(closing);
    ++gClosedPages;
    luaKiv::endLater(deleteClosedPage, closing);
}

// Takes the record out of the stack, lets go of its page and tells its listener.
void closeAt(size_t index) {
    PopupRecord record = gPopups[index];
    gPopups.erase(gPopups.begin() + std::ptrdiff_t(index));
    gPopupsFullNotice.room();
    const std::string name = record.page->getName();
    destroyPage(record.page);
    if (record.listener) record.listener->onPopupClosed(name.c_str(), record.result);
}

int findPopup(const Page* page) {
    for (int i = int(gPopups.size()) - 1; i >= 0; --i)
        if (gPopups[size_t(i)].page == page) return i;
    return -1;
}

void updateHandler(float dt) {
    page_manager::update(dt);
}

} // namespace

namespace page_manager {

void init() {
    gInputLocked = false;
    vary::addVaryHandler(&updateHandler, kUpdateQueue);
    event::registerCallback(EVENT_INPUT, &onEvent);
    event::registerCallback(EVENT_BACK_PRESSED, &onEvent);
    Page::initAtlases();
}

void shutdown() {
    const EntryScope entry;
    const ClosingScope closing(true, true);
    vary::removeVaryHandler(&updateHandler);
    event::unregisterCallback(EVENT_BACK_PRESSED, &onEvent);
    event::unregisterCallback(EVENT_INPUT, &onEvent);
    while (!gPopups.empty()) {
        Page* page = gPopups.back().page;
        gPopups.pop_back();
        destroyPage(page);
    }
    destroyPage(gPage);
    destroyPage(gPageToGo);
    Page::shutdownAtlases(); // the pages let go of their atlases as they closed
}

void setActiveQuery(ActiveQuery query) {
    gActiveQuery = query;
}

void setPageToGo(const char* name, const PageParams& params) {
    if (!KIV_REPORT_MSG(name && *name && std::strlen(name) < size_t(kMaxPageNameLength),
                        "name && *name && strlen(name) < gPageNameToGo.maxLength()") &&
        (!name || !*name))
        return;
    if (isClosingPages()) {
        KIV_LOG_WARNING("Switch to page %s dropped: asked while the pages close\n", name);
        return;
    }
    gPageNameToGo.assignTruncated(name);
    gPendingParams = params;
}

bool isPageSwitching() {
    return !gPageNameToGo.empty() || gPageToGo;
}

bool isClosingPages() {
    return gSwitchesRefused > 0;
}

Page* createPage(const char* name, const PageParams& params) {
    reportWithoutEntry("a page starts under a page manager entry");
    const EntryScope entry;
    Page* page = Page::create(name);
    if (!page) {
        KIV_LOG_INFO("Error: Couldn't create page by name %s\n", name ? name : "");
        return nullptr;
    }
    const uint64_t mask = page->getConfigsToApply();
    if (mask != 0) config::processDownloaded(mask);
    if (!page->init(params)) {
        KIV_LOG_ERROR("Page '%s' failed to start\n", name);
        destroyPage(page);
        return nullptr;
    }
    return page;
}

Page* getPage() {
    return gPage;
}

Page* getCurrentPage() {
    return gPopups.empty() ? gPage : gPopups.back().page;
}

const char* getTopPageName() {
    const Page* page = getCurrentPage();
    const UIElement* root = page ? page->getRootElement() : nullptr;
    return root && !root->isRemoved() ? root->getName() : nullptr;
}

PageParams* getLastPageParams() {
    return &gLastParams;
}

const char* getPageNameToGo() {
    return gPageNameToGo.c_str();
}

PageParams* getPendingPageParams() {
    return &gPendingParams;
}

void pushPopup(const char* name, const PageParams& params, bool pauseBelow, PopupListener* listener) {
    const EntryScope entry;
    if (gPopupsRefused > 0) {
        KIV_LOG_WARNING("Popup %s not opened: asked while the pages close\n", name ? name : "");
        return;
    }
    if (popupPlacesTaken() >= kMaxPopups) { // reported once each time the queue fills
        if (gPopupsFullNotice.tell()) KIV_REPORT_MSG(false, "gPopups.canAdd()");
        return;
    }
    gPopupsFullNotice.room();
    if (gPopupsMadeInEntry >= kMaxPopupsPerEntry) { // said once, with the count, as the entry ends
        if (gPopupsOverBudget++ == 0) gFirstOverBudget.assignTruncated(name ? name : "");
        return;
    }
    ++gPopupsMadeInEntry;
    Page* page = nullptr;
    {
        const MakingPlace place;
        page = createPage(name, params);
    }
    if (!page) return;
#ifndef NDEBUG
    KIV_ASSERT_MSG(int(gPopups.size()) < kMaxPopups, "a popup's place was kept while it was made");
#endif
    PopupRecord record;
    record.page = page;
    record.pauseBelow = pauseBelow;
    record.listener = listener;
    gPopups.push_back(record);
}

void closePopup(Page* page) {
    const EntryScope entry;
    const int index = findPopup(page);
    if (index >= 0) closeAt(size_t(index));
}

void closePopups(bool all) {
    const EntryScope entry;
    const ClosingScope closing(all, false);
    while (!gPopups.empty()) {
        closeAt(gPopups.size() - 1);
        if (!all) break;
    }
}

int getPopupCount() {
    return int(gPopups.size());
}

Page* getPopup(int index) {
    return index >= 0 && index < getPopupCount() ? gPopups[size_t(index)].page : nullptr;
}

Page* getNextPopup(Page* after) {
    if (gPopups.empty()) return nullptr;
    if (!after) return gPopups.front().page;
    const int index = findPopup(after);
    if (!KIV_REPORT_MSG(index >= 0, "!\"Fail to iterate popups, current popup is invalid!\"")) return nullptr;
    return getPopup(index + 1);
}

void setPopupResult(Page* popup, const PageParams& result) {
    const int index = findPopup(popup);
    if (index >= 0) gPopups[size_t(index)].result = result;
}

void setInputLocked(bool locked) {
    gInputLocked = locked;
}

void update(float dt) {
    const EntryScope entry;
    if (!gPageNameToGo.empty()) {
        KIV_REPORT(!gPageToGo);
        if (!gActiveQuery || gActiveQuery()) {
            {
                const ClosingScope closing(true, true);
                closePopups(true);
                destroyPage(gPage);
            }
            gLastParams = gPendingParams;
            const SimpleString<kMaxPageNameLength + 1> name = gPageNameToGo;
            const PageParams params = gPendingParams;
            gPageToGo = createPage(name.c_str(), params);
            gPageNameToGo.clear();
            gPendingParams.clear();
        }
    }
    if (gPageToGo) {
        destroyPage(gPage);
        gPage = gPageToGo;
        gPageToGo = nullptr;
    }
    bool paused = false;
    for (int i = int(gPopups.size()) - 1; i >= 0; --i) {
        if (i >= int(gPopups.size())) continue;
        PopupRecord& record = gPopups[size_t(i)];
        const bool pauseBelow = record.pauseBelow;
        record.page->update(dt);
        if (pauseBelow) {
            paused = true;
            break;
        }
    }
    if (!paused && gPage) gPage->update(dt);
    if (const char* text = notification::getPendingPushId()) {
        Page* page = getCurrentPage();
        if (page && page->handleNotification(text)) notification::popNotification();
    }
}

void onEvent(uint8_t eventId, void* data) {
    if (gInputLocked) return;
    const EntryScope entry;
    if (eventId == EVENT_BACK_PRESSED) {
        Page* page = getCurrentPage();
        if (page && page->isInputEnabled()) page->onBack();
        return;
    }
    if (eventId != EVENT_INPUT || !data) return;
    const app::InputEvent& event = *static_cast<const app::InputEvent*>(data);
    const bool isTouch =
        event.type == app::ieTouchBegan || event.type == app::ieTouchMoved || event.type == app::ieTouchEnded;
    if (isTouch && event.numTouches < 1) return;
    Page* page = getCurrentPage();
    if (page && page->isInputEnabled()) page->onTouch(event);
}

int getNumClosedPages() {
    return gClosedPages;
}

bool isEntryOpen() {
    return gEntries > 0;
}

} // namespace page_manager
