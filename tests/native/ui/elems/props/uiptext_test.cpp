/*
 * Checks how UIPText turns a string with inline tags into a rendered sprite and a set of child
 * elements. _parseInlineMarkup rewrites a tag such as [img:coin] into a token that reserves a
 * rectangle in the text, the renderer reports where the rectangles landed, and children named
 * emb_1, emb_2 and so on are put there in order. The tests compare the string that reached the
 * renderer with the children and the sprite. Several of them hold to one rule: a refused text
 * leaves the shown sprite, its material and its pictures as they were.
 */
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render/texture.h"
#include "native/ui/elems/props/uipimage.h"
#include "native/ui/elems/props/uiptext.h"
#include "native/ui/elems/uielement.h"
#include "tests/native/ui/ui_fixture.h"
#include "tests/native/ui/ui_text_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/thread_clock.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace uiptext_test {

using math::Vec2;
using test::rgba;

// Fixture with three pictures whose sizes return in the expected tokens: coin is 24 x 24, a is 8 x
// 8 and b is 10 x 6.
class TextTest : public test::UITree {
protected:
    void SetUp() override {
        test::UITree::SetUp();
        scene.fill("coin", rgba(255, 200, 0), 24, 24);
        scene.fill("a", rgba(255, 0, 0), 8, 8);
        scene.fill("b", rgba(0, 0, 255), 10, 6);
    }
    // The names of the owner's children, in order.
    static std::vector<std::string> childNames(const UIElement* e) {
        // Walks the sibling links, so the result shows both which embedded elements exist and the
        // order they are linked in.
        std::vector<std::string> names;
        for (const UIElement* c = e->getFirstChild(); c; c = c->getNext())
            names.push_back(c->getName());
        return names;
    }

    // Keeps the last string given to the renderer and whether it was wide, and counts the renders;
    // an unchanged count proves that a text was refused earlier.
    test::ScopedTextFonts fonts;
};

// A token holds width, height and, unless it is 0, the offset. Without sz a picture takes its own
// size, an unreadable size gives 0 x 0, and an element ignores sz because its size is in the tag
// itself. Unknown tags and tags without their closing bracket stay as text.
TEST_F(TextTest, MarkupBecomesRectTokens) {
    const std::string longName(300, 'n');
    struct Case {
        std::string text;
        bool converted;
        std::string result; // the converted text
        std::vector<int> types;
        std::vector<std::string> reports;
    } cases[] = {
        {"Price: [img:coin] 100", true, "Price: <rct:(24,24)> 100", {UIPText::etImage}, {}},
        {"[img:coin;sz:(16,16);off:3]", true, "<rct:(16,16,3)>", {UIPText::etImage}, {}},
        {"[img:coin;off:-2;sz:(16,12)]", true, "<rct:(16,12,-2)>", {UIPText::etImage}, {}},
        {"[img:coin;off:0]", true, "<rct:(24,24)>", {UIPText::etImage}, {}},
        {"[img:coin;sz:(x,y)]", true, "<rct:(0,0)>", {UIPText::etImage}, {}},
        {"[ui:(40,20);off:5]", true, "<rct:(40,20,5)>", {UIPText::etElement}, {}},
        {"[ui:(40,20);sz:(1,1)]", true, "<rct:(40,20)>", {UIPText::etElement}, {}},
        {"[img:a][img:b]", true, "<rct:(8,8)><rct:(10,6)>", {UIPText::etImage, UIPText::etImage}, {}},
        {"x[img:missing][ui:(4,4)]y", true, "x<rct:(4,4)>y", {UIPText::etElement}, {"image"}},
        {"[img:a] and [img:b", true, "<rct:(8,8)> and [img:b", {UIPText::etImage}, {}},
        {"[[img:a]", true, "[<rct:(8,8)>", {UIPText::etImage}, {}},
        {"[b]bold[/b]", false, "", {}, {}},
        {"[img:missing] text", false, "", {}, {"image"}},
        {"Hello [img:coin", false, "", {}, {}},
        {"[img:]", false, "", {}, {"image"}},
        {"[ui:(3,3)", false, "", {}, {}},
        // A name too long for any picture is refused before it is copied anywhere.
        {"[img:" + longName + "] x", false, "", {}, {"strlen(imageName) < ARR_SZ(imageName)", "image"}},
        {"[img:" + longName + ";sz:(4,4)][ui:(2,2)]",
         true,
         "<rct:(2,2)>",
         {UIPText::etElement},
         {"strlen(imageName) < ARR_SZ(imageName)", "image"}},
    };
    for (const Case& c : cases) {
        test::AssertCapture asserts;
        const void* text = c.text.c_str();
        bool wide = false;
        std::vector<UIPText::TextAttr> list;
        // The call rewrites text and wide through references. It returns true when at least one
        // item was made: a lone [img:missing] is reported but returns false and leaves the text
        // unchanged, tag included, while next to a valid [ui:(4,4)] the same tag is dropped.
        EXPECT_EQ(UIPText::_parseInlineMarkup(text, wide, list), c.converted) << c.text;
        EXPECT_FALSE(wide);
        EXPECT_EQ(static_cast<const char*>(text), c.converted ? c.result : c.text) << c.text;
        std::vector<int> types;
        for (const UIPText::TextAttr& attr : list) {
            types.push_back(attr.type);
            // Pictures carry their material with them and element slots have none, so a null
            // material goes with etElement.
            EXPECT_EQ(attr.material != nullptr, attr.type == UIPText::etImage) << c.text;
        }
        EXPECT_EQ(types, c.types) << c.text;
        EXPECT_EQ(asserts.expressions(), c.reports) << c.text;
    }
}

