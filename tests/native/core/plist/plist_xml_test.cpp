/*
 * Checks the XML form of a plist in both directions: the exact text that save writes for a tree,
 * and the tree, refusal or report that load gives for a text. Tests mostly state just the root
 * element's text; loadRoot wraps it in the fixed header and footer and loads it, while writeRoot
 * saves a tree and strips the two again. Loaded and created roots are held in a Tree, which
 * releases them. Problems in a document surface through AssertCapture or LogCapture, so a capture
 * has to exist before the load it watches.
 */
#include "native/core/plist/plist.h"
#include "tests/native/core/plist/plist_test_util.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace plist_xml_test {

using namespace plist;
using plist_test::loadString;
using plist_test::saveToString;
using plist_test::treesEqual;

namespace {

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
// The zero byte is part of the document and counts in its size. It is appended as a character
// because inside the literal it would end the C string and be lost.
const std::string kFooter = std::string("\n</plist>") + '\0';

std::string document(const std::string& root) {
    return kHeader + root + kFooter;
}

// Lets unique_ptr release a root. The deleter is not run for a null pointer, so the result of a
// refused load can be held in a Tree as well.
struct ReleaseElement {
    void operator()(Element* element) const { Element::release(element); }
};
using Tree = std::unique_ptr<Element, ReleaseElement>;

// Loads from a heap block of exactly the document's size, so a read past its end is caught.
Tree loadExact(const std::string& bytes) {
    // The block is freed on return while the tests go on reading names, texts and data, so a
    // loaded tree must not point into the document it came from.
    std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size()]);
    memcpy(block.get(), bytes.data(), bytes.size());
    return Tree(load(block.get(), uint32_t(bytes.size())));
}

Tree loadRoot(const std::string& root) {
    return loadExact(document(root));
}

// The XML text of one element as a root.
std::string writeRoot(Element* root) {
    // Saves the root as a whole document, checks both ends of it, and returns what lies between.
    // The footer starts with the line break, so the returned text has none at its end.
    const std::string bytes = saveToString(root, false);
    EXPECT_EQ(bytes.compare(0, kHeader.size(), kHeader), 0);
    EXPECT_EQ(bytes.substr(bytes.size() - kFooter.size()), kFooter);
    return bytes.substr(kHeader.size(), bytes.size() - kHeader.size() - kFooter.size());
}

// Gives a marker text for null or another type, so a failed load shows up as a readable mismatch
// and not as a bad cast. The length is taken from the element, which keeps zero bytes inside the
// text.
std::string stringValue(const Element* element) {
    if (!element || element->getType() != tString) return "<not a string>";
    const String* string = static_cast<const String*>(element);
    return std::string(string->getText(), string->getLength());
}

} // namespace

TEST(PlistXml, WritesTheDocumentLayoutByteForByte) {
    Tree root(Element::create(tDict, nullptr, nullptr));
    Elem dict(root.get());
    dict.addInt("a", 5);
    Elem list = dict.addArray("b");
    list.addString(nullptr, "x");
    list.addString(nullptr, "y");

    uint32_t size = 0;
    void* buf = save(root.get(), false, &size);
    // The root stands without indentation and each level below it adds one tab: the members of the
    // dict get one, the strings inside its array two.
    const std::string expected = kHeader +
                                 "<dict>\n"
                                 "\t<key>a</key>\n"
                                 "\t<integer>5</integer>\n"
                                 "\t<key>b</key>\n"
                                 "\t<array>\n"
                                 "\t\t<string>x</string>\n"
                                 "\t\t<string>y</string>\n"
                                 "\t</array>\n"
                                 "</dict>" +
                                 kFooter;
    // The size includes the footer's zero byte. It is asserted first because the next check reads
    // that many bytes from buf.
    ASSERT_EQ(size, expected.size());
    EXPECT_EQ(std::string(static_cast<char*>(buf), size), expected);
    kiv_free(buf);
}

