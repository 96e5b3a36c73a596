#include "native/core/event.h"
#include "native/core/vary.h"
#include "native/game/gamesprite/gamespritetemplate.h"
#include "native/game/shaker/shaker.h"
#include "native/graphics/2d/animsprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/render/texture.h"
#include "native/lua/script_gamesprite.h"
#include "native/lua/script_material.h"
#include "native/lua/script_sprite.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/work_time.h"

#include <memory>

namespace script_sprite_test {

// A listener the tests register for the Material class, so that a material value may listen.
struct CountingListener : GameSprite::Listener {
    void onGameSpriteFinish(GameSprite*) override { ++finished; }
    int finished = 0;
};
CountingListener gListener;

// The renderer on the recording device, a game-effects queue and a script state with Vec2 and
// two 16 x 16 materials, "red" and "blue"; fatal assertions fail the test.
class ScriptSprites : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        event::init();
        ASSERT_TRUE(Render::init(raDirectX9));
        vary::init();
        vary::QueueInfo info = {64, 0.0f, 1.0f, "effects"};
        ASSERT_TRUE(vary::createQueue(12, info));
        GameSprite::init(12);
        createState();
        ASSERT_TRUE(run("function Vec2(x, y) return {x = x, y = y} end"));
        for (const char* name : {"red", "blue"}) {
            Texture* t = Texture::create(Texture::tfRGBA8888, 16, 16, 0xFF0000FFu, name);
            materials.push_back(Material::create(t, name, nullptr));
            t->release();
        }
    }
    void TearDown() override {
        lua_gc(luaKiv::getLuaState(), LUA_GCCOLLECT, 0);
        // Game sprites left in the queue end their sprites first.
        GameSprite::shutdown();
        vary::shutdown();
        for (Sprite* s = Sprite::getRoot(); s; s = Sprite::getRoot())
            s->destroy();
        AnimSprite::removeAllFramesStorages();
        for (Material* m : materials)
            m->release();
        luaKiv::_clearGameSpriteListenerClasses();
        Render::shutdown();
        event::shutdown();
        dx9::recorder::reset();
        LuaFixture::TearDown();
    }
    // Runs the chunk and fails the test with its error.
    void script(const std::string& code) { ASSERT_TRUE(run(code)) << mLastError; }

    std::vector<Material*> materials;
};

TEST_F(ScriptSprites, SpritesAreDrivenFromScripts) {
    script(R"(
        local s = Sprite:create(Material:get('red'), 3)
        assert(s:getLayer() == 3)
        local size = s:getSize()
        assert(size.x == 16 and size.y == 16)
        s:setPosition(Vec2(10, 20))
        local c = s:getCenter()
        assert(c.x == 18 and c.y == 28)
        s:setPosFromCenter(Vec2(0, 0))
        assert(s:getPosition().x == -8)
        s:setScale1(2) assert(s:getScale1() == 2)
        s:setScaleY(3)
        s:setColorARGB(0x80FF0000)
        assert(s:getColorARGB() == 0x80FF0000)
        s:setColorRGBA(1, 0, 0, -1)
        assert(math.abs(s:getAlpha() - 128 / 255) < 1e-6)
        s:setLayer(70000)
        assert(s:getLayer() == 4464)
        s:setFlag(256, true)
        s:setVisible(false) assert(not s:isVisible())
        s:setMaterial('blue', false)
        assert(s:getMaterial():getName() == 'blue')
        s:setMaterial('no such material', true)
        assert(s:getMaterial():getName() == 'blue')
        assert(Sprite:_root() ~= nil and Sprite:_root():_next() == nil)
        assert(Sprite:create(nil, 0) == nil)
        s:setSBatchingEnabled(true)
        Sprite:remove(nil)
        s:destroy()
        assert(Sprite:_root() == nil)
        s:setAlpha(0.5) -- a gone sprite: refused, not reached
    )");
    EXPECT_EQ(Sprite::getRoot(), nullptr);
}

