/*
 * Exercises materials and atlases on the recording Direct3D 9 device, from parsing frame keys and
 * atlas lists to reference counts, error events and log lines. The key and list tests need no
 * renderer, while the others run on MaterialFixture, which starts the modules around a fresh
 * folder. There a test writes a PNG and, for an atlas, a plist built by atlasPlist, loads them
 * through stData and compares texture coordinates with the pixel numbers it wrote. Many tests end
 * by expecting the material or texture count to be 0, so a reference kept or dropped once too
 * often shows up there.
 */
#include "native/core/app_state.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/plist/plist.h"
#include "native/graphics/atlas_info.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/textureloader.h"
#include "tests/native/graphics/image_files.h"
#include "tests/support/data_files.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_rasteriser_stub.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace material_test {

using test::Bytes;

// One frame of an atlas document: its key and integer values by name.
struct AtlasFrame {
    // May carry an offset in brackets, as in "btn(4,-2)_on", which becomes the material "btn_on"
    // with the offset 4, -2.
    std::string key;
    std::vector<std::pair<std::string, std::string>>
        values; // name, "<integer>..</integer>" or "<real>..</real>"
};

// sizeDict is the key of the dictionary that holds the atlas size; the tests use "meta" with w and
// h frames and "texture" with width and height frames. Keys and values are pasted in unescaped, so
// a key must not contain characters that XML reserves, such as & or <.
std::string atlasPlist(const std::vector<AtlasFrame>& frames, const std::string& sizeDict, int width,
                       int height) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>";
    for (const AtlasFrame& f : frames) {
        s += "<key>" + f.key + "</key><dict>";
        for (const auto& v : f.values)
            s += "<key>" + v.first + "</key>" + v.second;
        s += "</dict>";
    }
    s += "</dict><key>" + sizeDict + "</key><dict><key>width</key><integer>" + std::to_string(width) +
         "</integer><key>height</key><integer>" + std::to_string(height) +
         "</integer></dict></dict></plist>\n";
    return s;
}

// Gives the typed element that atlasPlist pastes in after the key, so 20 becomes
// "<integer>20</integer>".
std::string i(int v) {
    return "<integer>" + std::to_string(v) + "</integer>";
}

// A frame in the short layout, in pixels from the atlas origin. The long layout, with width and
// height as keys, is spelled out where AtlasInfo needs it.
AtlasFrame xywh(const std::string& key, int x, int y, int w, int h) {
    return {key, {{"x", i(x)}, {"y", i(y)}, {"w", i(w)}, {"h", i(h)}}};
}

std::string str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// A renderer on the recording device with the resources (stData) in a fresh folder.
class MaterialFixture : public ::testing::Test {
protected:
    // The renderer comes last because the tests load through the file, event and plist modules. A
    // failed ASSERT_TRUE only leaves SetUp; GoogleTest then skips the test body but still runs
    // TearDown.
    void SetUp() override {
        test::startFilesAt(dir.path().c_str());
        event::init();
        plist::init();
        app::setRunState(1, true);
        ASSERT_TRUE(Render::init(raDirectX9));
        std::filesystem::create_directories(dir.file("atlas"));
        std::filesystem::create_directories(dir.file("img"));
    }
    // Undoes SetUp in reverse, and resets the recorder only when the renderer has finished with
    // the device.
    void TearDown() override {
        Render::shutdown();
        app::setRunState(0, false);
        event::shutdown();
        file::shutdown();
        dx9::recorder::reset();
    }
    // Each pixel is four bytes of 0x80. The size_t cast comes first so that the product is
    // computed in size_t and not in 32 bits.
    void putImage(const std::string& name, uint32_t w, uint32_t h) {
        dir.write(name, str(test::makeRgbaPng(w, h, Bytes(size_t(w) * h * 4, 0x80))));
    }
    // The caller owns the one reference it gets. A material made on the texture takes its own, so
    // a test may release the texture straight after creating the material.
    Texture* texture(const char* name, unsigned w = 4, unsigned h = 4) {
        return Texture::create(Texture::tfRGBA8888, w, h, 0xFFFFFFFFu, name);
    }

    // Destroyed with the fixture object, which happens after TearDown has shut down the file
    // module started on this path.
    test::TempDir dir;
};

