// The script tools: the rich text's visible length, the raw index of a visible count, the
// typewriter reveal in a text element, the image look-up in its texture forms, and the removal of
// files scripts name.
#include "native/graphics/textureloader.h"
#include "native/ui/elems/props/uiptext.h"
#include "sources/tools/lua_support/game_functions.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/native/ui/ui_fixture.h"
#include "tests/native/ui/ui_text_fixture.h"

#include <cmath>
#include <limits>
#include <string>

namespace game_tool_functions_test {

using game_functions::fillTextString;
using game_functions::isIconFileExists;
using game_functions::removeFile;
using game_functions::textLengthWithoutTags;
using game_functions::toRichText;
using game_functions::visibleToRawIndex;

TEST(RichTextTest, VisibleLengthLeavesOutTagsAndCountsPicturesOnce) {
    struct Case {
        const char* text;
        int length;
    };
    const Case cases[] = {
        {"abc", 3},
        {"a<clr:ff0000>b</clr>c", 3},
        {"a[img:coin]b", 3},
        {"<clr:ff0000>Hi</clr> [img:coin]", 4},
        {"a<b", 3},            // no known tag
        {"a<clr:ff0000b", 13}, // a tag without its end is text
        {"a[img:coin b", 12},  // so is a picture without its end
        {"<sz:20><fnt:Bender>x</fnt></sz>", 1},
        {"[ui:(4,4)][ui:(4,4)]", 2},
        {"<rct:(1,1)>", 0},
        {"[b]", 3},
        {"\xc3\xa9t\xc3\xa9", 3}, // two-byte characters count once
        {"\xf0\x9f\x98\x80", 2},  // a pair of UTF-16 units
        {"", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textLengthWithoutTags(c.text), c.length) << (c.text ? c.text : "(null)");
    // Longer texts are cut to the capacity.
    EXPECT_EQ(textLengthWithoutTags(std::string(5000, 'x').c_str()), game_functions::kMaxRichText - 1);
}

TEST(RichTextTest, RawIndexCountsTheTagsOnTheWay) {
    struct Case {
        const char* text;
        int visible;
        int raw;
    };
    const Case cases[] = {
        {"abc", 0, 0},
        {"abc", 2, 2},
        {"abc", 3, 3}, // the whole text: its last character included
        {"abc", 99, 3},
        {"abc", -4, 0},
        {"<clr:ff0000>ab</clr>c", 1, 13},
        {"<clr:ff0000>ab</clr>c", 3, 21},
        {"a[img:coin]b", 2, 11},
        {"a[img:coin]b", 3, 12},
        {"a<b", 2, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visibleToRawIndex(toRichText(c.text), c.visible), c.raw) << c.text << " " << c.visible;
}

class TypewriterTest : public test::UITree {
protected:
    // A text element of the width whose text grows it downwards, showing "before".
    UIElement* textElement(float width) {
        UIElement* element = child(root, "typed", {0, 0}, {width, 0});
        EXPECT_TRUE(element->text()->setup("before", "Bender", 14, 0xFFFFFFFFu, {width, 0},
                                           UIPText::cmParentFit, false, false));
        return element;
    }
    test::ScopedTextFonts fonts;
};

TEST_F(TypewriterTest, RevealShowsTheFractionOfTheVisibleCharacters) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* text;
        float fraction;
        int total;
        float width;
        const char* shown; // the element's text afterwards
    };
    const Case cases[] = {
        {"hello world", 0.5f, 11, 400, "hello"},
        {"abc", 1.0f, 3, 400, "abc"}, // the last character shows once all are revealed
        {"abc", 5.0f, 3, 400, "abc"},
        {"abc", 1.0f, 2147483647, 400, "abc"},
        {"abc", 0.34f, 3, 400, "a"},
        {"one two", 0.6f, 7, 400, "one "},
        {"<clr:ff0000>Hi</clr> there", 1.0f, 8, 400, "<clr:ff0000>Hi</clr> there"},
        {"<clr:ff0000>Hi</clr> there", 0.25f, 8, 400, "<clr:ff0000>Hi"},
        // The word being typed moves to the line it will end on at once.
        {"go hello", 0.5f, 8, 400, "go h"},
        {"go hello", 0.5f, 8, 40, "go\nh"},
        {"gohello", 0.5f, 7, 30, "goh"}, // no blank to break at
        // Nothing changes.
        {"abc", 0.0f, 3, 400, "before"},
        {"abc", -1.0f, 3, 400, "before"},
        {"abc", kNaN, 3, 400, "before"},
        {"abc", 0.2f, 3, 400, "before"},
        {"abc", 1.0f, -3, 400, "before"},
        {"abc", 1.0f, 0, 400, "before"},
        {"", 1.0f, 3, 400, "before"},
    };
    for (const Case& c : cases) {
        UIElement* element = textElement(c.width);
        fillTextString(element, c.text, c.fraction, c.total);
        EXPECT_EQ(fonts.lastText, c.shown) << c.text << " " << c.fraction << " " << c.total;
        UIElement::remove(element);
    }
}

TEST_F(TypewriterTest, NoElementOrTextChangesNothing) {
    UIElement* element = textElement(400);
    const int renders = fonts.renders;
    fillTextString(element, nullptr, 1.0f, 3);
    fillTextString(nullptr, "abc", 1.0f, 3);
    EXPECT_EQ(fonts.renders, renders);
    EXPECT_EQ(fonts.lastText, "before");
}

class IconLookupTest : public test::LuaFixture {
protected:
    void TearDown() override {
        TextureLoader::setUse2xTextures(false);
        LuaFixture::TearDown();
    }
};

TEST_F(IconLookupTest, AnImageIsFoundInAnyOfItsTextureForms) {
    struct Case {
        const char* file; // the one file in the data storage
        const char* name; // looked up
        bool found, foundWith2x;
    };
    const Case cases[] = {
        {"icons/a.dds", "icons/a", true, true},
        {"icons/a.webp", "icons/a", true, true},
        {"icons/a.png", "icons/a", true, true},
        {"icons/a@2x.pvrtc", "icons/a", false, true},
        {"icons/a@2x.webp", "icons/a", false, true},
        {"icons/a@2x.png", "icons/a", false, true},
        {"icons/a.jpg", "icons/a", false, false},
        {"icons/a.png", "icons/b", false, false},
        {"icons/a.png", "icons/../icons/a", false, false},
        {"a.png", "/a", false, false},
        {"icons/a.png", "", false, false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(mDirs.file("data"));
        writeData(c.file, "x");
        TextureLoader::setUse2xTextures(false);
        EXPECT_EQ(isIconFileExists(c.name), c.found) << c.file << " " << c.name;
        TextureLoader::setUse2xTextures(true);
        EXPECT_EQ(isIconFileExists(c.name), c.foundWith2x) << c.file << " " << c.name << " @2x";
    }
    EXPECT_FALSE(isIconFileExists(nullptr));
}

using FileToolsTest = test::LuaFixture;

TEST_F(FileToolsTest, ScriptsRemoveOnlyNamedFilesInsideTheGamesWritableStorages) {
    struct Case {
        int storage;
        const char* name;
        bool removed;
    };
    // Each storage holds "keep/a.txt"; the documents folder also "b.txt".
    const Case cases[] = {
        {file::stDocuments, "b.txt", true},
        {file::stCache, "keep/a.txt", true},
        {file::stPersistentStorage, "keep/a.txt", true},
        {file::stDocuments, "missing.txt", false},
        {file::stDocuments, "../cache/keep/a.txt", false},
        {file::stDocuments, "keep/../b.txt", false},
        {file::stDocuments, "/b.txt", false},
        {file::stDocuments, "keep\\a.txt", false},
        {file::stDocuments, "", false},
        {file::stDocuments, nullptr, false},
        {file::stData, "keep/a.txt", false},  // the game's own data is read-only
        {file::stLocal, "keep/a.txt", false}, // no storage of the game's to write
        {file::stNone, "b.txt", false},
        {-1, "b.txt", false},
        {99, "b.txt", false},
    };
    const char* folders[] = {"data", "documents", "storage", "cache", "local"};
    for (const Case& c : cases) {
        for (const char* folder : folders)
            writeFile(std::string(folder) + "/keep/a.txt", "x");
        writeFile("documents/b.txt", "x");
        EXPECT_EQ(removeFile(c.storage, c.name), c.removed)
            << c.storage << " " << (c.name ? c.name : "(null)");
        // Only the named file went.
        int kept = 0;
        for (const char* folder : folders)
            kept += std::filesystem::exists(mDirs.file(std::string(folder) + "/keep/a.txt")) ? 1 : 0;
        kept += std::filesystem::exists(mDirs.file("documents/b.txt")) ? 1 : 0;
        EXPECT_EQ(kept, c.removed ? 5 : 6) << c.storage << " " << (c.name ? c.name : "(null)");
    }
}

} // namespace game_tool_functions_test
