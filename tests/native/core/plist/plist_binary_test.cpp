/*
 * Checks the binary plist format in both directions: trees built through Elem are saved and
 * compared with hand-written bytes, and such bytes are loaded and compared with trees. A document
 * is an 8-byte magic, a 4-byte little-endian arena size and one root record, which starts with its
 * type byte and nests for arrays and dictionaries. The helpers assemble documents, load them from
 * an exactly sized block and own the resulting tree. Damaged input has to give a null tree and
 * nonfatal reports, which the tests gather through captures that must be in scope before the load
 * runs.
 */
#include "native/core/plist/plist.h"
#include "tests/native/core/plist/plist_test_util.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace plist_binary_test {

using namespace plist;
using plist_test::saveToString;
using plist_test::treesEqual;

namespace {

using Bytes = std::vector<uint8_t>;

// Lets a unique_ptr end a tree through Element::release instead of delete. A refused load gives a
// null pointer, for which unique_ptr doesn't call the deleter.
struct ReleaseElement {
    void operator()(Element* element) const { Element::release(element); }
};
using Tree = std::unique_ptr<Element, ReleaseElement>;

const Bytes kMagic = {'S', 'A', 'S', '3', '_', 'P', 'B', 'H'};

// The left side is taken by value, so a chain such as magic + size + root appends to a copy and
// leaves kMagic as it was.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The casts keep the low 8 bits of each shifted value, giving the same order on any host: 24
// becomes 18 00 00 00.
Bytes le32(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// A whole document around a root record, with the given arena-size field.
Bytes document(const Bytes& root, uint32_t arenaSize = 0) {
    return kMagic + le32(arenaSize) + root;
}

// Loads from a heap block of exactly the document's size, so a read past its end is caught.
Tree loadExact(const Bytes& bytes) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size()]);
    // An empty vector may hand out a null data pointer, which memcpy must not be given even for
    // zero bytes. The cut at length 0 comes through here.
    if (!bytes.empty()) memcpy(block.get(), bytes.data(), bytes.size());
    // The block is freed on return while callers go on reading the tree, so a tree that pointed
    // into its input would be caught as well.
    return Tree(load(block.get(), uint32_t(bytes.size())));
}

// The true argument asks for the binary form. Copying by iterators keeps the zero bytes that a C
// string conversion would stop at.
Bytes saveBinary(const Element* root) {
    const std::string saved = saveToString(root, true);
    return Bytes(saved.begin(), saved.end());
}

} // namespace

TEST(PlistBinary, WritesTheDocumentByteForByte) {
    Tree root(Element::create(tDict, nullptr, nullptr));
    Elem(root.get()).addInt("a", 5);
    // After the magic comes the arena size 0x18 = 24, then type 6 (dictionary), the count 1 in
    // four bytes, the name length 1 with 'a', and type 1 (integer) with the value 5.
    const Bytes expected = {0x53, 0x41, 0x53, 0x33, 0x5F, 0x50, 0x42, 0x48, 0x18, 0x00, 0x00, 0x00,
                            0x06, 0x01, 0x00, 0x00, 0x00, 0x01, 0x61, 0x01, 0x05, 0x00, 0x00, 0x00};
    EXPECT_EQ(saveBinary(root.get()), expected);
    // Reads the literal bytes, not the saved ones, so a mistake shared by writer and reader can't
    // cancel out.
    Tree back = loadExact(expected);
    EXPECT_TRUE(treesEqual(root.get(), back.get()));
}