// Collects atlas errors as "code:text" in the order they arrive. It is registered for exactly its
// own lifetime, so it has to be a local of the test body: it is then gone before TearDown shuts
// the event module down.
struct AtlasEvents : event::Listener {
    AtlasEvents() { event::registerListener(EVENT_ATLAS_LOAD_ERROR, this); }
    ~AtlasEvents() override { event::unregisterListener(EVENT_ATLAS_LOAD_ERROR, this); }
    void onEvent(uint8_t, void* data) override {
        const auto* e = static_cast<const Material::AtlasError*>(data);
        received.push_back(std::to_string(e->code) + ":" + e->text.c_str());
    }
    std::vector<std::string> received;
};

TEST(AtlasKeys, NamesAndOffsetsFromKeys) {
    const struct {
        std::string key;
        bool ok;
        // Null where only the length of the name is checked, because the key is longer than a name
        // can be.
        const char* name;
        float x, y;
        // True when a bracketed part was found after at least one leading character. "(1,2)x"
        // starts with its bracket and "open(3,4" never closes it, so both stay whole as plain
        // names.
        bool keyForm;
    } cases[] = {
        {"btn(4,-2)_on", true, "btn_on", 4, -2, true},
        {"btn(7)_on", true, "btn_on", 0, 0, true},
        {"(1,2)x", true, "(1,2)x", 0, 0, false},
        {"plain.png", true, "plain.png", 0, 0, false},
        {"open(3,4", true, "open(3,4", 0, 0, false},
        {std::string(128, 'p') + "(1,1)s", false, "", 0, 0, true},
        {std::string(127, 'p') + "(1,1)suffix", true, nullptr, 1, 1, true},
        {std::string(200, 'k'), true, nullptr, 0, 0, false},
    };
    // "btn(7)_on" loses its brackets but has no pair of numbers, so its offset stays 0, 0. With
    // 128 characters before the bracket the key is refused, whereas with 127 it is accepted and
    // the suffix no longer fits. A plain key of 200 characters is accepted and shortened.
    for (const auto& c : cases) {
        SimpleString<128> name;
        float x = 0, y = 0;
        bool keyForm = false;
        EXPECT_EQ(atlas_info::parseKey(c.key.c_str(), name, x, y, keyForm), c.ok) << c.key;
        // The outputs of a refused key are not compared, so the remaining columns of such a row
        // have no effect.
        if (!c.ok) continue;
        if (c.name) {
            EXPECT_STREQ(name.c_str(), c.name) << c.key;
        }
        // 127 characters and the terminator fill the 128 of the SimpleString.
        EXPECT_LE(name.length(), 127u);
        EXPECT_EQ(x, c.x) << c.key;
        EXPECT_EQ(y, c.y) << c.key;
        EXPECT_EQ(keyForm, c.keyForm) << c.key;
    }
}

TEST(AtlasInfo, LayoutsSizesAndWrongFormats) {
    plist::init();
    const struct {
        const char* what;
        std::string document;
        bool ok;
        // The width rounded up to a power of two: a document that says 200 gives 256, and one that
        // says 256 keeps it. Refused documents give 0.
        uint32_t width;
        size_t frames;
    } cases[] = {
        {"w and h with meta", atlasPlist({xywh("a", 20, 0, 10, 4)}, "meta", 256, 256), true, 256, 1},
        {"width and height with texture",
         atlasPlist({{"a", {{"x", i(1)}, {"y", i(2)}, {"width", i(3)}, {"height", i(4)}}}}, "texture", 200,
                    100),
         true, 256, 1},
        {"meta width 0", atlasPlist({xywh("a", 0, 0, 1, 1)}, "meta", 0, 64), false, 0, 0},
        {"texture width 0",
         atlasPlist({{"a", {{"x", i(1)}, {"y", i(2)}, {"width", i(3)}, {"height", i(4)}}}}, "texture", 0,
                    100),
         false, 0, 0},
        {"no position", atlasPlist({{"a", {{"w", i(3)}}}}, "meta", 64, 64), false, 0, 0},
        {"no frames", "<plist version=\"1.0\"><dict/></plist>", false, 0, 0},
    };
    for (const auto& c : cases) {
        plist::Element* root = plist::load(c.document.data(), uint32_t(c.document.size()));
        ASSERT_NE(root, nullptr) << c.what;
        atlas_info::Info info;
        EXPECT_EQ(atlas_info::read(plist::Elem(root), info), c.ok) << c.what;
        // The tree is released before the results are looked at, so info has to stand without the
        // document it was read from.
        plist::Element::release(root);
        // A refusal must leave info empty too: the rows with width 0 do contain a frame, yet no
        // frame may be reported.
        EXPECT_EQ(info.width, c.width) << c.what;
        EXPECT_EQ(info.frames.size(), c.frames) << c.what;
    }
}

