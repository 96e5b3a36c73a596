#include "native/ui/pageprerequisites/pageprerequisites.h"

#include "native/core/assert.h"
#include "native/core/seams.h"

#include <algorithm>
#include <vector>

namespace {

// Creators register from static initialisers: the list comes into being on first use.
seams::Slot<std::vector<PageCreator*>>& slot() {
    static seams::Slot<std::vector<PageCreator*>> list(
        {"pageprerequisites::registerCreator", seams::kProgram, seams::kStart,
         "the page classes' creators (sources/pages), each from its "
         "static initialiser"});
    return list;
}
std::vector<PageCreator*>& creators() {
    return slot().value();
}

} // namespace

namespace pageprerequisites {

void registerCreator(PageCreator* creator) {
    if (!KIV_REPORT_MSG(creator && !get(creator->getName()), "creator && !get(creator->getName())") &&
        !creator)
        return;
    if (!KIV_REPORT_MSG(int(creators().size()) < kMaxCreators, "canAdd()")) return;
    creators().push_back(creator);
}

void unregisterCreator(PageCreator* creator) {
    std::vector<PageCreator*>& list = creators();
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
    return index >= 0 && index < getCount() ? creators()[size_t(index)] : nullptr;
}

} // namespace pageprerequisites