TEST(PlistBinary, RecordsOfEachType) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. They pass null
        // names, since array members are stored without one.
        void (*fill)(Elem array);
        Bytes record;
    };
    // Each record opens with type 5 and the count 2. Values are little-endian: -2 is FE FF FF FF
    // in two's complement, and 1.0f, with the bits 0x3F800000, is 00 00 80 3F.
    const Case cases[] = {
        {"bool and string",
         [](Elem a) {
             a.addBool(nullptr, true);
             a.addString(nullptr, "ab");
         },
         {0x05, 0x02, 0, 0, 0, 0x00, 0x01, 0x04, 0x02, 0, 0, 0, 'a', 'b'}},
        {"int and float",
         [](Elem a) {
             a.addInt(nullptr, -2);
             a.addFloat(nullptr, 1.0f);
         },
         {0x05, 0x02, 0, 0, 0, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x80, 0x3F}},
        {"empty string and data",
         [](Elem a) {
             a.addString(nullptr, "");
             a.addData(nullptr, nullptr, 0);
         },
         {0x05, 0x02, 0, 0, 0, 0x04, 0, 0, 0, 0, 0x03, 0, 0, 0, 0}},
        {"empty containers",
         [](Elem a) {
             a.addArray(nullptr);
             a.addDict(nullptr);
         },
         {0x05, 0x02, 0, 0, 0, 0x05, 0, 0, 0, 0, 0x06, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Tree root(Element::create(tArray, nullptr, nullptr));
        c.fill(Elem(root.get()));
        const Bytes saved = saveBinary(root.get());
        // Skips the 12 header bytes, 8 of magic and 4 of arena size, so that only the record is
        // compared here.
        EXPECT_EQ(Bytes(saved.begin() + 12, saved.end()), c.record) << c.what;
        Tree back = loadExact(document(c.record));
        EXPECT_TRUE(treesEqual(root.get(), back.get())) << c.what;
    }
}

TEST(PlistBinary, HeaderCarriesTheArenaSize) {
    Tree root(Element::create(tArray, nullptr, nullptr));
    Elem(root.get()).addBool(nullptr, true);
    Elem(root.get()).addString(nullptr, "ab");
    const Bytes saved = saveBinary(root.get());
    EXPECT_EQ(Bytes(saved.begin() + 8, saved.begin() + 12), le32(32));

    // A zero field makes the loader size the arena from the document; a lying one is harmless.
    const Bytes record = {0x05, 0x02, 0, 0, 0, 0x00, 0x01, 0x04, 0x02, 0, 0, 0, 'a', 'b'};
    // The fields are zero, the exact size, one far too small, the largest positive signed value
    // and one that turns negative if read as signed.
    for (uint32_t field : {0u, 32u, 1u, 0x7FFFFFFFu, 0x80000000u}) {
        test::AssertCapture capture;
        Tree back = loadExact(document(record, field));
        EXPECT_TRUE(treesEqual(root.get(), back.get())) << field;
        EXPECT_EQ(capture.count(), 0u);
    }
}

// Documents whose arena field is the root's memory size (each table, block and name rounded to
// 8) load and save again byte for byte, the field included.
TEST(PlistBinary, DocumentsWithTheirMemorySizeSaveBackByteForByte) {
    struct Case {
        const char* what;
        // Serves as the header field on the way in, as the expected getMemorySize and, through the
        // byte comparison, as the field the save has to work out again.
        uint32_t field;
        Bytes root;
    };
    const Case cases[] = {
        {"an Int named abc", 24, {0x06, 1, 0, 0, 0, 3, 'a', 'b', 'c', 0x01, 7, 0, 0, 0}},
        {"Ints named ab and cdef", 40, {0x06, 2, 0,   0,   0,   2,   'a',  'b', 0x01, 1, 0, 0,
                                        0,    4, 'c', 'd', 'e', 'f', 0x01, 2,   0,    0, 0}},
        {"the String x named abcdef",
         32,
         {0x06, 1, 0, 0, 0, 6, 'a', 'b', 'c', 'd', 'e', 'f', 0x04, 1, 0, 0, 0, 'x'}},
        {"a Dict a holding an Int b",
         48,
         {0x06, 1, 0, 0, 0, 1, 'a', 0x06, 1, 0, 0, 0, 1, 'b', 0x01, 9, 0, 0, 0}},
        {"an Array of a Bool and the String ab",
         32,
         {0x05, 2, 0, 0, 0, 0x00, 0x01, 0x04, 0x02, 0, 0, 0, 'a', 'b'}},
        {"an empty Data", 8, {0x03, 0, 0, 0, 0}},
        {"an empty Array", 8, {0x05, 0, 0, 0, 0}},
        {"a Bool named abcdefg", 32, {0x06, 1, 0, 0, 0, 7, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x00, 0x01}},
    };
    for (const Case& c : cases) {
        const Bytes written = document(c.root, c.field);
        test::AssertCapture capture;
        Tree root = loadExact(written);
        // Stops the test on a null root, which the next line would dereference.
        ASSERT_NE(root, nullptr) << c.what;
        EXPECT_EQ(root->getMemorySize(), c.field) << c.what;
        EXPECT_EQ(saveBinary(root.get()), written) << c.what;
        EXPECT_EQ(capture.count(), 0u) << c.what;
    }
}

TEST(PlistBinary, ReadsAnyNonZeroBoolByteAsTrue) {
    Tree root = loadExact(document({0x00, 0x02}));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(static_cast<Bool*>(root.get())->getValue());
    // The byte 2 isn't preserved: saving writes true as 1. The arena field is 0 here because a
    // lone Bool root is saved with that size.
    EXPECT_EQ(saveBinary(root.get()), document({0x00, 0x01}));
}

TEST(PlistBinary, EmptyStringReadsAsATerminatorOnly) {
    Tree root = loadExact(document({0x04, 0, 0, 0, 0}));
    ASSERT_NE(root, nullptr);
    // getSize counts the terminator, which the stored size leaves out, so a stored 0 becomes 1.
    EXPECT_EQ(static_cast<String*>(root.get())->getSize(), 1u);
    EXPECT_STREQ(static_cast<String*>(root.get())->getText(), "");
}

TEST(PlistBinary, LongestNameRoundTrips) {
    // The name length is stored in one byte, so 255 is the largest it can express.
    const std::string name(255, 'z');
    Tree root(Element::create(tDict, nullptr, nullptr));
    Elem(root.get()).addBool(name.c_str(), true);
    const Bytes saved = saveBinary(root.get());
    // 12 for the header, 5 for the root's type and count, 1 for the name length, 255 for the name
    // without a terminator and 2 for the Bool's type and value: 275 bytes.
    EXPECT_EQ(saved.size(), 12u + 5 + 1 + 255 + 2);
    Tree back = loadExact(saved);
    EXPECT_TRUE(treesEqual(root.get(), back.get()));
}

// Member names are copied in words; every length from 1 to 255 comes back byte for byte.
TEST(PlistBinary, NamesOfEveryLengthRoundTrip) {
    std::string letters;
    // Steps of 7 modulo 26 give a, h, o, v, c and so on through the whole alphabet before
    // repeating, so a word copied to the wrong place changes the name. Every shorter name is a
    // prefix of the longer ones, which makes lookups depend on the full length.
    for (int i = 0; i < 255; ++i)
        letters += char('a' + i * 7 % 26);
    Tree root(Element::create(tDict, nullptr, nullptr));
    for (size_t length = 1; length <= letters.size(); ++length)
        Elem(root.get()).addInt(letters.substr(0, length).c_str(), int32_t(length));
    Tree back = loadExact(saveBinary(root.get()));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(treesEqual(root.get(), back.get()));
    for (size_t length = 1; length <= letters.size(); ++length)
        EXPECT_EQ(Elem(back.get()).getElement(letters.substr(0, length).c_str()).getInt(0), int32_t(length));
}

TEST(PlistBinary, RefusesDamagedRecordsWithReports) {
    struct Case {
        const char* what;
        Bytes root;
        // Text of the failed check's expression, so rewording that check in the loader means
        // changing it here too.
        const char* report;
    };
    // The edges matter most. Type 7 is the first number past the valid 0 to 6. A size of
    // 0xFFFFFFFF added to a 32-bit position would wrap to one below it and seem to fit. In "name
    // without type" the name ends exactly at the input's end, which the strict comparison refuses
    // because a type byte must follow.
    const Case cases[] = {
        {"no root", {}, "buf && bufPos < bufSize"},
        {"type 7", {0x07, 0}, "elemType < tNum"},
        {"bool cut", {0x00}, "buf && bufPos < bufSize"},
        {"int cut", {0x01, 1, 2, 3}, "buf && bufPos+4 <= bufSize"},
        {"float cut", {0x02, 1}, "buf && bufPos+4 <= bufSize"},
        {"data size cut", {0x03, 1, 0}, "buf && bufPos + 4 <= bufSize"},
        {"data bytes cut", {0x03, 5, 0, 0, 0, 1, 2}, "bufPos + dataSize <= bufSize"},
        {"string size wraps", {0x04, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}, "bufPos + dataSize <= bufSize"},
        {"count cut", {0x05, 1, 0}, "buf && bufPos + 4 <= bufSize"},
        {"member missing", {0x05, 1, 0, 0, 0}, "numElems <= (bufSize - pos) / minMemberSize(isDict)"},
        {"member of type 9", {0x05, 1, 0, 0, 0, 0x09, 0}, "elems[i]"},
        {"count beyond the input",
         {0x05, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x01},
         "numElems <= (bufSize - pos) / minMemberSize(isDict)"},
        {"name cut", {0x06, 1, 0, 0, 0, 5, 'a', 'b', 'c'}, "bufPos + nameLen < bufSize"},
        {"name without type", {0x06, 1, 0, 0, 0, 3, 'a', 'b', 'c'}, "bufPos + nameLen < bufSize"},
        {"empty name", {0x06, 1, 0, 0, 0, 0, 0x00, 0x01, 0x00}, "nameLen > 0"},
        {"member fails", {0x06, 1, 0, 0, 0, 1, 'a', 0x01, 0}, "elems[i]"},
    };
    for (const Case& c : cases) {
        test::AssertCapture capture;
        EXPECT_EQ(loadExact(document(c.root)), nullptr) << c.what;
        // Looks for the expected report among those raised, because a failing member can add the
        // report of the container above it.
        EXPECT_TRUE(capture.has(c.report)) << c.what;
        for (const test::RaisedAssert& raised : capture.raised())
            EXPECT_FALSE(raised.fatal) << c.what << ": " << raised.expression;
    }
}

TEST(PlistBinary, EveryCutOfADocumentFails) {
    Tree root(Element::create(tDict, nullptr, nullptr));
    Elem dict(root.get());
    dict.addString("s", "text");
    dict.addFloat("f", 2.5f);
    const uint8_t bytes[] = {9, 8, 7};
    Elem list = dict.addArray("l");
    list.addData(nullptr, bytes, 3);
    list.addDict(nullptr).addBool("b", true);
    const Bytes whole = saveBinary(root.get());
    // Starts at 0 and stops one byte short of the whole, so cuts inside the magic and the arena
    // size are covered too.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        test::AssertCapture capture;
        EXPECT_EQ(loadExact(Bytes(whole.begin(), whole.begin() + long(cut))), nullptr) << cut;
        for (const test::RaisedAssert& raised : capture.raised())
            EXPECT_FALSE(raised.fatal) << raised.expression;
    }
    // Shows that the uncut bytes do load, so the failures above come from the cutting alone.
    EXPECT_TRUE(treesEqual(root.get(), loadExact(whole).get()));
}