// The longest name is 127 characters, and a ".png" ending is dropped both when a name is stored
// and when it is looked up, so "icon.png" and "icon" are the same material.
TEST_F(MaterialFixture, NamesClashesAndGeneratedNames) {
    test::LogCapture log;
    Texture* a = texture("a");
    Texture* b = texture("b");
    const std::string name127(127, 'm'), name128(128, 'm');
    Material* long127 = Material::create(a, name127.c_str(), nullptr);
    ASSERT_NE(long127, nullptr);
    EXPECT_EQ(Material::create(a, name128.c_str(), nullptr), nullptr);
    EXPECT_TRUE(log.contains("Fail to create material! Name '" + name128 + "' is too long!"));
    Material* icon = Material::create(a, "icon.png", nullptr);
    EXPECT_EQ(Material::get("icon"), icon);
    EXPECT_EQ(Material::get("icon.png"), icon);
    // A clash returns the holder, still on texture a, without adding a reference. The caller must
    // not release it for this call, unlike the result of creating from a file whose name is taken.
    EXPECT_EQ(Material::create(b, "icon", nullptr), icon);
    EXPECT_EQ(icon->getRefCount(), 1);
    EXPECT_TRUE(
        log.contains("Material with name 'icon' already exists!\nCurrent texture for material is 'a'\n"));
    // A null name is replaced by a generated one that starts with "_mat_".
    Material* generated = Material::create(a, nullptr, nullptr);
    EXPECT_EQ(std::string(generated->getName()).rfind("_mat_", 0), 0u);
    EXPECT_EQ(Material::create(nullptr, "x", nullptr), nullptr);
    EXPECT_EQ(Material::get(nullptr), nullptr);
    EXPECT_EQ(Material::get(""), nullptr);

    icon->setTexCoordX1(0.25f);
    icon->setTexOffsetX(3);
    Material* copy = icon->clone("");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy->getName()).rfind("_mat_", 0), 0u);
    EXPECT_EQ(copy->getTexCoordX1(), 0.25f);
    EXPECT_EQ(copy->getTexOffsetX(), 3.0f);
    EXPECT_FALSE(copy->isFromAtlas());
    // The ending is dropped here as well, so this name is the one icon itself holds and the clone
    // is refused.
    EXPECT_EQ(icon->clone("icon.png"), nullptr);
    // The texture is 4 pixels wide and the copy runs from 0.25 to the right edge at 1, so its
    // width is 0.75 * 4 = 3.
    EXPECT_EQ(copy->getWidth(), 3u);
    // The right edge now lies left of the left one, (-5 - 0.25) * 4 = -21 pixels. The width is
    // unsigned and has to stop at 0 instead of wrapping to a huge number.
    copy->setTexCoordX2(-5.0f);
    EXPECT_EQ(copy->getWidth(), 0u);

    // One release each is enough, since the clash above added no reference. The texture count
    // below then shows that the materials gave back their hold on texture a.
    for (Material* m : {long127, icon, generated, copy})
        m->release();
    EXPECT_EQ(Material::getMaterialsCount(), 0);
    a->release();
    b->release();
    EXPECT_EQ(Texture::getTexturesCount(), 0);
}

TEST_F(MaterialFixture, FromFileCoversTheImageAndSharesATakenName) {
    putImage("img/pic.png", 100, 60);
    Material* pic = Material::create("pic", "img", file::stData);
    ASSERT_NE(pic, nullptr);
    // The 100 x 60 image is stored in a 128 x 64 texture, and the material covers only the image:
    // 100 / 128 = 0.78125 and 60 / 64 = 0.9375. Its width is back at 0.78125 * 128 = 100.
    EXPECT_FLOAT_EQ(pic->getTexCoordX2(), 100.0f / 128);
    EXPECT_FLOAT_EQ(pic->getTexCoordY2(), 60.0f / 64);
    EXPECT_EQ(pic->getWidth(), 100u);
    // The material is the only owner of the texture it loaded, so releasing the material frees the
    // texture as well.
    EXPECT_EQ(pic->getTexture()->getRefCount(), 1);
    // A name held by a material made another way is left alone; the caller shares it.
    Texture* t = texture("plain");
    Material* plain = Material::create(t, "other", nullptr);
    t->release();
    plain->setTexCoordX2(0.5f);
    // The image exists, so a missing file cannot be what keeps the material unchanged. Loading it
    // would cover the full 8 of 8 pixels and move the right edge from 0.5 to 1.
    putImage("img/other.png", 8, 8);
    test::LogCapture log;
    EXPECT_EQ(Material::create("other", "img", file::stData), plain);
    EXPECT_EQ(plain->getTexCoordX2(), 0.5f);
    // One reference from making it and one from the call that shared it, hence the two releases.
    EXPECT_EQ(plain->getRefCount(), 2);
    plain->release();
    plain->release();
    EXPECT_EQ(Material::create("missing", "img", file::stData), nullptr);
    EXPECT_TRUE(log.contains("Create material fail, because couldn't load texture with name 'missing'"));
    pic->release();
    EXPECT_EQ(Texture::getTexturesCount(), 0);
}

