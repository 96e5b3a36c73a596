// The dearest shapes at the edge of what the loads of the caches and the scripts' files take: a
// tree the program holds (a config set without its bytes, a big request's document, the picture
// index, a script's document) saved through the door and read again by the load of its kind.
#include "native/core/plist/plist.h"
#include "tests/support/dearest_shapes.h"

#include <gtest/gtest.h>

#include <string>

namespace saved_caches_dearest_test {
namespace {

using test::dearest::Leaf;
using test::dearest::Pairing;
using test::dearest::Row;

template <plist::Kept kind> plist::Element* loadKept(const void* data, uint32_t size) {
    return plist::load(data, size, kind);
}

// A big request's document is parsed on an arena of its own and then kept for what it measured.
plist::Element* loadBigRequest(const void* data, uint32_t size) {
    plist::Element* root = plist::load(data, size);
    if (root && !plist::keepLoaded(root, plist::Kept::bigRequests, plist::lastLoadCharge())) {
        plist::Element::release(root);
        root = nullptr;
    }
    return root;
}

const Pairing kConfigCache = {"config cache, a tree taken in XML or binary to binary", true,
                              &loadKept<plist::Kept::configs>, true, plist::Kept::configs};
const Pairing kBigRequests = {"big request files, a tree taken in XML or binary to binary", true,
                              &loadBigRequest, true, plist::Kept::bigRequests};
const Pairing kPictureIndex = {"picture index, binary", true, &loadKept<plist::Kept::pictureIndex>, true,
                               plist::Kept::pictureIndex};
const Pairing kScriptBinary = {"plist_saveToFile, binary", true, &loadKept<plist::Kept::scripts>, true,
                               plist::Kept::scripts};
const Pairing kScriptXml = {"plist_saveToFile, XML", false, &loadKept<plist::Kept::scripts>, true,
                            plist::Kept::scripts};

// Each kind's share is at least the floor of a load's budget, and these documents are far below 2
// MiB, where the floor holds: every binary pairing meets the edges of the floor, as the server
// profile's rows do. A row fails by name when the budget, the charge or the arena's figure moves.
struct Edge {
    const char* name;
    test::dearest::Shape shape;
    uint32_t edge;
};
const Edge kEdges[] = {
    {"Bools in an Array", {Leaf::boolean, 0}, 409535},
    {"Ints in an Array", {Leaf::integer, 0}, 409535},
    {"empty Strings in an Array", {Leaf::emptyString, 0}, 343999},
    {"empty Dicts in an Array", {Leaf::emptyDict, 0}, 343999},
    {"empty Arrays in an Array", {Leaf::emptyArray, 0}, 343999},
    {"Bools, 1-byte names", {Leaf::boolean, 1}, 342655},
    {"Bools, 3-byte names", {Leaf::boolean, 3}, 343999},
    {"empty Strings, 1-byte names", {Leaf::emptyString, 1}, 293695},
};

TEST(SavedCachesDearestShapes, EachCacheGoesOutUpToWhatItsLoadTakes) {
    for (const Pairing* pairing : {&kConfigCache, &kBigRequests, &kPictureIndex, &kScriptBinary})
        for (const Edge& edge : kEdges)
            test::dearest::checkRow(Row{edge.name, edge.shape, pairing, edge.edge});
}

// What the binary door holds back a script's XML save writes, and its load takes whole.
TEST(SavedCachesDearestShapes, AScriptsXmlSaveTakesWhatTheBinaryEdgeHoldsBack) {
    for (const Edge& edge : kEdges) {
        plist::Element* root = test::dearest::build(edge.shape, edge.edge + 1);
        test::dearest::checkGoesOutAndLoads(std::string(edge.name) + " (" + kScriptXml.name + ")", root,
                                            kScriptXml);
        plist::Element::release(root);
    }
}

} // namespace
} // namespace saved_caches_dearest_test