TEST(PlistBinary, PlacesOutOfOrderMembersByName) {
    // Members b, a, b: lookups must find all names, and the later b wins.
    const Bytes record = {0x06, 3,    0, 0, 0, 1, 'b', 0x01, 1,    0, 0, 0, 1,
                          'a',  0x01, 2, 0, 0, 0, 1,   'b',  0x01, 3, 0, 0, 0};
    Tree root = loadExact(document(record));
    ASSERT_NE(root, nullptr);
    Elem dict(root.get());
    // Three stored members leave two, since the second b replaces the value 1 with 3 and takes no
    // slot of its own.
    EXPECT_EQ(dict.getNumElems(), 2u);
    EXPECT_EQ(dict.getElement("a").getInt(0), 2);
    EXPECT_EQ(dict.getElement("b").getInt(0), 3);
    // The file stores b first, yet index 0 is a: members are kept in name order, not in file
    // order.
    EXPECT_STREQ(dict.getElementAt(0).getName(), "a");
}

TEST(PlistBinary, LimitsTheNestingDepth) {
    // Wraps an empty array in the given number of one-member arrays, so nested(200) has 201 levels
    // and stays under the limit of 256.
    auto nested = [](int depth) {
        Bytes record;
        for (int i = 0; i < depth; ++i)
            record = record + Bytes{0x05, 1, 0, 0, 0};
        return record + Bytes{0x05, 0, 0, 0, 0};
    };
    EXPECT_NE(loadExact(document(nested(200))), nullptr);
    // Refused with one line and no report, not one for each level the read unwinds through.
    test::AssertCapture capture;
    const test::LogCapture log;
    EXPECT_EQ(loadExact(document(nested(5000))), nullptr);
    EXPECT_EQ(capture.count(), 0u);
    EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
    EXPECT_TRUE(log.contains("nests deeper than 256 levels, refused")) << log.text();
}

