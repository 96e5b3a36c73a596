/*
 * Runs a game page whose content and reactions live in a Lua table. init loads the script, calls
 * its onCreate and hangs the returned element under the interface root; update, clicks, resizes,
 * popups and fades are then forwarded to functions of that table, and shutdown undoes it all. Any
 * of these calls may remove elements or close the page, so elements are kept as checked handles
 * and resolved again after script calls, and isClosed is tested before going on. The pages
 * namespace holds the state shared between pages: the forced element, the editor queries, the
 * error callback and the started flag.
 */
#include "sources/pages/base_page.h"

#include "native/core/assert.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/graphics/render.h"
#include "native/lua/luakivprivate.h"
#include "native/lua/state_objects.h"
#include "native/ui/script/script_ui.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameplay/game_shell.h"

#include <algorithm>
#include <cstring>

namespace {

bool gPagesStarted = false;
seams::Slot<luaKiv::ErrorCallback> gLuaErrorCallback({"pages::setLuaErrorCallback", seams::kProgram,
                                                      seams::kStart, "the root (root::installHooks)"});
seams::Slot<pages::EditorModes> gEditorModes({"pages::setEditorModes", seams::kProgram, seams::kScene,
                                              "the input manager (input_manager::init)"},
                                             pages::EditorModes{nullptr, nullptr},
                                             [](const pages::EditorModes& modes) {
                                                 // A pair counts here only with both queries set,
                                                 // while isPrebuilderMode and isBuilderMode below
                                                 // test just the pointer they call.
                                                 return modes.isPrebuilderMode && modes.isBuilderMode;
                                             });
// The forced element as a checked handle: a removed element resolves to nothing.
luaKiv::ObjectHandle gForceElement;

// The cast checks no type, so only handles taken from a UIElement may come in here.
UIElement* resolveElement(luaKiv::ObjectHandle handle) {
    return handle.isSet() ? static_cast<UIElement*>(luaKiv::resolveHandle(handle)) : nullptr;
}

// The element passes through lend first; if that yields null, the result is an unset handle, which
// resolveElement turns back into null.
luaKiv::ObjectHandle handleOf(UIElement* element) {
    element = ui_script::lend(element);
    return element ? luaKiv::findObjectHandle(element) : luaKiv::ObjectHandle{};
}

// The element a script function returns; null when the call fails (*failed set) or gives no live
// element.
template <class... A>
UIElement* callForElement(bool* failed, const char* table, const char* function, const A&... args) {
    *failed = false;
    lua_State* L = luaKiv::getLuaState();
    // Having no Lua state is not counted as a failure: *failed stays false and the caller sees a
    // plain missing element.
    if (!L) return nullptr;
    // The tuple holds references only. The arguments are temporaries or locals of the caller,
    // which live until this function returns.
    const std::tuple<const A&...> values(args...);
    luaKiv::ScriptCall call = luaKiv::scriptCallWith(values);
    call.table = table;
    call.function = function;
    UIElement* element = nullptr;
    // The place for the result has to be set before the call runs, as runScriptCall reports only
    // success or failure.
    luaKiv::readScriptResultInto(call, &element);
    *failed = luaKiv::runScriptCall(L, call) != 0;
    return *failed ? nullptr : element;
}

void copyText(char (&field)[PageDesc::kTextSize], const char* text) {
    SimpleString<PageDesc::kTextSize> cut;
    if (text) cut.assignTruncated(text);
    // Zeroing the whole field supplies the terminator, which the memcpy below leaves out, and
    // keeps stale bytes out of a record that is copied byte for byte.
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, cut.c_str(), cut.length());
}

} // namespace

void PageDesc::setText(char (&field)[kTextSize], const char* text) {
    copyText(field, text);
}

PageParams PageDesc::toParams() const {
    PageParams params;
    params.type = 0;
    params.setData(this, int32_t(sizeof(PageDesc)));
    return params;
}