TEST_F(MaterialFixture, AtlasFramesLoadsAndUnloadsPairUp) {
    putImage("atlas/ui.png", 256, 128);
    dir.write("atlas/ui.plist", atlasPlist({xywh("btn(4,-2)_on", 20, 8, 10, 16), xywh("icon", 0, 0, 32, 32)},
                                           "meta", 256, 128));
    AtlasEvents events;
    ASSERT_TRUE(Material::loadAtlas("ui.png", "atlas", file::stData));
    Material* btn = Material::get("btn_on");
    ASSERT_NE(btn, nullptr);
    // The frame starts at x 20 and is 10 wide in an atlas 256 wide: 20 / 256 = 0.078125 and 30 /
    // 256 = 0.1171875.
    EXPECT_FLOAT_EQ(btn->getTexCoordX1(), 0.078125f);
    EXPECT_FLOAT_EQ(btn->getTexCoordX2(), 0.1171875f);
    EXPECT_FLOAT_EQ(btn->getTexCoordY1(), 8.0f / 128);
    EXPECT_EQ(btn->getTexOffsetX(), 4.0f);
    EXPECT_EQ(btn->getTexOffsetY(), -2.0f);
    EXPECT_TRUE(btn->isFromAtlas());
    // Loading again makes no second set of materials but adds a reference to those there. Each
    // load needs its own unload, and only the last one removes the materials and the texture.
    ASSERT_TRUE(Material::loadAtlas("ui.png", "atlas", file::stData));
    EXPECT_EQ(btn->getRefCount(), 2);
    EXPECT_TRUE(Material::unloadAtlas("ui.png"));
    EXPECT_EQ(Material::get("btn_on"), btn);
    EXPECT_TRUE(Material::unloadAtlas("ui.png"));
    EXPECT_EQ(Material::get("btn_on"), nullptr);
    EXPECT_EQ(Material::getMaterialsCount(), 0);
    EXPECT_EQ(Texture::getTexturesCount(), 0);
    test::LogCapture log;
    // An unload that finds nothing is only logged. It raises no atlas error event, as the empty
    // list at the end confirms.
    EXPECT_FALSE(Material::unloadAtlas("never"));
    EXPECT_TRUE(log.contains("Couldn't find atlas for unload with name never"));
    EXPECT_TRUE(events.received.empty());
}

TEST_F(MaterialFixture, UnloadsWithoutALoadLeftAreRefused) {
    putImage("atlas/ui.png", 64, 64);
    dir.write("atlas/ui.plist", atlasPlist({xywh("icon", 0, 0, 32, 32)}, "meta", 64, 64));
    ASSERT_TRUE(Material::loadAtlas("ui.png", "atlas", file::stData));
    Material* icon = Material::get("icon");
    ASSERT_NE(icon, nullptr);
    icon->retain(); // a sprite's: it keeps the texture too
    EXPECT_TRUE(Material::unloadAtlas("ui.png"));
    Texture* plain = texture("plain");
    Material* overPlain = Material::create(plain, "over plain", nullptr);
    test::LogCapture log;
    // The texture is still registered, held by icon, so finding it by name is not enough: the
    // loads left have to be counted. An unload let through here would take the reference that
    // belongs to the sprite.
    EXPECT_FALSE(Material::unloadAtlas("ui.png")) << "unloaded twice";
    EXPECT_TRUE(log.contains("Couldn't unload 'ui.png': no load of it as an atlas is left"));
    EXPECT_EQ(icon->getRefCount(), 1);
    EXPECT_EQ(icon->getTexture()->getRefCount(), 1);
    EXPECT_FALSE(Material::unloadAtlas("plain")) << "never loaded as an atlas";
    // One reference is the test's and one is overPlain's; the refused unload must take neither.
    EXPECT_EQ(plain->getRefCount(), 2);
    overPlain->release();
    plain->release();
    icon->release();
    EXPECT_EQ(Texture::getTexturesCount(), 0);
}

