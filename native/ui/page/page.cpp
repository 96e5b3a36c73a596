/*
 * Keeps page parameter blocks within bounds, routes page creation and destruction through
 * registered creators, and counts how many live pages want each atlas. Starting a page raises the
 * wanted counts and then applies them, which is when loads and unloads happen. Stopping a page
 * only lowers the counts, so an unneeded atlas stays loaded until another page starts or the final
 * shutdown.
 */
#include "native/ui/page/page.h"

#include "native/core/assert.h"
#include "native/graphics/material.h"
#include "native/ui/pageprerequisites/pageprerequisites.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<Page::AtlasInfo> gAtlases;

// Loads what is newly wanted and unloads what nobody wants any more.
void applyAtlases() {
    for (Page::AtlasInfo& ai : gAtlases) {
        // If the last page wanting an atlas closes, the counts are wanted 0, applied 1. A next
        // page wanting it too makes them 1 and 1, so nothing is reloaded.
        if (ai.wantedUseCount == ai.appliedUseCount) continue;
        if (ai.appliedUseCount <= 0 && ai.wantedUseCount > 0)
            Material::loadAtlas(ai.name.c_str(), ai.dir.c_str(), 0);
        else if (ai.wantedUseCount <= 0 && ai.appliedUseCount > 0)
            Material::unloadAtlas(ai.name.c_str());
        ai.appliedUseCount = ai.wantedUseCount;
    }
}

} // namespace

PageParams& PageParams::operator=(const PageParams& other) {
    // Without this check, the memset below would wipe the source of a self-assignment.
    if (this == &other) return *this;
    type = other.type;
    // The size field is public, so a bad value is clamped here before it becomes a copy length.
    size = std::clamp(other.size, 0, kDataSize);
    std::memset(data, 0, sizeof(data));
    std::memcpy(data, other.data, size_t(size));
    return *this;
}

void PageParams::clear() {
    size = 0;
    std::memset(data, 0, sizeof(data));
}

bool PageParams::setData(const void* bytes, int32_t count) {
    if (count < 0 || count > kDataSize || (count > 0 && !bytes)) return false;
    clear();
    if (count > 0) std::memcpy(data, bytes, size_t(count));
    size = count;
    return true;
}

Page* Page::create(const char* name) {
    PageCreator* creator = pageprerequisites::get(name ? name : "");
    if (!creator) return nullptr;
    Page* page = creator->create();
    if (page) PageAccess::setCreator(page, creator);
    return page;
}

void Page::destroy(Page* page) {
    if (!page) return;
    if (PageCreator* creator = pageprerequisites::get(page->getName())) creator->destroy(page);
}

void Page::initAtlases() {
    gAtlases.clear();
}

void Page::shutdownAtlases() {
    for (const AtlasInfo& ai : gAtlases) {
        // Goes by the applied count, since wanted may already be 0 while the atlas is still
        // loaded.
        if (ai.appliedUseCount > 0) Material::unloadAtlas(ai.name.c_str());
        KIV_REPORT(ai.wantedUseCount <= 0);
    }
    gAtlases.clear();
}

const std::vector<Page::AtlasInfo>& Page::getAtlasInfos() {
    return gAtlases;
}

Page::~Page() = default;

bool Page::init(const PageParams&) {
    const std::vector<std::string> names = getAtlasNames();
    const char* dir = getAtlasDir();
    if (!dir) dir = "";
    for (const std::string& name : names) {
        auto it = std::find_if(gAtlases.begin(), gAtlases.end(),
                               [&](const AtlasInfo& ai) { return ai.name == name; });
        if (it != gAtlases.end()) {
            // The first page's directory stays in force; a different one is only reported.
            KIV_REPORT_MSG(it->dir == dir, "ai.dir == atlasDir");
            ++it->wantedUseCount;
        } else {
            gAtlases.push_back(AtlasInfo{name, dir, 0, 1});
        }
    }
    mAtlasesAcquired = true;
    applyAtlases();
    return true;
}

void Page::shutdown() {
    // Keeps a repeated call, or one without a base init, from lowering counts twice or unearned.
    if (!mAtlasesAcquired) return;
    mAtlasesAcquired = false;
    // The names must match those given at init, or the counts drift.
    for (const std::string& name : getAtlasNames())
        for (AtlasInfo& ai : gAtlases)
            if (ai.name == name) {
                --ai.wantedUseCount;
                KIV_REPORT(ai.wantedUseCount >= 0);
            }
}

const std::string& Page::getName() const {
    static const std::string kEmpty;
    return mCreator ? mCreator->getName() : kEmpty;
}
