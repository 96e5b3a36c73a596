/*
 * Keeps the page creators in one list built as a function-local static, so a registration from
 * another file's static initialiser finds it ready whatever the start order. Name lookups scan it
 * in registration order. It holds bare pointers, so a creator must outlive its entry or be
 * unregistered first.
 */
#include "native/ui/pageprerequisites/pageprerequisites.h"

#include "native/core/assert.h"
#include "native/core/seams.h"

#include <algorithm>
#include <vector>

namespace {

using Creators = std::vector<PageCreator*>;

template <const char* name> bool registered(const Creators& list) {
    for (const PageCreator* creator : list)
        if (creator->getName() == name) return true;
    return false;
}
// An array with static storage can be a template argument, which gives each row a plain function
// address with no captured state.
constexpr char kGUIPage[] = "GUIPage";
constexpr char kPopupPage[] = "PopupPage";

// Creators register from static initialisers: the list comes into being on first use. One row for
// each page class the program creates pages of, filled while its creator is registered.
seams::Slot<Creators>& slot() {
    static seams::Slot<Creators> list({
        {{"pageprerequisites::registerCreator(GUIPage)", seams::kProgram, seams::kStart,
          "the GUI page's creator (sources/pages/gui_page.cpp), from its static initialiser"},
         &registered<kGUIPage>},
        {{"pageprerequisites::registerCreator(PopupPage)", seams::kProgram, seams::kStart,
          "the popup page's creator (sources/pages/popup_page.cpp), from its static initialiser"},
         &registered<kPopupPage>},
    });
    return list;
}
Creators& creators() {
    return slot().value();
}

} // namespace

namespace pageprerequisites {

void registerCreator(PageCreator* creator) {
    if (!KIV_REPORT_MSG(creator && !get(creator->getName()), "creator && !get(creator->getName())") &&
        !creator)
        return;
    // With 63 entries the test passes and the list reaches 64; the next call is reported and
    // dropped.
    if (!KIV_REPORT_MSG(int(creators().size()) < kMaxCreators, "canAdd()")) return;
    creators().push_back(creator);
}

void unregisterCreator(PageCreator* creator) {
    std::vector<PageCreator*>& list = creators();
    // Matches by address, so another creator of the same name stays.
    list.erase(std::remove(list.begin(), list.end(), creator), list.end());
}

PageCreator* get(const std::string& name) {
    for (PageCreator* creator : creators())
        if (creator->getName() == name) return creator;
    return nullptr;
}

int getCount() {
    return int(creators().size());
}

PageCreator* getAt(int index) {
    // The sign is tested before the cast, since size_t(-1) would be a huge index.
    return index >= 0 && index < getCount() ? creators()[size_t(index)] : nullptr;
}

} // namespace pageprerequisites