PageDesc PageDesc::fromParams(const PageParams& params) {
    PageDesc desc;
    if (params.size == 0) return desc;
    // A block larger than the record passes, and only its first sizeof(PageDesc) bytes are read.
    if (!KIV_REPORT_MSG(params.size >= int32_t(sizeof(PageDesc)), "ds >= sizeof(T)")) return desc;
    std::memcpy(&desc, params.data, sizeof(PageDesc));
    // Texts end inside their fields whatever the bytes held.
    desc.scriptPath[kTextSize - 1] = 0;
    desc.textParam1[kTextSize - 1] = 0;
    desc.textParam2[kTextSize - 1] = 0;
    return desc;
}

// Takes the part after the last slash up to its first dot: "scripts/ui/Shop.v2.lua" gives "Shop".
// Without a dot the whole file name is used, and null gives an empty name.
SimpleString<64> BasePage::scriptNameOf(const char* scriptPath) {
    SimpleString<64> name;
    if (!scriptPath) return name;
    const char* slash = std::strrchr(scriptPath, '/');
    const char* file = slash ? slash + 1 : scriptPath;
    const char* dot = std::strchr(file, '.');
    const size_t length = dot ? size_t(dot - file) : std::strlen(file);
    SimpleString<256> cut;
    // The piece ends at the dot and not at a terminator, so a bounded std::string copy is made
    // before the text is cut to the name's capacity.
    cut.assignTruncated(std::string(file, std::min<size_t>(length, 255)).c_str());
    name.assignTruncated(cut.c_str());
    return name;
}

BasePage::~BasePage() {
    luaKiv::detachObject(this);
    // shutdown has already set this to null; a fader is left here only for a page destroyed
    // without it.
    delete mFader;
}

luaKiv::ObjectHandle attachForScripts(BasePage* page) {
    if (!page || page->isClosed() || !page->isLoaded()) return {};
    return luaKiv::attachObject(page);
}

UIElement* BasePage::getRootElement() const {
    return resolveElement(mRoot);
}

bool BasePage::init(const PageParams& params) {
    mRoot = {};
    mFader = nullptr;
    mBlocked = false;
    const PageDesc desc = PageDesc::fromParams(params);
    mScriptName = scriptNameOf(desc.scriptPath);
    Page::init(params);
    // Set before any script runs, so that attachForScripts already accepts the page while the
    // script loads and during onCreate.
    mLoaded = true;
    // A refused path is only logged: init goes on to the onCreate call and still returns true.
    if (file::isSafeName(desc.scriptPath))
        luaKiv::loadScript(desc.scriptPath, file::stData);
    else
        KIV_LOG_ERROR("Page script '%s' refused: not a plain resource path\n", desc.scriptPath);
    // Taken after the script has loaded, so the clean-up below covers what onCreate made and not
    // elements from the script's top level.
    const uint64_t mark = luaKiv::getStateMark();
    bool failed = false;
    UIElement* root =
        callForElement(&failed, mScriptName.c_str(), "onCreate", PageFader::screenSize(), int(desc.pageType),
                       static_cast<const char*>(desc.textParam1), int(desc.intParam),
                       static_cast<const char*>(desc.textParam2), desc.withPhantomArmy);
    // A failed onCreate hands no tree on: what it made and left in no tree goes (an onCreate that
    // returns nil keeps them, a page may live without a root).
    if (failed) ui_script::removeUnheldElementsSince(mark);
    // onCreate may itself have closed the page; its root is then neither stored nor shown.
    if (root && !isClosed()) {
        mRoot = handleOf(root);
        root->addListener(this);
        root->setLayer(desc.layer);
        if (UIElement* uiRoot = UIElement::getRoot()) uiRoot->addChild(root);
    }
    event::registerListener(EVENT_SCREEN_SIZE_CHANGED, this);
    // Popups get no fader, so gotoPageWithFade returns false for them and isBusy stays false.
    if (!isPopup()) {
        mFader = new PageFader(this);
        mFader->fadeOut(kDefaultFade);
    }
    return true;
}