TEST_F(TextTest, WideMarkupIsConvertedToUtf8) {
    const char16_t withTag[] = u"\u00e9 [img:coin]";
    const void* text = withTag;
    bool wide = true;
    std::vector<UIPText::TextAttr> list;
    ASSERT_TRUE(UIPText::_parseInlineMarkup(text, wide, list));
    EXPECT_FALSE(wide);
    // U+00E9 is one UTF-16 unit but the two bytes C3 A9 in UTF-8, so wide has to turn false along
    // with the new pointer.
    EXPECT_STREQ(static_cast<const char*>(text), "\xc3\xa9 <rct:(24,24)>");
    const char16_t plain[] = u"[b] no tag";
    text = plain;
    wide = true;
    list.clear();
    EXPECT_FALSE(UIPText::_parseInlineMarkup(text, wide, list));
    EXPECT_TRUE(wide);
    // Compares addresses: without an image or element tag the caller keeps its own buffer, and the
    // wide flag still describes it.
    EXPECT_EQ(text, static_cast<const void*>(plain));

    UIElement* e = child(root, "label", {0, 0}, {200, 40});
    ASSERT_TRUE(e->text()->change(withTag));
    EXPECT_FALSE(fonts.lastWide);
    EXPECT_EQ(fonts.lastText, "\xc3\xa9 <rct:(24,24)>");
    // Without a tag no conversion takes place, so the renderer gets the wide form.
    ASSERT_TRUE(e->text()->change(u"plain"));
    EXPECT_TRUE(fonts.lastWide);
}