TEST(PlistXml, WritesEachValueForm) {
    struct Case {
        const char* root;
        void (*fill)(Elem dict);
        const char* text;
    };
    const Case cases[] = {
        {"bool", [](Elem d) { d.addBool("k", true); }, "<dict>\n\t<key>k</key>\n\t<true/>\n</dict>"},
        {"int", [](Elem d) { d.addInt("k", -42); },
         "<dict>\n\t<key>k</key>\n\t<integer>-42</integer>\n</dict>"},
        {"data",
         [](Elem d) {
             // Base64 takes three bytes at a time: 1, 2, 3 become AQID, and the remaining 4
             // becomes BA with two padding characters.
             const uint8_t bytes[] = {1, 2, 3, 4};
             d.addData("k", bytes, 4);
         },
         "<dict>\n\t<key>k</key>\n\t<data>AQIDBA==</data>\n</dict>"},
        {"empty data", [](Elem d) { d.addData("k", nullptr, 0); },
         "<dict>\n\t<key>k</key>\n\t<data></data>\n</dict>"},
        {"empty array", [](Elem d) { d.addArray("k"); },
         "<dict>\n\t<key>k</key>\n\t<array>\n\t</array>\n</dict>"},
        {"nested empty dict", [](Elem d) { d.addArray("k").addDict(nullptr); },
         "<dict>\n\t<key>k</key>\n\t<array>\n\t\t<dict>\n\t\t</dict>\n\t</array>\n</dict>"},
        {"escaped", [](Elem d) { d.addString("<&>\"'", "a<b&c>\"d'"); },
         "<dict>\n\t<key>&lt;&amp;&gt;&quot;&apos;</key>\n\t<string>a&lt;b&amp;c&gt;&quot;d&apos;</"
         "string>\n</dict>"},
    };
    for (const Case& c : cases) {
        Tree root(Element::create(tDict, nullptr, nullptr));
        c.fill(Elem(root.get()));
        EXPECT_EQ(writeRoot(root.get()), c.text) << c.root;
        // The expected text is also loaded and compared with the tree, so each row tests the
        // reader as well as the writer.
        Tree back = loadRoot(c.text);
        EXPECT_TRUE(treesEqual(root.get(), back.get())) << c.root;
    }
}

// Floats keep the six-decimal form where it reads back as the same float; others get nine
// significant digits.
TEST(PlistXml, WritesFloatsThatReadBackUnchanged) {
    struct Case {
        float value;
        const char* text;
    };
    // 123456789 is not a float; the nearest one is 123456792, which six decimals show exactly.
    // 1e-7 would print as 0.000000 and 0.1234567 as 0.123457, both of which read back as other
    // floats, so these take nine significant digits, enough to tell any two floats apart.
    const Case cases[] = {
        {0.1f, "0.100000"},
        {123456789.0f, "123456792.000000"},
        {-2.5f, "-2.500000"},
        {-0.0f, "-0.000000"},
        {3.40282347e38f, "340282346638528859811704183484516925440.000000"},
        {1.0e-7f, "1.00000001e-07"},
        {0.1234567f, "0.123456702"},
        {1.4e-45f, "1.40129846e-45"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const Case& c : cases) {
        Tree root(Element::create(tFloat, nullptr, nullptr));
        static_cast<Float*>(root.get())->setValue(c.value);
        EXPECT_EQ(writeRoot(root.get()), std::string("<real>") + c.text + "</real>") << c.text;
        Tree back = loadRoot(writeRoot(root.get()));
        ASSERT_NE(back, nullptr);
        const float read = static_cast<Float*>(back.get())->getValue();
        // Compares the bits, since == would take -0.0 and 0.0 for the same value.
        EXPECT_EQ(memcmp(&read, &c.value, sizeof(float)), 0) << c.text;
    }
    // NaN is tested apart from the table: its bits need not survive, only the fact that it is a
    // NaN.
    Tree nan(Element::create(tFloat, nullptr, nullptr));
    static_cast<Float*>(nan.get())->setValue(std::numeric_limits<float>::quiet_NaN());
    Tree back = loadRoot(writeRoot(nan.get()));
    EXPECT_TRUE(std::isnan(static_cast<Float*>(back.get())->getValue()));
}

TEST(PlistXml, ReadsNumbersAsTheCLibraryDoes) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // Leading white space is skipped and reading stops at the first character that does not fit.
    // Only decimal is read, so "0x10" gives the 0 before the x. Text without a number gives 0, and
    // 99999999999 is held at INT32_MAX.
    const Case ints[] = {
        {" 42abc", 42},
        {"0x10", 0},
        {"-7", -7},
        {"+7", 7},
        {"", 0},
        {"\n\t 12 ", 12},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
        {"-2147483648", INT32_MIN},
    };
    for (const Case& c : ints) {
        Tree root = loadRoot(std::string("<integer>") + c.text + "</integer>");
        ASSERT_NE(root, nullptr) << c.text;
        EXPECT_EQ(static_cast<Int*>(root.get())->getValue(), c.value) << c.text;
    }
    struct RealCase {
        const char* text;
        float value;
    };
    // Unlike integers, reals accept hexadecimal: 0x1p3 is 1 times 2 to the third, 8. Too large a
    // value becomes infinity, too small a one 0, and "+-1" has no number to read, so it is 0 too.
    const RealCase reals[] = {
        {" 1.5xyz", 1.5f}, {"-.25", -0.25f}, {"2e3", 2000.0f},
        {"0x1p3", 8.0f},   {"abc", 0.0f},    {"1e999", std::numeric_limits<float>::infinity()},
        {"+-1", 0.0f},     {"1e-999", 0.0f},
    };
    for (const RealCase& c : reals) {
        Tree root = loadRoot(std::string("<real>") + c.text + "</real>");
        ASSERT_NE(root, nullptr) << c.text;
        EXPECT_EQ(static_cast<Float*>(root.get())->getValue(), c.value) << c.text;
    }
}