// A damaged member reports where it is damaged and once where the read gives up, at any depth:
// the levels above stay quiet, and the load adds its one line.
TEST(PlistBinary, ADamagedMemberReportsOnceAtAnyDepth) {
    // The deepest case stays below the nesting limit, so the bad type is reached and reported
    // before the depth could refuse the document.
    for (const int depth : {1, 2, 100, 250}) {
        Bytes record;
        for (int i = 0; i < depth; ++i)
            record = record + Bytes{0x05, 1, 0, 0, 0};
        record = record + Bytes{0x09, 0}; // no such type
        test::AssertCapture capture;
        const test::LogCapture log;
        EXPECT_EQ(loadExact(document(record)), nullptr) << depth;
        EXPECT_TRUE(capture.has("elemType < tNum")) << depth;
        EXPECT_TRUE(capture.has("elems[i]")) << depth;
        // Exactly two at depth 250 as at depth 1: one for the type itself and one for the member
        // that came back null.
        EXPECT_EQ(capture.count(), 2u) << depth;
        EXPECT_EQ(log.countOf("failed to read"), 1u) << depth << log.text();
    }
}

TEST(PlistBinary, StringsKeepZeroBytesAndGetATerminator) {
    Tree root = loadExact(document({0x04, 3, 0, 0, 0, 'a', 0, 'b'}));
    ASSERT_NE(root, nullptr);
    const String* string = static_cast<String*>(root.get());
    EXPECT_EQ(string->getSize(), 4u);
    // Both strings are built with an explicit length of 4, as a plain C string comparison would
    // end at the zero after 'a'.
    EXPECT_EQ(std::string(string->getText(), 4), std::string("a\0b\0", 4));
    // The size is written as 3 again, without the terminator, while the arena field is 8: the 4
    // bytes held in memory, rounded up.
    EXPECT_EQ(saveBinary(root.get()), document({0x04, 3, 0, 0, 0, 'a', 0, 'b'}, 8));
}

} // namespace plist_binary_test
