// The dearest shapes at the edge of what the profile's loads take: the server profile (binary
// again) and profile.plist (any tree in XML).
#include "native/core/plist/plist.h"
#include "tests/support/dearest_shapes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::dearest::Leaf;
using test::dearest::Pairing;
using test::dearest::Row;

plist::Element* loadProfileDocument(const void* data, uint32_t size) {
    return plist::load(data, size, plist::Kept::profileDocuments);
}

const Pairing kServerProfile = {"server profile, binary to binary", true, &loadProfileDocument, true,
                                plist::Kept::profileDocuments};
const Pairing kLocalProfile = {"profile.plist, any to XML", false, &loadProfileDocument, true,
                               plist::Kept::profileDocuments};

// Each binary row's edge is where its charge (32 bytes an element object, its table slot, its name
// and block as the arena field counts them: align8(length + 2), align8(size + 4)) passes the
// budget, 8 bytes a byte of its document and 16 MiB at least: these shapes cost 8 to 12 bytes of
// heap a byte, so the floor holds them all near 16 MiB. Names of 4 bytes and more cost less than
// 8 a byte in the binary form, and every shape does in XML: there the document's size cap holds.
const Row kBinaryRows[] = {
    {"Bools in an Array", {Leaf::boolean, 0}, &kServerProfile, 409535},
    {"Ints in an Array", {Leaf::integer, 0}, &kServerProfile, 409535},
    {"empty Strings in an Array", {Leaf::emptyString, 0}, &kServerProfile, 343999},
    {"empty Dicts in an Array", {Leaf::emptyDict, 0}, &kServerProfile, 343999},
    {"empty Arrays in an Array", {Leaf::emptyArray, 0}, &kServerProfile, 343999},
    {"Bools, 1-byte names", {Leaf::boolean, 1}, &kServerProfile, 342655},
    {"Bools, 2-byte names", {Leaf::boolean, 2}, &kServerProfile, 342655},
    {"Bools, 3-byte names", {Leaf::boolean, 3}, &kServerProfile, 343999},
    {"empty Strings, 1-byte names", {Leaf::emptyString, 1}, &kServerProfile, 293695},
    {"empty Dicts, 1-byte names", {Leaf::emptyDict, 1}, &kServerProfile, 293695},
};

TEST(PlistDearestShapes, TheServerProfileGoesOutUpToWhatItsLoadTakes) {
    for (const Row& row : kBinaryRows)
        test::dearest::checkRow(row);
}

// What the binary door holds back goes out as XML and loads again; past the size a load reads,
// the XML door holds it back too.
TEST(PlistDearestShapes, ProfilePlistTakesInXmlWhatTheBinaryEdgeHoldsBack) {
    for (const Row& row : kBinaryRows) {
        plist::Element* root = test::dearest::build(row.shape, row.edge + 1);
        test::dearest::checkGoesOutAndLoads(std::string(row.name) + " (" + kLocalProfile.name + ")", root,
                                            kLocalProfile);
        plist::Element::release(root);
    }
    plist::Element* root = plist::Element::create(plist::tArray, nullptr, nullptr);
    const std::string text((plist::kMaxDocumentBytes / 3) + 1, 'x');
    for (int i = 0; i < 3; ++i)
        plist::Elem(root).addString(nullptr, text.c_str());
    test::dearest::checkHeldBack("texts past the size a load reads (XML)", root, kLocalProfile);
    test::dearest::checkHeldBack("texts past the size a load reads (binary)", root, kServerProfile);
    plist::Element::release(root);
}

} // namespace