void BasePage::shutdown() {
    if (mLoaded) {
        // Cleared first, so a repeated shutdown skips this block, and attachForScripts gives
        // scripts called during the unload an unset handle.
        mLoaded = false;
        // Scripts called from here on see the page as gone.
        luaKiv::endObject(this);
        event::unregisterListener(EVENT_SCREEN_SIZE_CHANGED, this);
        UIElement* root = getRootElement();
        if (root) luaKiv::callLuaProc("IconsManager", "unload", root->getName());
        // The root is resolved anew because the unload call above may have removed it; the same
        // holds after onDestroy below.
        if (game::isInited()) luaKiv::callLuaProc(nullptr, "onPageDestroy", getRootElement());
        luaKiv::callLuaProc(mScriptName.c_str(), "onDestroy");
        // The page's tree leaves the interface with the page, and no element keeps the page as
        // its listener. A full-screen page takes the forced element with it: the next page
        // starts with fresh scripts.
        for (luaKiv::ObjectHandle handle : mListened)
            if (UIElement* element = resolveElement(handle)) element->removeListener(this);
        mListened.clear();
        if (!isPopup()) pages::setForceElement(nullptr);
        if (UIElement* last = getRootElement()) {
            last->removeListener(this);
            UIElement::remove(last);
        }
        mRoot = {};
        delete mFader;
        mFader = nullptr;
    }
    Page::shutdown();
}

void BasePage::update(float dt) {
    if (UIElement* root = getRootElement()) root->update(dt);
    luaKiv::callLuaProc(mScriptName.c_str(), "onUpdate", dt);
    if (isClosed()) return; // its script closed it: nothing more of it runs
    // The two notification scripts run only while the profile has a star base; the popup check
    // after them runs either way.
    if (gameAPI::profile::getStarBase()) {
        luaKiv::callLuaProc("Notification", "onUpdate", dt);
        if (isClosed()) return;
        luaKiv::callLuaProc("NoInternetNotification", "onUpdate", dt);
        if (isClosed()) return;
    }
    luaKiv::callLuaProc("PopupManager", "checkNeededPopup");
}

// The script identifies the button by its path alone, and its answer is returned to the caller.
bool BasePage::onButtonClicked(UIElement*, const char* path) {
    return luaKiv::callLuaFunc<bool>(mScriptName.c_str(), "onButtonClicked", path);
}

bool BasePage::onCustomPropEvent(UIElement*, const char* path, int kind, int a, int b) {
    return luaKiv::callLuaFunc<bool>(mScriptName.c_str(), "onCustomPropEvent", path, kind, a, b);
}

void BasePage::onEvent(uint8_t eventId, void*) {
    if (eventId != EVENT_SCREEN_SIZE_CHANGED) return;
    if (mFader) mFader->onScreenResize();
    if (UIElement* root = getRootElement()) {
        // The root takes its new size before the script hears of it, so onChangeRootSize can lay
        // out against the final size.
        root->setSize(PageFader::screenSize());
        luaKiv::callLuaProc(mScriptName.c_str(), "onChangeRootSize");
    }
}

void BasePage::onPopupClosed(const char*, const PageParams&) {
    luaKiv::callLuaProc(mScriptName.c_str(), "onCloseTopPopup");
}

void BasePage::onFadeFinished(int finishedStatus) {
    // Only a finished fade to black counts; the end of a fade out leaves a pending page untouched.
    if (finishedStatus != PageFader::sFadeIn) return;
    if (!mPendingPageName.empty()) {
        page_manager::setPageToGo(mPendingPageName.c_str(), mPendingPageParams);
        // Cleared after the hand-over, which reads the name from this buffer, so that a later
        // plain fadeIn does not ask for the page again.
        mPendingPageName.clear();
        mPendingPageParams = PageParams();
    }
    luaKiv::callLuaProc(mScriptName.c_str(), "onFadeInDone");
}