TEST_F(ScriptSprites, AnimatedSpritesStepThroughStorages) {
    Material* frames[] = {materials[0], materials[1], materials[0]};
    ASSERT_EQ(AnimSprite::addFramesStorage(frames, 3), 0);
    test::LogCapture log;
    script(R"(
        assert(AnimSprite:create(-1, 0) == nil)
        assert(AnimSprite:create(7, 0) == nil)
        local a = AnimSprite:create(0, 1)
        assert(a:getNumFrames() == 3 and a:getFrameRate() == 32)
        a:setFrameRate(10)
        assert(a:update(0.15) and a:getCurFrame() == 1)
        a:setFlag(16, true)
        assert(a:update(1) and a:isFinished() and a:getCurFrame() == 2)
        a:setFrame(1) assert(a:getCurFrame() == 1)
        a:setFrame(5) assert(a:getCurFrame() == 1)
        assert(AnimSprite:getStorageFrame(0, 1):getName() == 'blue')
        assert(AnimSprite:getStorageFrame(2048, 0) == nil and AnimSprite:getStorageFrame(0, -1) == nil)
        a:setFrameRate(0) assert(a:update(5) and a:getCurFrame() == 1)
        local asSprite = Sprite:_root()
        assert(asSprite:getPosition() ~= nil)
        assert(not pcall(function() return asSprite:getNumFrames() end))
        Sprite_adjustColor(a, 0, 0, 0) -- an AnimSprite is a Sprite argument
        AnimSprite:removeFramesStorage(-1)
        AnimSprite:remove(a)
    )");
    EXPECT_EQ(Sprite::getRoot(), nullptr);
    EXPECT_FALSE(log.contains("function must return a userdata")) << log.text();
}

TEST_F(ScriptSprites, GameSpritesAndTemplates) {
    test::LogCapture log;
    script(R"(
        local g = GameSprite_createFromSprite(Sprite:create(Material:get('red'), 0))
        assert(g ~= nil and g:getSprite() ~= nil)
        g:setPosition(Vec2(100, 100))
        assert(g:getSprite():getCenter().x == 100)
        g:pause() assert(g:isPaused()) g:play()
        assert(g:addAffector(nil) == false)
        GameSprite_remove(g)
        GameSprite_remove(g)
        assert(g:getSprite() == nil)
        assert(GameSprite_createFromSprite(nil) == nil)

        local t = GameSpriteTemplate_create('boom', 5)
        assert(t:getName() == 'boom' and GameSpriteTemplate:get('boom') ~= nil)
        assert(GameSpriteTemplate_create('boom', 5) == nil)
        assert(GameSpriteTemplate_create(string.rep('x', 32), 5) == nil)
        assert(t:addMaterial(Material:get('red')))
        assert(not t:addAnimFrame(0))
        assert(not t:addAffector(nil))
        t:setSpriteFlags(64)
        local o = t:obtain()
        assert(o:getSprite():getLayer() == 5)
        GameSpriteTemplate_remove(t)
        assert(GameSpriteTemplate:get('boom') == nil)
        GameSpriteTemplate_create('a', 0) GameSpriteTemplate_create('b', 0)
        GameSpriteTemplate_removeAll()
        assert(GameSpriteTemplate:get('a') == nil)
        GameSpriteTemplate_remove(nil)
    )");
    EXPECT_TRUE(
        log.contains("Couldn't create Game Sprite Template with name 'boom' because it's already exists!"));
    EXPECT_TRUE(log.contains("Couldn't create Game Sprite Template! Invalid name!"));
    EXPECT_TRUE(log.contains("GameSprite_remove: no game sprite"));
    EXPECT_EQ(GameSpriteTemplate::getCount(), 0);
    vary::update(0.1f); // the obtained game sprite ends: no effects
    EXPECT_EQ(vary::getNumObjects(12), 0);
}

// An effect that runs until it is destroyed.
struct SteadyAffector : GameSprite::Affector {
    bool update(GameSprite*, float) override { return true; }
    Affector* clone() const override { return new SteadyAffector(*this); }
};

