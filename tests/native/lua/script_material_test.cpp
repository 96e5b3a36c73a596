/*
 * Checks that scripts can make, look up, tune and release materials, and that the reference counts
 * stay right on success and on refusal. Scripts run through the fixture's run and eval, and the
 * results are compared with native counts, the recorded device calls, and captured logs and
 * asserts. Several tests end by requiring that no material or texture is left, so whatever a test
 * makes must be given back first. The last test takes native and script routes alike through one
 * table, first with room and then with a cap reached.
 */
#include "native/core/app_state.h"
#include "native/core/event.h"
#include "native/core/ledger.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/text/details/module.h"
#include "native/graphics/text/kiv_freetype.h"
#include "native/resources/resource_loader.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/sprite_tools.h"
#include "tests/native/graphics/image_files.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/text_rasteriser_stub.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace script_material_test {

using dx9::recorder::calls;

// The renderer on the recording device, the resource loader and a script state with Vec2.
class ScriptMaterial : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        event::init();
        app::setRunState(1, true);
        ASSERT_TRUE(Render::init(raDirectX9));
        resource_loader::init();
        createState();
        // Vec2 is a plain Lua table with x and y here, which is enough for the size argument of
        // Material_createWithSizeAndColor.
        ASSERT_TRUE(run("function Vec2(x, y) return {x = x, y = y} end"));
    }
    // Takes things down in the reverse order of SetUp, so the loader goes while the renderer still
    // exists. The recorder is reset so that no device call leaks into the next test's list.
    void TearDown() override {
        resource_loader::shutdown();
        Render::shutdown();
        app::setRunState(0, false);
        event::shutdown();
        dx9::recorder::reset();
        LuaFixture::TearDown();
    }
};