TEST_F(MaterialFixture, AtlasErrorsAreReportedByCode) {
    putImage("atlas/np.png", 200, 100);
    dir.write("atlas/np.plist", atlasPlist({xywh("f", 100, 50, 50, 25)}, "meta", 200, 100));
    putImage("atlas/zero.png", 8, 8);
    dir.write("atlas/zero.plist", atlasPlist({xywh("z", 0, 0, 4, 4)}, "meta", 0, 8));
    putImage("atlas/nolist.png", 8, 8);
    putImage("atlas/taken.png", 8, 8);
    // Neither frame can become a material: one name is held by a material on another texture and
    // the other is 130 characters long. The load still succeeds and needs its unload.
    dir.write("atlas/taken.plist",
              atlasPlist({xywh("held", 0, 0, 4, 4), xywh(std::string(130, 'p') + "(1,2)", 0, 0, 1, 1)},
                         "meta", 8, 8));
    Texture* other = texture("elsewhere");
    Material* held = Material::create(other, "held", nullptr);
    other->release();
    test::LogCapture log;
    AtlasEvents events;
    // A non-power-of-two atlas divides by the stored size: 256 x 128.
    ASSERT_TRUE(Material::loadAtlas("np.png", "atlas", file::stData));
    EXPECT_FLOAT_EQ(Material::get("f")->getTexCoordX1(), 100.0f / 256);
    // The lower edge is y plus h, 50 + 25 = 75 pixels, over the stored height of 128.
    EXPECT_FLOAT_EQ(Material::get("f")->getTexCoordY2(), 75.0f / 128);
    EXPECT_FALSE(Material::loadAtlas("zero.png", "atlas", file::stData));
    EXPECT_TRUE(log.contains("Plist info file for atlas 'zero.png' has wrong format!"));
    EXPECT_FALSE(Material::loadAtlas("nolist.png", "atlas", file::stData));
    EXPECT_FALSE(Material::loadAtlas("none.png", "atlas", file::stData));
    ASSERT_TRUE(Material::loadAtlas("taken.png", "atlas", file::stData));
    EXPECT_EQ(held->getTexture()->getName(), std::string("elsewhere"));
    EXPECT_FALSE(held->isFromAtlas());
    // Events come in the order of the loads, and for taken.png in the order of its frames. The
    // code is 3 for a list with a wrong format, 2 for a list that is not there, 0 for a missing
    // image, 5 for a name already held and 4 for a name that is too long, reported by its first
    // 127 characters.
    EXPECT_EQ(events.received, (std::vector<std::string>{"3:zero.png", "2:atlas/nolist.plist", "0:none.png",
                                                         "5:held", "4:" + std::string(127, 'p')}));
    // A load that fails at the list must not leave the texture of its image behind.
    EXPECT_EQ(Texture::get("zero.png"), nullptr);
    EXPECT_TRUE(Material::unloadAtlas("np.png"));
    EXPECT_TRUE(Material::unloadAtlas("taken.png"));
    held->release();
    EXPECT_EQ(Texture::getTexturesCount(), 0);
}

TEST_F(MaterialFixture, TwoXAtlasesHalveOffsetsAndReadTheirOwnList) {
    putImage("atlas/hd@2x.png", 256, 256);
    dir.write("atlas/hd@2x.plist", atlasPlist({xywh("btn(4,-2)_on", 0, 0, 8, 8)}, "meta", 256, 256));
    TextureLoader::setUse2xTextures(true);
    const bool loaded = Material::loadAtlas("hd.png", "atlas", file::stData);
    // The setting is global and a failed ASSERT_TRUE leaves the test at once, so it is put back
    // before the result is checked.
    TextureLoader::setUse2xTextures(false);
    ASSERT_TRUE(loaded);
    Material* btn = Material::get("btn_on");
    // The list is in pixels of the double-size image, so the offset 4, -2 is halved to 2, -1, and
    // the 256 pixel texture reports a width of 128.
    EXPECT_EQ(btn->getTexOffsetX(), 2.0f);
    EXPECT_EQ(btn->getTexOffsetY(), -1.0f);
    EXPECT_EQ(btn->getTexture()->getWidth(), 128u);
    // The atlas is unloaded by the name it was asked for, without the "@2x" of the file.
    EXPECT_TRUE(Material::unloadAtlas("hd.png"));
}