TEST_F(ScriptSprites, AffectorsBecomeScriptValuesWhenHandedToAScriptAndReadAsDestroyedAfter) {
    const int attachedBefore = luaKiv::getAttachedObjectCount();
    auto* native = new SteadyAffector();
    auto* handed = new SteadyAffector();
    GameSprite::Affector* copy = handed->clone();
    EXPECT_EQ(luaKiv::getAttachedObjectCount(), attachedBefore) << "effects native code alone sees";
    EXPECT_FALSE(native->isAttachedToScripts());
    native->destroy();
    copy->destroy();

    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, static_cast<GameSprite::Affector*>(handed));
    lua_setglobal(L, "a");
    EXPECT_TRUE(handed->isAttachedToScripts());
    EXPECT_EQ(luaKiv::getAttachedObjectCount(), attachedBefore + 1);
    script(R"(
        g = GameSprite_createFromSprite(Sprite:create(Material:get('red'), 0))
        assert(a:update(g, 0.1) == true)
        c = a:clone()
        assert(c ~= nil and g:addAffector(c))
    )");
    handed->destroy();
    test::LogCapture log;
    script(R"(
        assert(a:clone() == nil and a:update(g, 0.1) == nil)
        assert(g:addAffector(a) == false)
        assert(c:update(g, 0) == true)
        GameSprite_remove(g)
        assert(c:update(g, 0) == nil)
    )");
    EXPECT_TRUE(log.contains("method called without a live object"));
}

TEST_F(ScriptSprites, ListenersMustBeOfARegisteredClass) {
    script("g = GameSprite_createFromSprite(Sprite:create(Material:get('red'), 0))");
    {
        test::LogCapture log;
        script("g:setListener(Material:get('red'))");
        EXPECT_TRUE(log.contains("GameSprite:setListener: not a listener"));
    }
    vary::update(0.1f);
    EXPECT_EQ(gListener.finished, 0);
    luaKiv::registerGameSpriteListenerClass("luaL_Material",
                                            [](void*) -> GameSprite::Listener* { return &gListener; });
    script("g = GameSprite_createFromSprite(Sprite:create(Material:get('red'), 0)) "
           "g:setListener(Material:get('blue'))");
    vary::update(0.1f);
    EXPECT_EQ(gListener.finished, 1);
    script("g = GameSprite_createFromSprite(Sprite:create(Material:get('red'), 0)) "
           "g:setListener(Material:get('blue')) g:setListener(nil)");
    vary::update(0.1f);
    EXPECT_EQ(gListener.finished, 1);
}

TEST_F(ScriptSprites, ScriptsCannotDestroyASpriteAnOwnerHolds) {
    test::LogCapture log;
    script(R"(
        s = Sprite:create(Material:get('red'), 0)
        g = GameSprite_createFromSprite(s)
        assert(g ~= nil)
        s:destroy()
        g:getSprite():destroy()
        Sprite:remove(s)
        assert(GameSprite_createFromSprite(s) == nil) -- a second owner
        assert(s:getLayer() == 0)
        GameSprite_createFromSprite(Sprite:create(Material:get('blue'), 0))
    )");
    EXPECT_TRUE(log.contains("Sprite:destroy: the sprite belongs to a game sprite or the engine"));
    EXPECT_TRUE(log.contains("Sprite.remove: the sprite belongs to a game sprite or the engine"));
    EXPECT_TRUE(log.contains("the sprite already belongs to another game sprite or the engine"));
    EXPECT_EQ(Sprite::getNumObtained(), 2);
    vary::update(0.1f); // both game sprites end and destroy their sprites, once
    EXPECT_EQ(Sprite::getRoot(), nullptr);
    // Sprites the engine keeps (static batches' meshes, profiler texts) are in the list too.
    Sprite* engine = Sprite::create(materials[0], 0);
    int engineTag = 0;
    ASSERT_TRUE(engine->setOwner(&engineTag));
    script(R"(
        local s = Sprite:_root()
        while s do
            local nextOne = s:_next()
            s:destroy()
            Sprite:remove(s)
            s = nextOne
        end
        assert(GameSprite_createFromSprite(Sprite:_root()) == nil)
    )");
    EXPECT_EQ(Sprite::getRoot(), engine);
    EXPECT_EQ(engine->getOwner(), &engineTag);
    engine->destroy();
    // One owner at a time.
    Sprite* held = Sprite::create(materials[0], 0);
    int owner = 0, other = 0;
    EXPECT_TRUE(held->setOwner(&owner));
    EXPECT_FALSE(held->setOwner(&other));
    EXPECT_EQ(held->getOwner(), &owner);
    EXPECT_TRUE(held->setOwner(nullptr));
    EXPECT_TRUE(held->setOwner(&other));
    held->destroy();
}