TEST(PlistXml, ReadsTextAndUnescapesReferences) {
    struct Case {
        const char* element;
        std::string value;
    };
    // A lone less-than sign stays text. Number references become UTF-8: xe9 gives the two bytes C3
    // A9. A reference that names no character is kept as written: an unknown name, no digits, 0,
    // the surrogate D800, and 1114112, which is one above the last code point 10FFFF. Line ends
    // are not converted, and ustring loads as an ordinary String.
    const Case cases[] = {
        {"<string>a<b</string>", "a<b"},
        {"<string>&amp;</string>", "&"},
        {"<string>&lt;&gt;&quot;&apos;</string>", "<>\"'"},
        {"<string>&#65;&#x42;&#xe9;&#x1F600;</string>", "AB\xC3\xA9\xF0\x9F\x98\x80"},
        {"<string>&bogus; & &#; &#0; &#xD800; &#1114112;</string>", "&bogus; & &#; &#0; &#xD800; &#1114112;"},
        {"<string></string>", ""},
        {"<ustring>wide</ustring>", "wide"},
        {"<string> keeps\r\n spaces </string>", " keeps\r\n spaces "},
    };
    for (const Case& c : cases) {
        Tree root = loadRoot(c.element);
        EXPECT_EQ(stringValue(root.get()), c.value) << c.element;
    }
}

TEST(PlistXml, ReadsBooleansDictsAndEmptyContainers) {
    // Mixes what may stand between members: line breaks, spaces, nothing, and stray text, which is
    // skipped. It also has self-closing containers, a space inside a tag, and the key a twice.
    Tree root =
        loadRoot("<dict>\r\n<key>k</key> <true/>\r\n<key>f</key><false />"
                 "<key>b</key><array/> <key>a</key><dict/>stray text<key>a</key><dict>\n</dict></dict>");
    ASSERT_NE(root, nullptr);
    Elem dict(root.get());
    EXPECT_EQ(dict.getNumElems(), 4u); // the second a replaced the first
    // Positions follow the sorted names, not the document, where k comes first.
    EXPECT_STREQ(dict.getElementAt(0).getName(), "a");
    EXPECT_STREQ(dict.getElementAt(1).getName(), "b");
    EXPECT_EQ(dict.getElement("b").getType(), tArray);
    EXPECT_EQ(dict.getElement("a").getType(), tDict);
    // The default passed is the opposite of the expected value, so a missing member or one of the
    // wrong type would fail the check.
    EXPECT_TRUE(dict.getElement("k").getBool(false));
    EXPECT_FALSE(dict.getElement("f").getBool(true));
    // A container read from the self-closing form is written with separate opening and closing
    // tags.
    EXPECT_EQ(writeRoot(dict.getElement("b").getElement()), "<array>\n</array>");
}

