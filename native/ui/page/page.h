// The base of every screen the page manager shows: the current page and each popup. It fixes the
// interface through which the manager creates, starts, updates, feeds and stops a page, and keeps
// the count of live pages that want each texture atlas: an atlas is loaded when the first page
// wants it and unloaded when a later page starts and nobody wants it any more.
#pragma once

#include "native/core/input_event.h"

#include <cstdint>
#include <string>
#include <vector>

class PageCreator;
class UIElement;

// The parameter block handed to a new page and kept for popups.
struct PageParams {
    static constexpr int kDataSize = 1024;

    int32_t type = 0;
    uint8_t data[kDataSize] = {};
    int32_t size = 0; // bytes of data in use

    PageParams() = default;
    PageParams(const PageParams& other) { *this = other; }
    PageParams& operator=(const PageParams& other); // type, size and the used bytes
    void clear();                                   // size 0, data zero, type kept
    bool setData(const void* bytes, int32_t count); // false (nothing stored) above kDataSize
};

class Page {
public:
    struct AtlasInfo {
        std::string name;
        std::string dir;
        int32_t appliedUseCount = 0;
        int32_t wantedUseCount = 0;
    };

    static Page* create(const char* name); // null when no creator has the name
    static void destroy(Page* page);       // through its creator; nothing without one
    static void initAtlases();
    static void shutdownAtlases();
    static const std::vector<AtlasInfo>& getAtlasInfos();

    Page() = default;
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Acquires the page's atlases. False: the page could not start; the manager then shuts it down
    // and drops it, so a derived page undoes in shutdown whatever its init did before failing.
    virtual bool init(const PageParams& params);
    virtual ~Page();
    virtual void shutdown(); // gives up the page's atlas wishes
    virtual bool isPopup() const { return false; }
    virtual void update(float) {}
    virtual void onTouch(const app::InputEvent&) {}
    virtual void onBack() {}
    virtual bool isInputEnabled() const { return true; }
    virtual std::vector<std::string> getAtlasNames() const { return {}; }
    virtual const char* getAtlasDir() const { return "textures"; }
    virtual uint64_t getConfigsToApply() const { return 0; }
    virtual bool handleNotification(const char*) { return false; }
    virtual UIElement* getRootElement() const { return nullptr; } // the page's tree, when it has one

    const std::string& getName() const; // the creator's name, empty without a creator
    PageCreator* getCreator() const { return mCreator; }
    // Set once the manager has let go of the page (shut down, deletion pending until its next
    // update): code that may run after a call that closed the page checks it before going on.
    bool isClosed() const { return mClosed; }

private:
    friend struct PageAccess;

    PageCreator* mCreator = nullptr;
    bool mClosed = false;
    bool mAtlasesAcquired = false; // the base init ran: shutdown gives the wishes back
};

// The manager's access to the page's bookkeeping.
struct PageAccess {
    static void setCreator(Page* page, PageCreator* creator) { page->mCreator = creator; }
    static void markClosed(Page* page) { page->mClosed = true; }
};
