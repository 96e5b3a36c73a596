// The script functions that switch and fade the game's pages, route touches to one element and
// name the top page; the BasePage class and the InitPageType constants.
#include "sources/pages/page_lua.h"

#include "native/core/log.h"
#include "sources/pages/gui_page.h"

namespace page_lua {

namespace {

// The guard shared by the functions that open a page. The function argument is the name scripts
// call, so the warning points to the script's own line of thought. On false the warning is already
// logged, and the caller returns with the current page untouched.
bool canOpenPages(const char* function, const char* scriptPath) {
    if (!pages::isStarted()) {
        KIV_LOG_WARNING("%s: the pages are not started\n", function);
        return false;
    }
    if (!scriptPath) {
        KIV_LOG_WARNING("%s: no script path\n", function);
        return false;
    }
    return true;
}

// Common body of the two functions with parameters, which differ only in the phantom army flag and
// the name they log. The values are packed into a PageDesc, and toParams() turns that into the
// parameters the GUIPage is opened with.
void gotoPage(const char* function, const char* scriptPath, Number pageType, const char* textParam1,
              int intParam, const char* textParam2, bool withPhantomArmy) {
    if (!canOpenPages(function, scriptPath)) return;
    PageDesc desc;
    PageDesc::setText(desc.scriptPath, scriptPath);
    // Fixed, because these script functions have no layer argument; gotoPageFromLUA takes the
    // layer from the script instead.
    desc.layer = 10000;
    desc.pageType = pageType.value;
    PageDesc::setText(desc.textParam1, textParam1);
    desc.intParam = intParam;
    PageDesc::setText(desc.textParam2, textParam2);
    desc.withPhantomArmy = withPhantomArmy;
    pages::switchToPage(GUIPage::kName, desc.toParams(), BasePage::kDefaultFade);
}

} // namespace

void gotoPageFromLUA(const char* scriptPath, int layer) {
    if (!canOpenPages("gotoPageFromLUA", scriptPath)) return;
    PageDesc desc;
    PageDesc::setText(desc.scriptPath, scriptPath);
    desc.layer = layer;
    // Set here because this function has no such argument; the variants with parameters pass the
    // script's own number.
    desc.intParam = -1;
    pages::switchToPage(GUIPage::kName, desc.toParams(), BasePage::kDefaultFade);
}

// OptionalText lets a script give nil for the texts, or leave out the last one; the text pointer
// is then null and goes on to PageDesc::setText like that.
void gotoPageFromLUAWithParam(const char* scriptPath, Number pageType, OptionalText textParam1, int intParam,
                              OptionalText textParam2) {
    gotoPage("gotoPageFromLUAWithParam", scriptPath, pageType, textParam1.text, intParam, textParam2.text,
             false);
}

void gotoPageFromLUAWithParamWithPhantomArmy(const char* scriptPath, Number pageType, OptionalText textParam1,
                                             int intParam, OptionalText textParam2) {
    gotoPage("gotoPageFromLUAWithParamWithPhantomArmy", scriptPath, pageType, textParam1.text, intParam,
             textParam2.text, true);
}

// Without a current base page the request is dropped without a warning, and no fade is kept for a
// page that opens later.
void pageFadeIn(float duration) {
    if (BasePage* page = pages::getCurrentBasePage()) page->fadeIn(duration);
}

void pageFadeOut(float duration) {
    if (BasePage* page = pages::getCurrentBasePage()) page->fadeOut(duration);
}

// The touch side is pages::forceElementTouch: PopupPage::onTouch asks it first and keeps the touch
// from its own root when it returns true.
void pageSetForceElement(UIElement* element) {
    pages::setForceElement(element);
}

const char* getTopPageName() {
    return page_manager::getTopPageName();
}

using luaKiv::EnumEntry;

// The numbers are written out, so a value does not depend on its place in the table. They run from
// 0 to 24 without a gap; a new entry needs a number not yet taken, such as 25.
constexpr EnumEntry kInitPageTypes[] = {
    {"InitPageType", "tOwnStarBase", 0},
    {"InitPageType", "tGuestStarBase", 1},
    {"InitPageType", "tStarBaseForAttack", 2},
    {"InitPageType", "tStarBaseForReplay", 3},
    {"InitPageType", "tStarBaseForRevenge", 4},
    {"InitPageType", "tStarBaseForDuelAttack", 5},
    {"InitPageType", "tStarBaseForDuelReplay", 6},
    {"InitPageType", "tStarBaseForTutorialAttack", 7},
    {"InitPageType", "tDevStarBase", 8},
    {"InitPageType", "tDevMission", 9},
    {"InitPageType", "tDevMissionSpace", 10},
    {"InitPageType", "tDevStarBaseForAttack", 11},
    {"InitPageType", "tDevStarBaseForAttackCompany", 12},
    {"InitPageType", "tDevStarBaseForAttackSpaceBase", 13},
    {"InitPageType", "tDevStarBaseForAttackSpaceCompany", 14},
    {"InitPageType", "tStarBaseForRaidAttack", 15},
    {"InitPageType", "tStarBaseForRaidReplay", 16},
    {"InitPageType", "tStarBaseForWarAttack", 17},
    {"InitPageType", "tStarBaseForWarReplay", 18},
    {"InitPageType", "tEventStarBase", 19},
    {"InitPageType", "tStarBaseForEventAttack", 20},
    {"InitPageType", "tDevStarBaseEvent", 21},
    {"InitPageType", "tDevStarBaseSpace", 22},
    {"InitPageType", "tStarBaseForEventReplay", 23},
    {"InitPageType", "tOwnSpaceStarBase", 24},
};

} // namespace page_lua

// The names given to canOpenPages repeat the names registered here as plain text; rename both
// together, or the warnings will name a function that scripts do not know.
KIV_LUA_FUNCTION(gotoPageFromLUA, &page_lua::gotoPageFromLUA);
KIV_LUA_FUNCTION(gotoPageFromLUAWithParam, &page_lua::gotoPageFromLUAWithParam);
KIV_LUA_FUNCTION(gotoPageFromLUAWithParamWithPhantomArmy, &page_lua::gotoPageFromLUAWithParamWithPhantomArmy);
KIV_LUA_FUNCTION(pageFadeIn, &page_lua::pageFadeIn);
KIV_LUA_FUNCTION(pageFadeOut, &page_lua::pageFadeOut);
KIV_LUA_FUNCTION(pageSetForceElement, &page_lua::pageSetForceElement);
KIV_LUA_FUNCTION(getTopPageName, &page_lua::getTopPageName);

// Scripts need this for popups: PopupPage::init leaves a new one blocked, and its onTouch drops
// touches as long as mBlocked is true.
KIV_LUA_METHOD(BasePage, setBlocked, &BasePage::setBlocked);
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(BasePage, endedByOwner);

KIV_LUA_ENUMS(page_lua::kInitPageTypes);
