#include "native/core/file.h"
#include "native/core/plist/element.h"
#include "native/tools/tools.h"
#include "tests/native/core/file_fixture.h"
#include "tests/support/log_capture.h"

namespace plist_file_test {

namespace {

using test::FileFixture;

template <class T> T* add(plist::Array* parent, const char* name) {
    T* element = plist::Element::create<T>(name, nullptr);
    EXPECT_TRUE(parent->addValue(element));
    return element;
}

TEST_F(FileFixture, PlistFilesRoundTripInBothForms) {
    plist::Dict* root = plist::Element::create<plist::Dict>("root", nullptr);
    add<plist::Int>(root, "count")->setValue(-42);
    add<plist::String>(root, "name")->setString("hello", -1);
    plist::Array* list = add<plist::Array>(root, "list");
    add<plist::Float>(list, nullptr)->setValue(1.5f);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary);
        ASSERT_TRUE(tools::savePlistToFile("p.plist", file::stDocuments, root, binary));
        const std::string bytes = dir.read("documents/p.plist");
        EXPECT_EQ(bytes.rfind("SAS3_PBH", 0) == 0, binary);
        plist::Element* loaded = tools::loadPlistFromFile("p.plist", file::stDocuments);
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->getType(), plist::tDict);
        auto* dict = static_cast<plist::Dict*>(loaded);
        EXPECT_EQ(static_cast<plist::Int*>(dict->getValueByName("count"))->getValue(), -42);
        EXPECT_STREQ(static_cast<plist::String*>(dict->getValueByName("name"))->getText(), "hello");
        auto* loadedList = static_cast<plist::Array*>(dict->getValueByName("list"));
        ASSERT_EQ(loadedList->getNumElems(), 1u);
        EXPECT_EQ(static_cast<plist::Float*>(loadedList->getValue(0))->getValue(), 1.5f);
        plist::Element::release(loaded);
    }
    // Read-only storages refuse the save.
    EXPECT_FALSE(tools::savePlistToFile("p.plist", file::stData, root, true));
    plist::Element::release(root);
}

TEST_F(FileFixture, PlistFilesMissingOrBrokenGiveNull) {
    EXPECT_EQ(tools::loadPlistFromFile("missing.plist", file::stDocuments), nullptr);
    dir.write("documents/bad.plist", "not a plist at all");
    test::LogCapture log;
    EXPECT_EQ(tools::loadPlistFromFile("bad.plist", file::stDocuments), nullptr);
    EXPECT_EQ(tools::savePlistToFile("x.plist", file::stDocuments, nullptr, true), false);
    EXPECT_TRUE(log.contains("Couldn't prepare plist for save to x.plist"));
}

} // namespace

} // namespace plist_file_test