TEST_F(TextTest, PicturesAndElementsFillTheReservedRectangles) {
    UIElement* e = child(root, "label", {10, 5}, {300, 60});
    UIPText* text = e->text();
    test::AssertCapture asserts;
    ASSERT_TRUE(text->setup("Price: [img:coin] 100 [ui:(40,20);off:5]", "Bender", 14, 0xFFFFFFFFu, {0, 0},
                            UIPText::cmDockLeftTop, false, false));
    EXPECT_EQ(fonts.lastText, "Price: <rct:(24,24)> 100 <rct:(40,20,5)>");
    EXPECT_EQ(childNames(e), (std::vector<std::string>{"emb_1", "emb_2"}));
    const std::vector<kiv_freetype::TextRect> rects = kiv_freetype::getLastTextRects();
    ASSERT_EQ(rects.size(), 2u);
    UIElement* picture = e->getChild("emb_1");
    UIElement* slot = e->getChild("emb_2");
    EXPECT_EQ(picture->getSize(), Vec2(24, 24));
    // The position is relative to the label, so the rectangle is used as it is; the global
    // position adds the label's (10,5).
    EXPECT_EQ(picture->getPosition(), Vec2(float(rects[0].x), float(rects[0].y)));
    EXPECT_EQ(picture->getGlobalPositionLT(), Vec2(10.0f + rects[0].x, 5.0f + rects[0].y));
    EXPECT_EQ(picture->getLayer(), 1);
    ASSERT_TRUE(picture->hasProp<UIPImage>());
    EXPECT_EQ(picture->image()->getMaterial(), Material::get("coin"));
    EXPECT_EQ(slot->getSize(), Vec2(40, 20));
    // A ui tag reserves a bare element of the given size with no picture in it.
    EXPECT_FALSE(slot->hasProp<UIPImage>());
    EXPECT_GT(rects[1].x, rects[0].x + 24); // after " 100"
    EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(TextTest, RightToLeftTextPlacesItsPicture) {
    UIElement* e = child(root, "label", {0, 0}, {400, 60});
    UIPText* text = e->text();
    test::AssertCapture asserts;
    // Hebrew words on both sides of the picture.
    ASSERT_TRUE(text->setup("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d [img:coin] \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d",
                            "Bender", 14, 0xFFFFFFFFu, {0, 0}, UIPText::cmDockLeftTop, false, false));
    EXPECT_TRUE(text->isRTLText());
    // Reordering the line must not split or drop the reserved rectangle: one item still needs
    // exactly one.
    EXPECT_FALSE(asserts.has("Invalid text rects count!"));
    ASSERT_EQ(childNames(e), (std::vector<std::string>{"emb_1"}));
    const float width = text->getTextSprite()->getSize().x;
    const Vec2 at = e->getChild("emb_1")->getPosition();
    EXPECT_GT(at.x, 0.0f); // between the words, not at either end
    EXPECT_LT(at.x + 24.0f, width);
    // The direction is worked out again for the new text, so left-to-right text clears the flag.
    ASSERT_TRUE(text->change("plain"));
    EXPECT_FALSE(text->isRTLText());
}

TEST_F(TextTest, EachRenderReplacesTheEmbeddedElements) {
    UIElement* e = child(root, "label", {0, 0}, {400, 60});
    UIPText* text = e->text();
    text->setup("[img:a][img:a][img:a][img:a][img:a]", "Bender", 14, 0xFFFFFFFFu, {0, 0},
                UIPText::cmDockLeftTop, false, false);
    EXPECT_EQ(childNames(e).size(), 5u);
    // Three replace five: numbering starts again at emb_1, and emb_4 and emb_5 have left the child
    // list without a call to flushRemoved.
    ASSERT_TRUE(text->change("[img:b] [ui:(4,4)] [img:a]"));
    EXPECT_EQ(childNames(e), (std::vector<std::string>{"emb_1", "emb_2", "emb_3"}));
    EXPECT_EQ(e->getChild("emb_1")->image()->getMaterial(), Material::get("b"));
    ASSERT_TRUE(text->change("no pictures"));
    EXPECT_TRUE(childNames(e).empty());
}

TEST_F(TextTest, RectTokenInTheTextItselfPlacesNothing) {
    UIElement* e = child(root, "label", {0, 0}, {400, 60});
    test::AssertCapture asserts;
    // The literal token reserves a rectangle of its own, so there are two for the single item made
    // from [img:a]. The counts differ, so no child is placed, but the text is still shown and
    // change returns true.
    EXPECT_TRUE(e->text()->change("<rct:(4,4)> and [img:a]"));
    EXPECT_TRUE(asserts.has("Invalid text rects count!"));
    EXPECT_TRUE(childNames(e).empty());
    EXPECT_NE(e->text()->getTextSprite(), nullptr);
}

TEST_F(TextTest, ContentModesPlaceTheSprite) {
    struct Case {
        const char* name;
        int mode;
        bool takesSize;
    } cases[] = {
        {"parent fit", UIPText::cmParentFit, true},
        {"left top", UIPText::cmDockLeftTop, false},
        {"left centre", UIPText::cmDockLeftCenter, false},
        {"centre", UIPText::cmDockCenter, false},
    };
    for (const Case& c : cases) {
        UIElement* e = child(root, "label", {20, 30}, {200, 50});
        UIPText* text = e->text();
        ASSERT_TRUE(text->setup("Hi", "Bender", 14, 0xFFFFFFFFu, {0, 0}, c.mode, false, false)) << c.name;
        Sprite* sprite = text->getTextSprite();
        ASSERT_NE(sprite, nullptr) << c.name;
        const Vec2 size = sprite->getSize();
        EXPECT_GT(size.x, 0.0f);
        // Parent fit gives the element the size of the rendered text; the docked modes keep 200 x
        // 50.
        EXPECT_EQ(e->getSize(), c.takesSize ? size : Vec2(200, 50)) << c.name;
        const Vec2 lt = e->getGlobalPositionLT();
        const Vec2 centre = e->getGlobalPositionCenter();
        Vec2 expected = lt;
        if (c.mode == UIPText::cmDockLeftCenter) expected = Vec2(lt.x, centre.y - size.y / 2);
        // The sprite is positioned by its left top corner, so centring takes half its size off the
        // element's centre: a text of 20 x 16 in the element at (20,30), whose centre is (120,55),
        // would start at (110,47).
        if (c.mode == UIPText::cmDockCenter) expected = centre - size * 0.5f;
        EXPECT_EQ(sprite->getPosition(), expected) << c.name;
        e->setPosition({40, 10}, true); // the sprite follows the element
        const Vec2 moved = e->getGlobalPositionLT() - lt;
        EXPECT_EQ(sprite->getPosition(), expected + moved) << c.name;
        UIElement::remove(e);
    }
}

TEST_F(TextTest, SetupTakesTheBoxFromTheElement) {
    struct Case {
        Vec2 size, box;
    } cases[] = {{{0, 0}, {200, 50}},
                 {{300, 0}, {300, 50}},
                 {{0, 20}, {200, 20}},
                 {{-5, 7}, {200, 7}},
                 // No text image is larger than a texture: a larger box is cut to that size.
                 {{1e30f, 3e9f}, {float(kMaxTextureSide), float(kMaxTextureSide)}},
                 {{std::nanf(""), 2049}, {200, float(kMaxTextureSide)}}};
    // Width and height are resolved apart: a value that is zero, negative or not a number falls
    // back to the element's side, so {-5, 7} on a 200 x 50 element gives {200, 7}.
    for (const Case& c : cases) {
        UIElement* e = child(root, "label", {0, 0}, {200, 50});
        ASSERT_TRUE(
            e->text()->setup("Box", "Bender", 12, 0xFF00FF00u, c.size, UIPText::cmDockCenter, true, false));
        EXPECT_EQ(e->text()->getBoxSize(), c.box) << c.size.x << "," << c.size.y;
        EXPECT_TRUE(e->text()->isAlignCenter());
        EXPECT_EQ(e->text()->getFontColor(), 0xFF00FF00u);
        UIElement::remove(e);
    }
}

TEST_F(TextTest, RefusalsAndFailedRendersKeepTheShownText) {
    UIElement* e = child(root, "label", {0, 0}, {200, 50});
    UIPText* text = e->text();
    // These are the defaults before any text is set; change takes just a string, so the first text
    // relies on them.
    EXPECT_EQ(text->getFontName(), std::string("Bender"));
    EXPECT_EQ(text->getFontSize(), 14);
    EXPECT_EQ(text->getFontColor(), 0xFFFFFFFFu);
    EXPECT_EQ(text->getCreateMode(), UIPText::cmParentFit);
    ASSERT_TRUE(text->change("first"));
    Sprite* sprite = text->getTextSprite();
    Material* shown = sprite->getMaterial();
    text->setFontColor(0xFFFF0000u); // recorded only
    EXPECT_EQ(sprite->getMaterial(), shown);
    EXPECT_EQ(text->getFontColor(), 0xFFFF0000u);
    // A null string is refused, whereas the empty string further down is a valid text that removes
    // the sprite and returns true.
    EXPECT_FALSE(text->change(static_cast<const char*>(nullptr)));
    const int renders = fonts.renders;
    test::LogCapture log;
    // An unknown font name is found out while rendering, so the old material must survive a failed
    // render and not just an early refusal.
    EXPECT_FALSE(
        text->setup("second", "Nope", 14, 0xFFFFFFFFu, {0, 0}, UIPText::cmDockLeftTop, false, false));
    EXPECT_TRUE(log.contains("Could not render text 'second' with fontName 'Nope'"));
    EXPECT_EQ(text->getTextSprite(), sprite);
    EXPECT_EQ(sprite->getMaterial(), shown);
    EXPECT_FALSE(
        text->setup("second", nullptr, 14, 0xFFFFFFFFu, {0, 0}, UIPText::cmDockLeftTop, false, false));
    EXPECT_FALSE(
        text->setup("second", "Bender", 0, 0xFFFFFFFFu, {0, 0}, UIPText::cmDockLeftTop, false, false));
    EXPECT_EQ(fonts.renders, renders + 1); // only the unknown font reached the renderer
    EXPECT_TRUE(text->setup("", "Bender", 14, 0xFFFFFFFFu, {0, 0}, UIPText::cmDockLeftTop, false, false));
    EXPECT_EQ(text->getTextSprite(), nullptr);
}

// At the materials' cap a text is refused before it is rendered or its pictures are taken down:
// the text shown stays whole, and 1,000 refusals write the cap's one line.
TEST_F(TextTest, AtTheMaterialsCapATextIsRefusedBeforeItRenders) {
    UIElement* e = child(root, "label", {0, 0}, {200, 50});
    UIPText* text = e->text();
    ASSERT_TRUE(text->change("[img:coin] first"));
    Sprite* sprite = text->getTextSprite();
    Material* shown = sprite->getMaterial();
    const std::vector<std::string> children = childNames(e);
    Texture* texture = Texture::create(Texture::tfRGBA8888, 1, 1, 0u, "filler");
    std::vector<Material*> fillers;
    {
        test::LogCapture quiet;
        // Fills up to the cap without going past it, so the one line counted later comes from the
        // refused texts.
        while (Material::getMaterialsCount() < int(kMaxMaterials)) {
            const std::string name = "f" + std::to_string(fillers.size());
            fillers.push_back(Material::create(texture, name.c_str(), nullptr));
        }
    }
    texture->release();
    const int renders = fonts.renders;
    test::LogCapture log;
    int shownAnew = 0;
    // Alternates plain text with text holding a picture, so both kinds are refused while the cap
    // holds.
    for (int i = 0; i < 1000; ++i)
        shownAnew += text->change(i % 2 ? "[img:coin] second" : "third") ? 1 : 0;
    EXPECT_EQ(shownAnew, 0);
    EXPECT_EQ(fonts.renders, renders);
    EXPECT_EQ(text->getTextSprite(), sprite);
    EXPECT_EQ(sprite->getMaterial(), shown);
    EXPECT_EQ(childNames(e), children);
    EXPECT_EQ(log.countOf("Max number of materials reached"), 1u) << log.text().substr(0, 2000);
    const std::string written = log.text();
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written.substr(0, 2000);
    // Room is made again before the last call: the refusals left no lasting state, and a text
    // tried above is now accepted.
    for (Material* filler : fillers)
        filler->release();
    ASSERT_TRUE(text->change("third"));
}

// A text up to the cap of code points reaches the renderer; one code point more is refused
// before its markup is read, and the text shown stays.
TEST_F(TextTest, TextsLongerThanTheCapAreRefusedBeforeTheMarkup) {
    constexpr size_t kCap = kiv_freetype::kMaxTextCodePoints;
    UIElement* e = child(root, "label", {0, 0}, {200, 50});
    UIPText* text = e->text();
    ASSERT_TRUE(text->change("[img:coin] first"));
    Sprite* sprite = text->getTextSprite();
    Material* shown = sprite->getMaterial();
    // Opens with a valid tag, so the markup would yield an embedded element if it were read; the
    // padding brings the text to exactly kCap + 1.
    std::string aboveCap = "[ui:(4,4)]";
    aboveCap += std::string(kCap + 1 - aboveCap.size(), 'a');
    const int renders = fonts.renders;
    test::LogCapture log;
    EXPECT_FALSE(text->change(aboveCap.c_str()));
    // The limit counts code points, so the same length is refused in wide form although it takes
    // twice the bytes.
    EXPECT_FALSE(text->change(std::u16string(kCap + 1, u'a').c_str()));
    EXPECT_EQ(log.countOf("UIPText::createText: a text of more than 208896 code points is not shown"), 2u);
    EXPECT_EQ(fonts.renders, renders);
    EXPECT_EQ(sprite->getMaterial(), shown);
    EXPECT_EQ(childNames(e), std::vector<std::string>{"emb_1"}) << "the shown text keeps its picture";
    log.clear();
    // What counts is that exactly kCap characters reach the renderer, not whether an image comes
    // of it, so the result is not tested.
    text->change(std::string(kCap, 'a').c_str());
    EXPECT_EQ(fonts.renders, renders + 1);
    EXPECT_EQ(fonts.lastText.size(), kCap);
    EXPECT_FALSE(log.contains("a text of more"));
}

// Tokens are longer than the tags they replace: a text within the cap whose conversion is not is
// refused before any item is made, and the text shown keeps its pictures.
TEST_F(TextTest, AMarkupThatGrowsPastTheCapIsRefusedBeforeItsItems) {
    constexpr size_t kCap = kiv_freetype::kMaxTextCodePoints;
    UIElement* e = child(root, "label", {0, 0}, {200, 50});
    UIPText* text = e->text();
    ASSERT_TRUE(text->change("[img:coin] first"));
    std::string grows;
    // The 999 tags take 9,990 characters and the padding brings the text to exactly kCap.
    // Converting adds 3 for each of the 998 coin tags and drops the 10 of the unknown picture, so
    // the result would be 2,984 over.
    for (int i = 0; i < UIPText::kMaxEmbedded; ++i)
        grows += i ? "[img:coin]" : "[img:gone]"; // "<rct:(24,24)>" is 3 code points longer
    grows += std::string(kCap - grows.size(), 'a');
    const int renders = fonts.renders;
    test::LogCapture log;
    test::AssertCapture asserts;
    EXPECT_FALSE(text->change(grows.c_str()));
    EXPECT_EQ(log.countOf("UIPText markup: a text of more than 208896 code points is not shown"), 1u);
    EXPECT_EQ(asserts.count(), 0u) << "no missing picture reported: no item was made";
    EXPECT_EQ(fonts.renders, renders);
    EXPECT_EQ(childNames(e), std::vector<std::string>{"emb_1"}) << "the shown text keeps its picture";
}

// Markup is read in one pass: 10^5 tags take well under the script fuzzer's second, items stop
// at the names' limit with one log line and the tags after them stay as they are.
TEST_F(TextTest, ManyTagsAreReadInOnePassUpToTheItemLimit) {
    std::string many;
    // The [x before a picture opens no known tag: the reader has to step over it, keep it as text
    // and still find the [img:coin] right behind it.
    for (int i = 0; i < 100000; ++i)
        many += i % 2 ? "[ui:(1,1)]" : "[x[img:coin]";
    test::LogCapture log;
    const void* text = many.c_str();
    bool wide = false;
    std::vector<UIPText::TextAttr> list;
    const double start = test::threadSeconds();
    ASSERT_TRUE(UIPText::_parseInlineMarkup(text, wide, list));
    EXPECT_LT(test::threadSeconds() - start, 1.0);
    EXPECT_EQ(list.size(), size_t(UIPText::kMaxEmbedded));
    EXPECT_EQ(log.countOf("a text holds 999 embedded items at most"), 1u);
    const std::string converted = static_cast<const char*>(text);
    // 999 items: 500 pictures, each after a "[x", and 499 elements.
    std::string head;
    size_t read = 0; // the markup of those items
    // Even items use 12 characters of input and odd ones 10, so the 999 items cover 500 * 12 + 499
    // * 10 = 10,990 characters; from there on the output must equal the input.
    for (int i = 0; i < UIPText::kMaxEmbedded; ++i) {
        head += i % 2 ? "<rct:(1,1)>" : "[x<rct:(24,24)>";
        read += i % 2 ? 10 : 12;
    }
    EXPECT_EQ(converted.substr(0, head.size()), head);
    EXPECT_EQ(converted.substr(head.size()), many.substr(read));
}

TEST_F(TextTest, UnknownContentModeIsReportedAndLeavesTheSprite) {
    UIElement* e = child(root, "label", {10, 10}, {100, 30});
    UIPText* text = e->text();
    test::AssertCapture asserts;
    // Mode 5 lies outside the valid range, yet the text is rendered and the mode stored; what is
    // left out is the placing, so the sprite stays put when the element moves.
    ASSERT_TRUE(text->setup("Odd", "Bender", 14, 0xFFFFFFFFu, {0, 0}, 5, false, false));
    EXPECT_TRUE(asserts.has("contentMode < numContentModes"));
    EXPECT_EQ(text->getCreateMode(), 5);
    const Vec2 at = text->getTextSprite()->getPosition();
    e->setPosition({30, 30}, true);
    EXPECT_EQ(text->getTextSprite()->getPosition(), at);
}

TEST_F(TextTest, SpriteFollowsTheElementsLookAndGoesWithIt) {
    UIElement* e = child(root, "label", {0, 0}, {100, 30}, 3);
    UIPText* text = e->text();
    ASSERT_TRUE(text->change("Look"));
    Sprite* sprite = text->getTextSprite();
    EXPECT_EQ(sprite->getLayer(), 3);
    // Layer, alpha and visibility pass from the element to the sprite, while the angle is set on
    // the text itself.
    e->setLayer(6);
    EXPECT_EQ(sprite->getLayer(), 6);
    e->setAlpha(0.5f, false);
    EXPECT_FLOAT_EQ(sprite->getAlpha(), 0.5f);
    text->setAngle(45);
    EXPECT_FLOAT_EQ(sprite->getAngle(), 45);
    e->setVisible(false);
    EXPECT_FALSE(sprite->isVisible());
    text->setTextVisible(true); // not while the element is hidden
    EXPECT_FALSE(sprite->isVisible());
    e->setVisible(true);
    // Two switches decide what is seen, the element's and the text's. The sprite shows when both
    // are on, so hiding the text works on a visible element and showing it has no effect on a
    // hidden one.
    text->setTextVisible(false);
    EXPECT_FALSE(sprite->isVisible());
    text->setTextVisible(true);
    EXPECT_TRUE(sprite->isVisible());
    // The property can still be asked after the removal, but it has given up its sprite, so the
    // local sprite pointer is not to be used from here on.
    UIElement::remove(e);
    EXPECT_EQ(text->getTextSprite(), nullptr); // retired, not yet freed
}

} // namespace uiptext_test