TEST_F(ScriptMaterial, CreateFunctionsCountTheScriptsReferences) {
    test::LogCapture log;
    EXPECT_EQ(eval("tostring(Material_createWithColor('red', 0xFFFF0000))"), "true");
    // A second create under a taken name gives the existing material one more reference, whatever
    // colour is asked for. Two creates therefore leave a count of 2 and need two releases.
    EXPECT_EQ(eval("tostring(Material_createWithColor('red', 0xFF00FF00))"), "true");
    Material* red = Material::get("red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->getRefCount(), 2);
    EXPECT_EQ(red->getWidth(), 16u);
    // A material made natively holds no script reference: the scripts cannot release it.
    Texture* texture = Texture::create(Texture::tfRGBA8888, 2, 2, 0u, "native");
    Material* native = Material::create(texture, "nat", nullptr);
    // Drops the test's own reference; the material keeps the texture alive from here on.
    texture->release();
    ASSERT_TRUE(run("Material_release('nat')")) << mLastError;
    EXPECT_EQ(native->getRefCount(), 1);
    EXPECT_TRUE(log.contains("Material_release: scripts hold no reference on material 'nat'"));
    // Two releases match the two creates, so the second one destroys the material.
    ASSERT_TRUE(run("Material_release('red') Material_release('red')")) << mLastError;
    EXPECT_EQ(Material::get("red"), nullptr);
    // Releasing a name that is already gone, or never existed, must not stop the script.
    ASSERT_TRUE(run("Material_release('red') Material_release('unknown')")) << mLastError;
    native->release();
}

TEST_F(ScriptMaterial, TextMaterialsAndClonesAreGivenBack) {
    test::ScopedStubRasteriser stub;
    Texture* texture = Texture::create(Texture::tfRGBA8888, 8, 8, 0u, "plain");
    Material* plain = Material::create(texture, "plain", nullptr);
    // The baseline is taken with only the native material alive, so a text material or a clone
    // left behind would show up as a higher count.
    const int materials = Material::getMaterialsCount();
    // The text material and the clone are each released and must then be gone. The last two steps
    // reach for something the script does not own: the release of 'plain' has no effect, and
    // unloadAtlas returns false because 'plain' was not loaded as an atlas.
    ASSERT_TRUE(run(R"(
        local name = Material_createMaterialWithText('hello', 0, 'Bender', 12, 0xFFFFFFFF, false)
        assert(name ~= '' and Material:get(name) ~= nil)
        Material_release(name)
        assert(Material:get(name) == nil)
        local copy = Material:get('plain'):clone('copy')
        assert(copy ~= nil)
        Material_release('copy')
        assert(Material:get('copy') == nil)
        Material_release('plain')
        assert(Material:unloadAtlas('plain') == false)
    )")) << mLastError;
    EXPECT_EQ(Material::getMaterialsCount(), materials);
    EXPECT_EQ(plain->getRefCount(), 1);
    // One reference is the test's and the other is held by plain. A clone that kept the texture
    // would make it 3.
    EXPECT_EQ(texture->getRefCount(), 2);
    plain->release();
    texture->release();
    EXPECT_EQ(Texture::getTexturesCount(), 0);
}

TEST_F(ScriptMaterial, SizesAndFailuresAreReportedWithoutStopping) {
    test::AssertCapture asserts;
    EXPECT_EQ(eval("tostring(Material_createWithSizeAndColor('small', Vec2(10.7, 3.2), 0xFFFFFFFF))"),
              "true");
    // Each side grows to the next power of two: 10.7 becomes 16 and 3.2 becomes 4.
    EXPECT_EQ(calls("CreateTexture"), (std::vector<std::string>{"CreateTexture(16, 4, 0, 0, 21, 1)"}));
    // Neither a negative width nor a height of 1e12 can be a texture size. The call answers false
    // and raises an assert on "tex" that is not fatal.
    EXPECT_EQ(eval("tostring(Material_createWithSizeAndColor('none', Vec2(-4, 1e12), 0xFFFFFFFF))"), "false");
    EXPECT_TRUE(asserts.has("tex"));
    // No font is loaded and no stub stands in, so no text can be rendered. The failure reaches the
    // script as an empty name, not as nil.
    EXPECT_EQ(eval("Material_createMaterialWithText('hello', 0, 'Bender', 12, 0xFFFFFFFF, false)"), "");
    EXPECT_TRUE(asserts.has("mat"));
    for (const auto& a : asserts.raised())
        EXPECT_FALSE(a.fatal) << a.expression;
    EXPECT_EQ(eval("tostring(Material_create('missing', 'ui'))"), "false");
    // A path that climbs out of the folder fails just as a missing file does.
    EXPECT_EQ(eval("tostring(Material_create('../../etc/passwd', 'ui'))"), "false");
    ASSERT_TRUE(run("Material_release('small')")) << mLastError;
}

// With the real rasteriser: a loaded font gives a material of the text's size; an unknown font is
// refused with a report the script survives, and an empty name.
TEST_F(ScriptMaterial, TextMaterialsNeedALoadedFont) {
    kiv_freetype::Module fonts;
    // The test works on a font module of its own, so the font loaded below does not stay behind
    // for other tests. The previous module is kept to be put back at the end.
    kiv_freetype::Module* previous = kiv_freetype::_swapModule(&fonts);
    ASSERT_TRUE(kiv_freetype::init());
    ASSERT_TRUE(kiv_freetype::loadFont("Bender",
                                       "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf", -1));
    const std::string name =
        eval("Material_createMaterialWithText('hello', 0, 'Bender', 20, 0xFFFFFFFF, false)");
    ASSERT_NE(name, "");
    const Material* material = Material::get(name.c_str());
    ASSERT_NE(material, nullptr);
    // The bounds are loose because the exact size depends on how the font is rasterised; they only
    // show that the material was sized from the text.
    EXPECT_GT(material->getWidth(), 30u);
    EXPECT_LT(material->getWidth(), 100u);
    EXPECT_GT(material->getHeight(), 10u);
    ASSERT_TRUE(run("Material_release('" + name + "')")) << mLastError;
    {
        // The captures live in this inner scope, so they hold only what the failing cases report.
        test::AssertCapture asserts;
        test::LogCapture log;
        // The second name differs from the loaded font in case alone, which shows that font names
        // are case-sensitive. The third text is markup with nothing between the tags, so there is
        // nothing to draw even though the font is known.
        const struct {
            const char* call;
            const char* log;
        } cases[] = {
            {"Material_createMaterialWithText('hello', 0, 'NoSuchFont', 20, 0xFFFFFFFF, false)",
             "Couldn't find font 'NoSuchFont', must be loaded at first!"},
            {"Material_createMaterialWithText('hello', 0, 'bender', 20, 0xFFFFFFFF, true)",
             "Couldn't find font 'bender', must be loaded at first!"},
            {"Material_createMaterialWithText('<clr:#FF0000></clr>', 0, 'Bender', 20, 0xFFFFFFFF, false)",
             "textRenderer: nothing to render"},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(eval(c.call), "") << c.call;
            EXPECT_TRUE(log.contains(c.log)) << c.call << "\n" << log.text();
        }
        // One assert for each of the three cases, on top of its log line.
        EXPECT_EQ(asserts.count(), 3u);
        for (const auto& a : asserts.raised()) {
            EXPECT_FALSE(a.fatal) << a.expression;
            EXPECT_EQ(a.expression, "mat");
        }
    }
    // Shutdown has to come before the swap: it acts on the module in place, which must still be
    // the local one. The swap must then happen before fonts goes out of scope, or the current
    // module would dangle.
    kiv_freetype::shutdown();
    kiv_freetype::_swapModule(previous);
}

TEST_F(ScriptMaterial, MethodsReadAndTuneMaterials) {
    Texture* texture = Texture::create(Texture::tfRGBA8888, 64, 32, 0u, "tex");
    Material* icon = Material::create(texture, "icon.png", nullptr);
    texture->release();
    // The lookup finds "icon.png" by its name without the extension.
    ASSERT_TRUE(run("m = Material:get('icon')")) << mLastError;
    EXPECT_EQ(eval("m:getName()"), "icon.png");
    EXPECT_EQ(eval("m:getWidth() .. 'x' .. m:getHeight()"), "64x32");
    ASSERT_TRUE(run("m:setTexOffsetX(40000) m:setTexCoordX2(0.5)")) << mLastError;
    // The offset is kept in 16 signed bits, so 40000 wraps round: 40000 - 65536 = -25536.
    EXPECT_EQ(icon->getTexOffsetX(), -25536.0f);
    // With the right texture coordinate at 0.5 the material covers half of the 64 texels, and the
    // width follows.
    EXPECT_EQ(eval("m:getWidth()"), "32");
    ASSERT_TRUE(run("c = m:clone('') own = m:clone('icon.png')")) << mLastError;
    // An empty name makes clone generate one that starts with "_mat_". Cloning to the taken name
    // "icon.png" gives nil, so the two joined read "_mat_nil".
    EXPECT_EQ(eval("string.sub(c:getName(), 1, 5) .. tostring(own)"), "_mat_nil");
    // The clone carries over the tuned offset, wrapped value included.
    EXPECT_EQ(eval("tostring(c:getTexOffsetX())"), "-25536");
    // The test released its own reference above; the texture is still found because the materials
    // hold it.
    EXPECT_EQ(eval("Texture:get('tex') ~= nil and 'found' or 'none'"), "found");
    EXPECT_EQ(eval("tostring(Texture:get(''))"), "nil");
    EXPECT_EQ(eval("tostring(Material:loadAtlas('nothing.png', 'ui'))"), "false");
    EXPECT_EQ(eval("tostring(Material:unloadAtlas('nothing.png'))"), "false");
    // The clone's name was generated, so the script is asked for it before the native lookup.
    Material* copy = Material::get(eval("c:getName()").c_str());
    ASSERT_NE(copy, nullptr);
    copy->release();
    // The script's value of a destroyed material resolves to nothing.
    icon->release();
    // The pcall keeps an error from getName inside the chunk. Only the script's survival is
    // checked, not the value of ok.
    ASSERT_TRUE(run("ok = pcall(function() return m:getName() end)")) << mLastError;
}

namespace {

int gRendered = 0; // texts handed to the rasteriser

// Counts the call before passing it to the stub, so a render that fails is counted too.
bool countRendered(const kiv_freetype::TextRenderParams& params, uint32_t* buffer, uint32_t capacity,
                   kiv_freetype::TextRenderResult* result) {
    ++gRendered;
    return test::stubRenderText(params, buffer, capacity, result);
}

// The files opened in one folder while it lives, as the system saw them.
class OpenWatch {
public:
    // IN_NONBLOCK makes a read with nothing pending return at once, which is how opened() knows it
    // is done. Opens that happened before the watch was added are not seen.
    explicit OpenWatch(const std::string& folder) : mFd(inotify_init1(IN_NONBLOCK)) {
        if (mFd >= 0) mWatch = inotify_add_watch(mFd, folder.c_str(), IN_OPEN);
    }
    ~OpenWatch() {
        // Closing the descriptor removes its watch as well.
        if (mFd >= 0) close(mFd);
    }
    bool watching() const { return mFd >= 0 && mWatch >= 0; }
    // Drains the queue, so a second call counts only the opens since the first.
    int opened() {
        int count = 0;
        // The events are read in place through a cast pointer, hence the alignment of the buffer.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(mFd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                count += (event->mask & IN_OPEN) ? 1 : 0;
                // One read can return several events, each a header followed by len bytes of
                // padded name. For "pic.png" that is a 16-byte header and 16 bytes of name, so the
                // next event starts 32 bytes on.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return count;
    }

private:
    int mFd;
    int mWatch = -1;
};

// Counts line ends, so a last line without one is not included.
size_t countLines(const std::string& text) {
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

// A script's material whose load the textures' share refuses is not made later: the loader keeps no
// wish to load it once there is room, which would leave a material no script holds a reference to.
TEST_F(ScriptMaterial, AMaterialRefusedByTheTexturesShareIsNotLoadedOnceThereIsRoom) {
    std::filesystem::create_directories(mDirs.file("data/ui"));
    const test::Bytes png = test::makeRgbaPng(8, 8, test::Bytes(8 * 8 * 4, 0x80));
    mDirs.write("data/ui/pic.png", std::string(png.begin(), png.end()));
    // Leaves 100 bytes of room, while the picture's pixels alone take 8 * 8 * 4 = 256, so the load
    // has to be refused.
    ledger::_setShare(ledger::Kept::textures, ledger::charged(ledger::Kept::textures) + 100);
    test::LogCapture log;
    EXPECT_EQ(eval("tostring(Material_create('pic.png', 'ui'))"), "false");
    EXPECT_EQ(log.countOf("\n"), 1u) << "the ledger's line alone\n" << log.text();
    EXPECT_TRUE(log.contains("would pass what the program keeps (textures")) << log.text();
    // A share of 0 lifts the limit set above: the same create succeeds further down.
    ledger::_setShare(ledger::Kept::textures, 0);
    // Carries out whatever the loader still has queued. A wish kept from the refused call would
    // turn into a material here.
    resource_loader::processResourcesBlocking();
    EXPECT_EQ(Material::get("pic.png"), nullptr);
    EXPECT_EQ(Material::getMaterialsCount(), 0);
    EXPECT_EQ(Texture::getTexturesCount(), 0);
    // The same call with room succeeds, which proves that the share caused the refusal and not the
    // file.
    EXPECT_EQ(eval("tostring(Material_create('pic.png', 'ui'))"), "true") << "made with room";
    ASSERT_TRUE(run("Material_release('pic.png')")) << mLastError;
    EXPECT_EQ(Material::getMaterialsCount(), 0);
}

// Every route that makes a material, at the materials' cap and at the textures' cap: a refusal
// reads no file, renders no text, fills no texture and makes none, and the 1,000 refusals of a
// route write the cap's one line, no report of the route's own.
TEST_F(ScriptMaterial, EveryMaterialRouteAsksForRoomBeforeItMakesAnything) {
    Texture::_setTextRasteriser(&countRendered);
    const std::string folder = mDirs.file("data/ui");
    std::filesystem::create_directories(folder);
    const test::Bytes png = test::makeRgbaPng(8, 8, test::Bytes(8 * 8 * 4, 0x80));
    mDirs.write("data/ui/pic.png", std::string(png.begin(), png.end()));
    mDirs.write("data/ui/sheet.png", std::string(png.begin(), png.end()));
    mDirs.write(
        "data/ui/sheet.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>frames</key><dict>"
        "<key>cell</key><dict><key>x</key><integer>0</integer><key>y</key><integer>0</integer>"
        "<key>w</key><integer>4</integer><key>h</key><integer>4</integer></dict></dict>"
        "<key>meta</key><dict><key>width</key><integer>8</integer><key>height</key>"
        "<integer>8</integer></dict></dict></plist>\n");
    // A text material gets a generated name, so made() stores it in the global last, where the
    // undo of that route finds it.
    ASSERT_TRUE(run("function made(name) last = name return name ~= '' end")) << mLastError;
    const auto script = [this](const std::string& call) { return eval("tostring(" + call + ")") == "true"; };
    // Builds the undo of a script route. The inner lambda copies only the pointer, which is enough
    // for the string literals passed below.
    const auto release = [this](const char* name) {
        return [this, name] { run(std::string("Material_release('") + name + "')"); };
    };
    // One way to make a material, with the step that reverses it. The native routes for a file, a
    // text and a sprite release inside make and have an empty undo; the atlas and the script
    // routes leave their result alive until undo.
    const struct Route {
        const char* name;
        std::function<bool()> make; // true when it made something
        std::function<void()> undo; // gives back what one make made
    } routes[] = {
        {"a material from a file",
         [] {
             Material* made = Material::create("pic.png", "ui", file::stData);
             if (made) made->release();
             return made != nullptr;
         },
         [] {}},
        {"a text material",
         [] {
             Material* made =
                 Material::createWithText("hello", false, 0, "Bender", 12, 0, 0, 0, false, true, false);
             if (made) made->release();
             return made != nullptr;
         },
         [] {}},
        {"an atlas", [] { return Material::loadAtlas("sheet.png", "ui", file::stData); },
         [] { Material::unloadAtlas("sheet.png"); }},
        {"a text sprite",
         [] {
             Sprite* made =
                 tools::createText("hello", 0, 1, math::Vec2{0.0f, 0.0f}, 0, "Bender", 12, 0, 0, 0, false);
             if (made) Sprite::remove(made);
             return made != nullptr;
         },
         [] {}},
        {"Material_create", [=] { return script("Material_create('pic.png', 'ui')"); }, release("pic.png")},
        {"Material_createWithSizeAndColor",
         [=] { return script("Material_createWithSizeAndColor('sized', Vec2(1024, 1024), 0xFFFFFFFF)"); },
         release("sized")},
        {"Material_createWithColor", [=] { return script("Material_createWithColor('red', 0xFFFF0000)"); },
         release("red")},
        {"Material_createMaterialWithText",
         [=] {
             return script(
                 "made(Material_createMaterialWithText('hello', 0, 'Bender', 12, 0xFFFFFFFF, false))");
         },
         [this] { run("Material_release(last)"); }},
        {"Material:loadAtlas", [=] { return script("Material:loadAtlas('sheet.png', 'ui')"); },
         [this] { run("Material:unloadAtlas('sheet.png')"); }},
    };
    // With room each route makes what it makes, and gives it back.
    for (const Route& route : routes) {
        // Shows first that each route works, since a broken route would pass the refusal checks
        // below for the wrong reason. The zero counts also prove that undo leaves nothing behind
        // to take up room under the cap.
        ASSERT_TRUE(route.make()) << route.name;
        route.undo();
        EXPECT_EQ(Material::getMaterialsCount(), 0) << route.name;
        EXPECT_EQ(Texture::getTexturesCount(), 0) << route.name;
    }
    enum Cap { kMaterials, kTextures };
    const struct Case {
        const char* name;
        Cap cap;
        const char* line;
    } caps[] = {
        {"the materials' cap", kMaterials, "Max number of materials reached!"},
        {"the textures' cap", kTextures, "Max number of  textures reached!"},
    };
    for (const Case& cap : caps) {
        // Filled to the cap: materials over one texture, or textures of one texel.
        std::vector<RefCount*> fillers;
        // Adds one filler, named after the current size of the vector: f00000, then f00001 and so
        // on. For the materials' cap all fillers share the texture "filler", so the texture count
        // stays at 1 and only the materials run out.
        const auto fill = [&] {
            char name[16];
            std::snprintf(name, sizeof name, "f%05d", int(fillers.size()));
            if (cap.cap == kTextures) {
                fillers.push_back(Texture::create(Texture::tfRGBA8888, 1, 1, 0u, name));
                return;
            }
            Texture* texture = Texture::get("filler");
            if (!texture) texture = Texture::create(Texture::tfRGBA8888, 1, 1, 0u, "filler");
            fillers.push_back(Material::create(texture, name, nullptr));
            // Later fillers find the texture by name, so the reference from its creation is given
            // back once, after the first material has taken its own.
            if (fillers.size() == 1) texture->release(); // the first material holds it
        };
        {
            // Keeps the output of the filling out of the way; each route gets a fresh capture
            // below.
            test::LogCapture quiet;
            while (cap.cap == kTextures ? Texture::getTexturesCount() < int(kMaxTextures)
                                        : Material::getMaterialsCount() < int(kMaxMaterials))
                fill();
        }
        for (const Route& route : routes) {
            SCOPED_TRACE(std::string(cap.name) + ", " + route.name);
            // The cap reached anew, so that its line is due once more.
            fillers.back()->release();
            // The pop must come before fill(), which takes the name from the size. With 100
            // fillers the last is f00099; after the pop the size is 99, so the new one gets that
            // same free name.
            fillers.pop_back();
            fill();
            // The baselines are read after the refill, so the filler just made is not mistaken for
            // something the route made.
            const int materials = Material::getMaterialsCount(), textures = Texture::getTexturesCount();
            gRendered = 0;
            // The recorder's list keeps growing through the test, so the refusals are checked
            // against the length it has now.
            const int uploads = int(dx9::recorder::calls("CreateTexture").size());
            // Created after the test files were written and the routes were tried with room, so an
            // open it reports comes from the refused calls.
            OpenWatch watch(folder);
            // Without a working watch the count of opened files would be 0 whatever happened, and
            // the check below would prove nothing.
            ASSERT_TRUE(watch.watching());
            test::AssertCapture asserts;
            test::LogCapture log;
            int made = 0;
            for (int i = 0; i < 1000; ++i)
                made += route.make() ? 1 : 0;
            EXPECT_EQ(made, 0);
            EXPECT_EQ(Material::getMaterialsCount(), materials);
            EXPECT_EQ(Texture::getTexturesCount(), textures);
            EXPECT_EQ(int(dx9::recorder::calls("CreateTexture").size()), uploads) << "no texture filled";
            EXPECT_EQ(gRendered, 0) << "no text rendered";
            EXPECT_EQ(watch.opened(), 0) << "no file read";
            EXPECT_EQ(asserts.expressions(), std::vector<std::string>());
            EXPECT_EQ(log.countOf(cap.line), 1u) << log.text().substr(0, 2000);
            // Together with the check above this means that the cap's line is the whole log: 1000
            // refusals, one line.
            EXPECT_EQ(countLines(log.text()), 1u) << log.text().substr(0, 2000);
        }
        // Released from the newest back. The shared texture goes with the last material that holds
        // it, so both counts return to zero before the next cap is filled.
        for (auto it = fillers.rbegin(); it != fillers.rend(); ++it)
            (*it)->release();
    }
    EXPECT_EQ(Material::getMaterialsCount(), 0);
    EXPECT_EQ(Texture::getTexturesCount(), 0);
    // Takes the counting rasteriser out again, since it was installed through a static function
    // and would outlast this test.
    Texture::_setTextRasteriser(nullptr);
}

} // namespace script_material_test
