// Video-ad placements of the tests, written into the game config as the module reads them.
#pragma once

#include "native/common/config.h"
#include "native/core/plist/plist.h"
#include "sources/ads/video_ads.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace test {

// Builds the nested dictionaries ad, video_new and win32, with one array per placement kind, and
// stores the tree as the game config; entries keep the order of their vector, while kinds come out
// sorted by the map.
struct Placement {
    const char* type;
    const char* id;
    bool random;
};
using Placements = std::map<std::string, std::vector<Placement>>;

inline void setPlacements(const Placements& placements) {
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    const plist::Elem win32 = plist::Elem(root).addDict("ad").addDict("video_new").addDict("win32");
    for (const auto& [kind, entries] : placements) {
        const plist::Elem list = win32.addArray(kind.c_str());
        for (const Placement& p : entries) {
            const plist::Elem entry = list.addDict(nullptr);
            entry.addString("type", p.type);
            entry.addString("id", p.id);
            // The key is written only when true, so a false placement has no random key.
            if (p.random) entry.addBool("random", true);
        }
    }
    // A failed ASSERT leaves just this function; the calling test runs on.
    ASSERT_TRUE(config::set(video_ads::kGameConfig, root, ""));
}

} // namespace test