bool BasePage::gotoPageWithFade(const char* pageName, const PageParams& params, float duration) {
    if (!mFader || !pageName) return false;
    // The request waits until onFadeFinished. A second one during the fade replaces the first, and
    // names are cut to the 32-character buffer's capacity. A duration of 0 is passed on as it is,
    // unlike in fadeIn.
    mPendingPageName.assignTruncated(pageName);
    mPendingPageParams = params;
    mFader->fadeIn(duration);
    return true;
}

void BasePage::fadeIn(float duration) {
    // Only exactly 0 selects the default of 0.3.
    if (duration == 0.0f) duration = kDefaultFade;
    if (KIV_REPORT_MSG(mFader, "mFader")) mFader->fadeIn(duration);
}

void BasePage::fadeOut(float duration) {
    if (duration == 0.0f) duration = kDefaultFade;
    if (KIV_REPORT_MSG(mFader, "mFader")) mFader->fadeOut(duration);
}

bool BasePage::isBusy() const {
    return mFader && (mFader->isFading() || page_manager::isPageSwitching());
}

void BasePage::listenToForceElement(UIElement* element) {
    element->removeListener(this); // never twice
    element->addListener(this);
    const luaKiv::ObjectHandle handle = luaKiv::findObjectHandle(element);
    // Slot and generation must both match: slot 5 with generation 2 is a different element from
    // slot 5 with generation 1. Handles of removed elements stay in the list until shutdown, where
    // they resolve to null and are skipped.
    const bool known = std::any_of(mListened.begin(), mListened.end(), [&](luaKiv::ObjectHandle h) {
        return h.slot == handle.slot && h.generation == handle.generation;
    });
    if (!known) mListened.push_back(handle);
}

namespace pages {

void setEditorModes(const EditorModes* modes) {
    gEditorModes = modes ? *modes : EditorModes{nullptr, nullptr};
}

void setLuaErrorCallback(luaKiv::ErrorCallback callback) {
    gLuaErrorCallback = callback;
}

luaKiv::ErrorCallback getLuaErrorCallback() {
    return gLuaErrorCallback;
}

bool isPrebuilderMode() {
    return gEditorModes->isPrebuilderMode && gEditorModes->isPrebuilderMode();
}

bool isBuilderMode() {
    return gEditorModes->isBuilderMode && gEditorModes->isBuilderMode();
}

void init() {
    gForceElement = {};
    gPagesStarted = true;
}

void shutdown() {
    gPagesStarted = false;
    gForceElement = {};
}

bool isStarted() {
    return gPagesStarted;
}

BasePage* getCurrentBasePage() {
    Page* page = page_manager::getPage();
    // A page that is closing, or one that is not a BasePage, counts as none.
    return page && !page->isClosed() ? dynamic_cast<BasePage*>(page) : nullptr;
}

void switchToPage(const char* pageName, const PageParams& params, float duration) {
    BasePage* page = getCurrentBasePage();
    // While a switch or the shutdown closes pages, a fade would end with its page: the page
    // manager drops the request.
    if (page && !page_manager::isClosingPages() && page->gotoPageWithFade(pageName, params, duration)) return;
    // Reached with no current page, while pages are closing, or when the page has no fader; the
    // duration is then unused.
    page_manager::setPageToGo(pageName, params);
}

bool isCurrentPageBusy() {
    const BasePage* page = getCurrentBasePage();
    return page && page->isBusy();
}

void setForceElement(UIElement* element) {
    gForceElement = handleOf(element);
    // Resolved back from the handle, so an element that got no live handle is not listened to. The
    // page keeps listening to an earlier forced element until its own shutdown.
    element = getForceElement();
    if (!element) return;
    if (BasePage* page = getCurrentBasePage()) page->listenToForceElement(element);
}

UIElement* getForceElement() {
    return resolveElement(gForceElement);
}

bool forceElementTouch(const app::InputEvent& event) {
    UIElement* element = getForceElement();
    // False lets GUIPage::onTouch offer the touch to the page's root instead.
    if (!element || !element->hasProp<UIPButton>()) return false;
    return element->button()->onTouch(event);
}

} // namespace pages