TEST(PlistXml, ReadsBase64Data) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"AQIDBA==", std::string("\x01\x02\x03\x04", 4)},
        {"", ""},
        {"QUJD", "ABC"},
        {"QUI=QUJD", "AB"}, // decoding stops at the padding
    };
    for (const Case& c : cases) {
        test::AssertCapture capture;
        Tree root = loadRoot(std::string("<data>") + c.text + "</data>");
        ASSERT_NE(root, nullptr) << c.text;
        const Data* data = static_cast<const Data*>(root.get());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->getData()), data->getSize()), c.bytes);
        EXPECT_EQ(capture.count(), 0u);
    }
    // Three characters are not a multiple of four: nothing is decoded, a report is raised, and the
    // load still succeeds with an empty Data.
    test::AssertCapture capture;
    Tree root = loadRoot("<data>AQI</data>");
    ASSERT_NE(root, nullptr); // the element stays empty and the read goes on
    EXPECT_EQ(static_cast<const Data*>(root.get())->getSize(), 0u);
    EXPECT_TRUE(capture.has("!(base64len % 4)"));
}

TEST(PlistXml, RefusesDamagedDocumentsWithReports) {
    struct Case {
        std::string root;
        const char* report;
    };
    // The report is the text of the failing expression in the reader, so renaming a variable there
    // changes what these rows must say. The 256-byte key is one byte over the longest that fits
    // with its terminator.
    const Case cases[] = {
        {"<string/>", "elemType < tNum"},
        {"<!-- comment --><true/>", "elemType < tNum"},
        {"<dict><key>k<true/></dict>", "elemType < tNum"},
        {"<dict><key>" + std::string(256, 'k') + "</key><true/></dict>",
         "strLen < (sizeof(name)/sizeof(name[0]))"},
        {"<array><integer>1</integer>", "elemType < tNum"},
        {"<array><integer>1</array>", "nextElem"},
        {"<array><true/><bogus/></array>", "elem"},
        // No element holds a date: a document with one is refused, as any unknown tag.
        {"<dict><key>at</key><date>2024-01-01T00:00:00Z</date></dict>", "elemType < tNum"},
    };
    for (const Case& c : cases) {
        test::AssertCapture capture;
        EXPECT_EQ(loadRoot(c.root), nullptr) << c.root;
        EXPECT_TRUE(capture.has(c.report)) << c.root;
        // Damaged input may raise reports, but none of them may be fatal.
        for (const test::RaisedAssert& raised : capture.raised())
            EXPECT_FALSE(raised.fatal) << raised.expression;
    }
}