TEST_F(ScriptSprites, GameSpriteFlagsAndAnimationsThatCouldNotBeRun) {
    Material* frames[] = {materials[0], materials[1], materials[0]};
    ASSERT_EQ(AnimSprite::addFramesStorage(frames, 3), 0);
    test::LogCapture log;
    // A plain sprite cannot be advanced as an animation.
    script(R"(
        g = GameSprite_createFromSprite(Sprite:create(Material:get('red'), 0))
        g:setFlag(4, true)
        paused = GameSprite_createFromSprite(Sprite:create(Material:get('red'), 0))
        paused:setFlag(8, true)
    )");
    EXPECT_TRUE(log.contains("GameSprite:setFlag: the sprite is not an animated sprite"));
    vary::update(0.1f);
    EXPECT_EQ(vary::getNumObjects(12), 1); // the paused one waits
    // Loops with a rate or a step too large to count frame by frame still return.
    script(R"(
        local b = AnimSprite:create(0, 1)
        b:setFlag(8, true)
        b:setFrameRate(2 ^ 36)
        assert(b:update(1) and b:getCurFrame() < 3)
        b:setFrameRate(0.5)
        assert(b:update(2 ^ 100) and b:getCurFrame() < 3)
        assert(b:update(math.huge) and b:update(0 / 0) and b:getCurFrame() < 3)
        b:setFrameRate(math.huge)
        assert(b:update(1))
        AnimSprite:remove(b)
    )");
}

TEST_F(ScriptSprites, AListenerThatIsGoneIsNotTold) {
    static CountingListener* sListener = nullptr;
    luaKiv::registerGameSpriteListenerClass("luaL_Material",
                                            [](void*) -> GameSprite::Listener* { return sListener; });
    auto listener = std::make_unique<CountingListener>();
    sListener = listener.get();
    script("g = GameSprite_createFromSprite(Sprite:create(Material:get('red'), 0)) "
           "g:setListener(Material:get('blue'))");
    listener.reset();
    sListener = nullptr;
    vary::update(0.1f);
    EXPECT_EQ(vary::getNumObjects(12), 0);
    // A listener that stays is told.
    CountingListener kept;
    sListener = &kept;
    script("g = GameSprite_createFromSprite(Sprite:create(Material:get('red'), 0)) "
           "g:setListener(Material:get('blue'))");
    vary::update(0.1f);
    EXPECT_EQ(kept.finished, 1);
}

TEST_F(ScriptSprites, ShakerFunctionsRefuseBadValues) {
    test::LogCapture log;
    script(R"(
        shaker_init(12)
        shaker_init(12)
        assert(shaker_start(0, 0.1, 5, 0) == false)
        assert(shaker_start(1, -1, 5, 0) == false)
        assert(shaker_start(math.huge, 0.1, 5, 0) == false)
        assert(shaker_start(1, 0.1, 5, 0 / 0) == false)
        assert(shaker_start(1, 0.1, 5, 0) == true)
    )");
    EXPECT_TRUE(log.contains("shaker_start: time, step and amplitude must be above 0"));
    EXPECT_TRUE(log.contains("shaker_start: the values must be finite"));
    EXPECT_TRUE(shaker::isShaking());
    vary::update(0.05f);
    EXPECT_NE(Render::getInstance()->getShakeOffset(), glm::vec2(0.0f));
    script("shaker_stop()");
    EXPECT_FALSE(shaker::isShaking());
    EXPECT_EQ(Render::getInstance()->getShakeOffset(), glm::vec2(0.0f));
    shaker::shutdown();
}

TEST_F(ScriptSprites, StartingTheSpriteModulesAgainIsRefused) {
    test::LogCapture log;
    script(R"(
        Sprite:init()
        Sprite:init()
        AnimSprite:init()
        local s = Sprite:create(Material:get('red'), 0)
        s:setSBatchingEnabled(true)
        s:destroy()
    )");
    EXPECT_TRUE(log.contains("Sprite::init: the sprite module is already started")) << log.text();
    // A script's stop and start leave the engine's own stop with one module to stop.
    script("Sprite:shutdown() Sprite:shutdown() Sprite:init() Sprite:create(Material:get('red'), 0)");
    EXPECT_EQ(Sprite::getNumObtained(), 1);
}