TEST_F(MaterialFixture, TextMaterialsCoverTheText) {
    EXPECT_EQ(Material::createWithText(nullptr, false, 0, "Bender", 12, 0, 0, 0, false, true, false),
              nullptr);
    EXPECT_EQ(Material::createWithText("", false, 0, "Bender", 12, 0, 0, 0, false, true, false), nullptr);
    // A wide text that holds only its terminator counts as no text.
    const char16_t empty[] = {0};
    EXPECT_EQ(Material::createWithText(empty, true, 0, "Bender", 12, 0, 0, 0, false, true, false), nullptr);
    test::ScopedStubRasteriser stub;
    Material* text =
        Material::createWithText("hello", false, 20, "Bender", 12, 0xFF0000FFu, 0, 5, true, true, false);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->getName()).rfind("_mat_", 0), 0u);
    // The text takes 20 x 5 pixels of a 32 x 8 texture, so both edges come to 0.625.
    EXPECT_FLOAT_EQ(text->getTexCoordX2(), 20.0f / 32);
    EXPECT_FLOAT_EQ(text->getTexCoordY2(), 5.0f / 8);
    EXPECT_EQ(text->getTexture()->getRefCount(), 1);
    text->release();
    EXPECT_EQ(Texture::getTexturesCount(), 0);
}

// Texts up to the renderer's cap of code points are rendered; one code point more is refused
// with a log line, counted as code points whether narrow (UTF-8) or wide.
TEST_F(MaterialFixture, TextsLongerThanTheCapAreRefused) {
    constexpr size_t kCap = kiv_freetype::kMaxTextCodePoints;
    test::ScopedStubRasteriser stub;
    std::string twoBytes;
    // These two bytes are one code point in UTF-8, so the text has kCap code points in twice as
    // many bytes. A limit that counted bytes would refuse the row at the cap.
    for (size_t i = 0; i < kCap; ++i)
        twoBytes += "\xc3\xa9";
    const struct Case {
        const char* name;
        std::string narrow;
        std::u16string wide;
        bool made;
    } cases[] = {
        {"narrow at the cap", std::string(kCap, 'a'), {}, true},
        {"narrow one above", std::string(kCap + 1, 'a'), {}, false},
        {"two-byte code points at the cap", twoBytes, {}, true},
        {"two-byte code points one above", twoBytes + "\xc3\xa9", {}, false},
        {"wide at the cap", {}, std::u16string(kCap, u'a'), true},
        {"wide one above", {}, std::u16string(kCap + 1, u'a'), false},
    };
    for (const Case& c : cases) {
        // A fresh capture for each row, so that the line logged for one refused text is not found
        // again in the next row.
        test::LogCapture log;
        const bool wide = !c.wide.empty();
        // Each row fills either narrow or wide. createWithText takes an untyped pointer and relies
        // on the flag to read it; the cast gives both arms of the conditional a common type.
        const void* text = wide ? static_cast<const void*>(c.wide.c_str()) : c.narrow.c_str();
        Material* material =
            Material::createWithText(text, wide, 20, "Bender", 12, 0, 0, 5, false, true, false);
        EXPECT_EQ(material != nullptr, c.made) << c.name;
        // This text spells the cap out as a number while kCap follows the constant, so the two
        // have to change together.
        EXPECT_EQ(
            log.contains("Material::createWithText: a text of more than 208896 code points is not shown"),
            !c.made)
            << c.name;
        if (material) material->release();
    }
    EXPECT_EQ(Texture::getTexturesCount(), 0);
}

TEST_F(MaterialFixture, ShutdownRemovesForgottenMaterials) {
    test::LogCapture log;
    Texture* t = texture("t");
    // The result is dropped on purpose: the material keeps its only reference, and through it the
    // texture, until the shutdown.
    Material::create(t, "forgotten", nullptr);
    t->release();
    // TearDown calls Render::shutdown again, so a second shutdown has to be harmless.
    Render::shutdown();
    EXPECT_TRUE(log.contains("Not all materials released while shutdown: 1"));
    EXPECT_TRUE(log.contains("forgotten: 'forgotten'"));
}

} // namespace material_test