TEST(PlistXml, KeysOf255BytesAfterUnescapingAreAccepted) {
    // 1,275 bytes in the document but 255 once unescaped: the limit applies to the unescaped key.
    std::string key;
    for (int i = 0; i < 255; ++i)
        key += "&amp;";
    Tree root = loadRoot("<dict><key>" + key + "</key><true/></dict>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Elem(root.get()).getElementAt(0).getName(), std::string(255, '&'));
}

TEST(PlistXml, DropsDictMembersWithoutKeys) {
    test::AssertCapture capture;
    Tree root = loadRoot("<dict><true/><key>a</key><integer>1</integer></dict>");
    ASSERT_NE(root, nullptr);
    // The report comes from adding a member that has no name. Only that member is lost; the one
    // after it is still read.
    EXPECT_TRUE(capture.has("v && v->getName()"));
    EXPECT_EQ(Elem(root.get()).getNumElems(), 1u);
    EXPECT_EQ(Elem(root.get()).getElement("a").getInt(0), 1);
}

TEST(PlistXml, ReportsAMissingFooterButKeepsTheRoot) {
    test::AssertCapture capture;
    // Built without kFooter, so the document has neither the closing tag nor the zero byte at its
    // end.
    Tree root = loadExact(kHeader + "<integer>3</integer>\n<oops/>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(static_cast<Int*>(root.get())->getValue(), 3);
    EXPECT_TRUE(capture.has("isBinary || !strncmp((char*)data + dataPos, \"</plist>\", 8)"));
}

TEST(PlistXml, StopsAtTheEndOfAnUnterminatedBuffer) {
    const std::string whole =
        document("<dict>\n\t<key>name</key>\n\t<string>text</string>\n\t<key>n</key>\n"
                 "\t<array>\n\t\t<real>1.5</real>\n\t\t<data>AQID</data>\n\t\t<array/>\n"
                 "\t</array>\n</dict>");
    // Every cut before the root's closing tag makes the read fail; none reads past the block.
    const size_t rootEnd = whole.find("</dict>") + 7;
    for (size_t cut = 1; cut < whole.size(); ++cut) {
        test::AssertCapture capture;
        Tree root = loadExact(whole.substr(0, cut));
        // A cut at rootEnd keeps the complete closing tag and must still fail; at least one more
        // byte has to follow. For longer cuts the result is left open, and just the reports are
        // checked.
        if (cut <= rootEnd) {
            EXPECT_EQ(root, nullptr) << cut;
        }
        for (const test::RaisedAssert& raised : capture.raised())
            EXPECT_FALSE(raised.fatal) << raised.expression;
    }
}

TEST(PlistXml, LimitsTheNestingDepth) {
    // nested(2) gives two opening array tags followed by two closing ones.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<array>";
        for (int i = 0; i < depth; ++i)
            text += "</array>";
        return text;
    };
    // Loaded before the captures exist; 200 levels lie below the limit of 256 that the message
    // names.
    EXPECT_NE(loadRoot(nested(200)), nullptr);
    // Refused with one line and no report, not one for each level the read unwinds through.
    test::AssertCapture capture;
    const test::LogCapture log;
    EXPECT_EQ(loadRoot(nested(100000)), nullptr);
    // Excess depth is reported through the log and raises no assert, unlike the damaged documents
    // above.
    EXPECT_EQ(capture.count(), 0u);
    EXPECT_EQ(log.countOf("\n"), 1u) << log.text();
    EXPECT_TRUE(log.contains("nests deeper than 256 levels, refused")) << log.text();
}

TEST(PlistXml, SavedTreesLoadBackEqual) {
    Tree root(Element::create(tDict, nullptr, nullptr));
    Elem dict(root.get());
    // Holds what could break the XML: a closing tag, quotes, line ends, control characters and a
    // byte that is not valid UTF-8.
    dict.addString("text", "</string> & \"quotes\"\n\ttabs\r\n\x01\x7f\xff");
    dict.addString("empty", "");
    dict.addFloat("third", 1.0f / 3.0f);
    dict.addInt("min", INT32_MIN);
    const uint8_t bytes[] = {0, 255, 10, 13, 60};
    dict.addData("bytes", bytes, sizeof(bytes));
    Elem inner = dict.addArray("list");
    inner.addBool(nullptr, false);
    inner.addDict(nullptr).addString("</key>", "v");
    // setString with a length stores all three bytes, where a plain C string would end at the
    // zero. The name is given on creation because addValue uses it as the key.
    String* withZero = Element::create<String>("zero", nullptr);
    withZero->setString("a\0b", 3);
    static_cast<Dict*>(root.get())->addValue(withZero);

    test::AssertCapture capture;
    Tree back(loadString(saveToString(root.get(), false)));
    EXPECT_TRUE(treesEqual(root.get(), back.get()));
    // A tree that was just saved has to load without a single report.
    EXPECT_EQ(capture.count(), 0u);
}

} // namespace plist_xml_test