TEST_F(ScriptSprites, DestroyingTwiceThroughOneValueIsRefused) {
    Material* frames[] = {materials[0]};
    ASSERT_EQ(AnimSprite::addFramesStorage(frames, 1), 0);
    struct Case {
        const char* create;
        const char* destroyAgain;
    };
    const Case cases[] = {
        {"Sprite:create(Material:get('red'), 0)", "s:destroy()"},
        {"Sprite:create(Material:get('red'), 0)", "Sprite:remove(s)"},
        {"AnimSprite:create(0, 0)", "s:destroy()"},
        {"AnimSprite:create(0, 0)", "AnimSprite:remove(s)"},
        {"AnimSprite:create(0, 0)", "Sprite_adjustColor(s, 0, 0, 0)"},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        script(std::string("local s = ") + c.create + " s:destroy() " + c.destroyAgain +
               " assert(s:getLayer() == nil)");
        EXPECT_EQ(Sprite::getNumObtained(), 0) << c.destroyAgain;
        EXPECT_EQ(materials[0]->getRefCount(), 2) << c.destroyAgain; // the fixture's and the storage's
        EXPECT_TRUE(log.contains("called without a live object")) << c.destroyAgain;
    }
}

TEST_F(ScriptSprites, SpritesLeftAtTheRenderersStopLoseTheirMaterials) {
    script(R"(
        left = Sprite:create(Material:get('red'), 0)
        left:setSBatchingEnabled(true)
        batched = Sprite:create(Material:get('blue'), 0)
        batched:setSBatchingEnabled(true)
    )");
    event::send(EVENT_FRAME_BEGIN, nullptr); // the batch is built
    Sprite* kept = Sprite::getRoot();
    ASSERT_NE(kept, nullptr);
    int owner = 0;
    ASSERT_TRUE(kept->setOwner(&owner));
    for (Material* m : materials)
        m->release();
    materials.clear();
    test::LogCapture log;
    Render::shutdown(); // frees every material, also those the sprites hold
    EXPECT_TRUE(log.contains("Sprite::shutdown: 2 sprites left alive")) << log.text();
    EXPECT_EQ(kept->getMaterial(), nullptr);
    EXPECT_EQ(kept->getShaderInfo(), nullptr);
    EXPECT_FALSE(kept->isInSBatch());
    // Script values of the left sprites read as destroyed.
    script(R"(
        assert(left:getMaterialOffset() == nil and left:getMaterial() == nil)
        left:destroy()
        Sprite:remove(batched)
        assert(Sprite:_root() == nil)
    )");
    EXPECT_EQ(Sprite::getNumObtained(), 2);
    // Their owners destroy them later.
    kept->setOwner(nullptr);
    while (Sprite* s = Sprite::getRoot())
        s->destroy();
    EXPECT_EQ(Sprite::getNumObtained(), 0);
    ASSERT_TRUE(Render::init(raDirectX9));
}

// Sprites a script makes and moves: made each below the last, then flipped between the ends of
// the layer range a script can set, each flip reversing the order.
const char* const kMadeSprites = R"(
    made = {}
    function makeSprites(n)
        local red = Material:get('red')
        for i = 1, n do made[i] = Sprite:create(red, 32767 - i) end
    end
    function flipSprites(toLow)
        for i = 1, #made do made[i]:setLayer(toLow and -32768 + i or 32767 - i) end
    end
    function destroySprites()
        for i = 1, #made do made[i]:destroy() end
        made = {}
    end
)";

// The frame's sort places each moved sprite in one pass: per sprite, eight times the sprites take
// about what the few take (n log n: ratio about 1.2), where a sort that walks the list for each
// moved sprite takes some 15 times; the bound 4 is near their geometric middle.
TEST_F(ScriptSprites, TheFramesSortCostsTheSameEachForAnyOrder) {
    script(kMadeSprites);
    const auto frames = [this](int sprites) {
        return test::Work{[this, sprites] {
                              script("makeSprites(" + std::to_string(sprites) + ")");
                              Sprite::sortLayers();
                              for (const char* toLow : {"true", "false"}) {
                                  script(std::string("flipSprites(") + toLow + ")");
                                  Sprite::sortLayers();
                              }
                              ASSERT_EQ(Sprite::getRoot()->getLayer(), 32767 - sprites);
                              ASSERT_EQ(Sprite::getTail()->getLayer(), 32766);
                              script("destroySprites()");
                          },
                          double(sprites)};
    };
    EXPECT_TRUE(test::costRatioBelow(4.0, frames(1500), frames(12000)));
}

} // namespace script_sprite_test
