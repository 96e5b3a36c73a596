// The script fuzzer on the game shell against the game-server stand-in: besides its calls, each
// step may run one of the native entries that call scripts with no script call on the stack: the
// own base's answer, a frame (the shell's deferred start runs "GameLogicInit"), the scene build
// (every map object's "LuaCreateGameObject", "setupWithAPI" and "establishHere"), a special offer's
// purchase or free gift answered by the server, a store purchase credited through the fake store,
// a video ad's reward through the fake ad network, "gameShutdown", "requestSpaceStarBase", and a
// particle or an effect whose listener is a map object of the scene (its finish calls the object's
// script).
// Every hook and handler call is answered by the fuzzer.
//
// `make test` runs the fixed seeds below; ScriptFuzzShellTest.NewSeed runs KIV_SCRIPT_FUZZ_SEED
// as the scene fuzzer's NewSeed does, and `make fuzz` runs both on new seeds.
#include "tests/sources/script/script_fuzzer.h"
#include "tests/sources/script/script_objects_fixture.h"

#include "native/common/purchase.h"
#include "native/core/app_state.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/render/texture.h"
#include "native/common/video_ads_service.h"
#include "sources/ads/video_ads.h"
#include "native/game/gamesprite/gamespritetemplate.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/shell/shell.h"
#include "sources/tools/popup_queue.h"
#include "tests/sources/ads/ad_placements.h"
#include "tests/sources/gameapi/logic/specialoffers/offers_fixture.h"
#include "tests/support/fake_store.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace script_fuzz_shell_test {

namespace pd = game_logic::profile_data;
namespace so = game_logic::special_offers;
using gameAPI::Building;
using gameAPI::SpecialOffers;
using test::ScriptFuzzer;

// The seeds `make test` runs, each of kFixedSteps steps, with the answers of kFixedAnswers (bits as
// KIV_SCRIPT_FUZZ_ANSWERS: 1 ends the object whose method runs, 2 asks for another base from a
// callback, 4 runs the entries, 8 runs the paying method again from its payment's handler, 16
// clears a queue of game sprites from a callback, 32 releases from a callback, then asks objects
// held from before for objects and uses those after the safe point); `make fuzz` runs them all.
constexpr uint32_t kFixedSeeds[] = {1, 2, 3};
constexpr int kFixedSteps = 1500;
constexpr uint32_t kClearSpriteQueueAnswer = 16;
constexpr uint32_t kAskAfterReleaseAnswer = 32;
constexpr int kParticlesQueue = 15;
constexpr uint32_t kAllAnswers = 15 | kClearSpriteQueueAnswer | kAskAfterReleaseAnswer;
constexpr uint32_t kFixedAnswers = kAllAnswers;

// The game logic of the fuzzed shell: every hook it does not define answers through the fuzzer.
constexpr const char* kGameLogic = R"(
function LuaCreateGameObject(typeName, native)
    fuzzCallback(typeName, native)
    return setmetatable({typeName = typeName, native = native}, fuzzAnswer)
end
function luaCreateGameAPIEventHandler()
    fuzzCallback()
    return setmetatable({}, fuzzAnswer)
end
function luaCheckNeedDownloadResources() fuzzCallback() return false end
Loading = setmetatable({}, fuzzAnswer)
GUICallbackCenter = setmetatable({}, fuzzAnswer)
)";

// The star-base requests the stand-in answers with a base of the player, in the mode of the path.
const struct {
    const char* path;
    pd::ModeType mode;
} kBasePaths[] = {
    {"/proto_gs_api/star_base/owner/enter", pd::MODE_OWN},
    {"/proto_gs_api/star_base/event_owner/enter", pd::MODE_OWN},
    {"/proto_gs_api/star_base/guest/enter", pd::MODE_GUEST},
    {"/proto_gs_api/company/attack/preview", pd::MODE_ATTACK},
    {"/proto_gs_api/star_base/revenge/preview", pd::MODE_ATTACK},
};

// The offer answers of the stand-in: each delivers goods.
const char* const kOfferPaths[] = {
    "/proto_gs_api/special_offer/apply_offer",
    "/proto_gs_api/special_offer_fortune/apply_offer",
    "/proto_gs_api/special_offer_discount/apply_offer",
};

// Store products: the profile's crystals and the discount offer's product.
const char* const kProducts[] = {"crys500", "dblCrys1200"};

class ScriptFuzzShellTest : public test::OffersFixture {
protected:
    void SetUp() override {
        OffersFixture::SetUp();
        if (HasFatalFailure()) return;
        app::setRunState(1, true);
        ASSERT_TRUE(Render::init(raDirectX9));
        for (int k = 0; k < 6; ++k) {
            const std::string name = "map_tile_" + std::to_string(k);
            Texture* texture = Texture::create(Texture::tfRGBA8888, 8, 4, 0xFFFFFFFFu, name.c_str());
            ASSERT_NE(Material::create(texture, name.c_str(), nullptr), nullptr);
        }
        writeData("scripts/GameLogic.lua", kGameLogic);
        writeData(
            "configs/map.plist",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>idles</key><array/></dict></plist>");
        plist::Elem items = install(purchase::kPurchasesConfig).addDict("items");
        for (const char* name : kProducts) {
            plist::Elem item = items.addDict(name);
            item.addDict("default").addString("product", name);
            item.addString("def_price", "$4.99");
            item.addBool("consumable", true);
        }
        mStore = std::make_unique<test::FakeStore>();
        purchase::init();
        purchase::load();
        mAds = std::make_unique<test::FakeAds>();
        platform::initVideoAds();
        video_ads::init();
        video_ads::setVideoAdsLeft(-1);
        video_ads::setEnabled(true);
        test::setPlacements({{"buildings", {{"Unity", "b", false}}},
                             {"units", {{"AdMob", "u", false}}},
                             {"techs", {{"Facebook", "t", false}}}});
        mAds->fillable = {{0, "b"}, {1, "u"}, {3, "t"}};
        for (const auto& base : kBasePaths) {
            const std::string answer = profile(base.mode).SerializeAsString();
            server().setHandler(
                base.path, [answer](const test::GameRequest&) { return test::GameAnswer::served(answer); });
        }
        for (const char* path : kOfferPaths)
            server().setHandler(path,
                                [](const test::GameRequest&) { return answerOf(actions({crystals(25)})); });
        // The effects' and the particles' queues, as the program's start makes them.
        ASSERT_TRUE(vary::createQueue(game::kGameEffectsQueue, {256, 0.0f, 1.0f, "VARY_GAME_EFFECTS_QUEUE"}));
        ASSERT_TRUE(vary::createQueue(kParticlesQueue, {256, 0.0f, 1.0f, "VARY_PARTICLES_QUEUE"}));
        GameSprite::init(game::kGameEffectsQueue);
        game::ShellServices services;
        services.isAppActive = [] { return true; };
        services.createMapObjects = game::programServices().createMapObjects;
        ASSERT_TRUE(game::start(services));
    }
    void TearDown() override {
        ScriptFuzzer::unhookGlobals(luaKiv::getLuaState());
        if (mOwned != LUA_NOREF) test::freeOwnedIn(luaKiv::getLuaState(), mOwned); // as their scripts would
        game::stop();
        vary::destroyQueue(kParticlesQueue);
        vary::destroyQueue(game::kGameEffectsQueue);
        GameSpriteTemplate::removeAll(); // the templates the calls registered
        gameAPI::profile::releaseStarBase();
        settle();
        gameAPI::popupQueue::clear(); // the program's stop clears the queue the calls filled
        video_ads::shutdown();
        platform::shutdownVideoAds();
        purchase::shutdown();
        mAds.reset();
        mStore.reset();
        Render::shutdown();
        app::setRunState(0, false);
        dx9::recorder::reset();
        mFuzzer.reset();
        OffersFixture::TearDown();
    }

    // The player's base: a building of the kinds whose methods call the handler, on the grid, and
    // an offer of each purchase road (a free gift, the wheel, a store product).
    static pd::ProfileData profile(pd::ModeType mode) {
        test::ProfileBuilder builder(mode);
        builder.playerId("p1").crystals(5000);
        const int kinds[] = {Building::btHeadquarters, Building::btTitanMine, Building::btStarPort,
                             Building::btTechCenter,   Building::btWall,      Building::btTitanStorage};
        uint32_t uid = 1;
        for (int kind : kinds)
            builder.building(uid++, kind, 1);
        pd::ProfileData data = builder.modeRecords().build();
        for (int i = 0; i < data.star_base().builds_size(); ++i) {
            auto* position = data.mutable_star_base()->mutable_builds(i)->mutable_position();
            position->set_x(20 + 6 * i);
            position->set_y(40);
        }
        *data.mutable_special_offer() = constructor("gift", so::FREE_GIFT);
        *data.mutable_special_offer_fortune() = fortune("wheel");
        so::SpecialOfferDiscount discounted = discount("disc", so::CRYSTALS_DISCOUNT);
        discounted.add_purchase_product_keys("dblCrys1200");
        *data.mutable_special_offer_discount() = discounted;
        return data;
    }

    // Hands the stand-in's answers over until no request is left, with no frame: nothing else of
    // the game runs meanwhile, so a seed makes the same calls however fast the answers come. The
    // wait is the harness's: each hand-over is timed on its own, the polls of a slow server count
    // for no entry or frame.
    void settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        const auto handOver = [] {
            GSProtocol::update(0.0f);
            task::update(0.0f);
        };
        const auto wait = [&] {
            while (GSProtocol::hasPendingRequests() && std::chrono::steady_clock::now() < deadline) {
                if (mFuzzer)
                    mFuzzer->timed("the answers handed over", handOver);
                else
                    handOver();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        };
        if (mFuzzer)
            mFuzzer->untimed(wait);
        else
            wait();
    }

    void frame() {
        advance(1);
        vary::update(1.0f / 30.0f);
        settle();
    }

    gameAPI::StarBase* ownBase() {
        gameAPI::StarBase* base = gameAPI::profile::getStarBase();
        return base && base->getMode() == gameAPI::StarBase::modeOwn ? base : nullptr;
    }

    // The native entries of the game, each a whole exchange.
    std::vector<std::pair<std::string, std::function<void()>>> entries() {
        lua_State* L = luaKiv::getLuaState();
        return {
            {"the own base's answer",
             [this] {
                 if (gameAPI::profile::isStarBaseRequesting()) return settle();
                 event::registerCallback(EVENT_STAR_BASE_READY, &game::onEvent);
                 gameAPI::profile::requestOwnStarBase(gameAPI::profile::btOwn);
                 settle();
                 if (gameAPI::StarBase* base = gameAPI::profile::getStarBase())
                     if (!base->getEventHandler())
                         base->setEventHandler(test::makeScriptHandler("fuzzHandler"));
             }},
            {"a frame", [this] { frame(); }},
            {"the resources loaded",
             [this] {
                 if (game::isInited()) event::send(EVENT_RESOURCES_LOADED, nullptr);
                 settle();
             }},
            {"a special offer's answer",
             [this] {
                 gameAPI::StarBase* base = ownBase();
                 if (!base) return;
                 const int slots[] = {SpecialOffers::SOT_CONSTRUCTOR, SpecialOffers::SOT_WHELL_OF_FORTUNE,
                                      SpecialOffers::SOT_CRYSTALS_DISCOUNT};
                 SpecialOffers* offers = base->getSpecialOffers(slots[mFuzzer->random(3)]);
                 if (offers) offers->startPurchase(nullptr, mFuzzer->chance(50));
                 settle();
             }},
            {"a store purchase credited",
             [this] {
                 const char* product = kProducts[mFuzzer->random(2)];
                 if (!gameAPI::profile::startPurchaseByName(product)) return;
                 mStore->answer({{purchase::PurchaseResult::rPurchased, product, product, "receipt"}});
                 mStore->pump();
                 settle();
                 mStore->pump(); // the consume
             }},
            {"a video ad's reward",
             [this, L] {
                 event::send(EVENT_GAME_START_LISTEN_INPUT, nullptr);
                 mAds->pump();
                 static const char* const kShows[] = {"video_ads_showVideoAdForBuildingUpgradeSpeedUp",
                                                      "video_ads_showVideoAdForUnitsProductionSpeedUp",
                                                      "video_ads_showVideoAdForTechsProductionSpeedUp"};
                 const char* show = kShows[mFuzzer->random(3)];
                 const std::string uid = std::to_string(1 + mFuzzer->random(6));
                 mFuzzer->trace(std::string(show) + "(" + uid + ")");
                 luaL_dostring(L, (std::string(show) + "(" + uid + ")").c_str());
                 lua_settop(L, 0);
                 mAds->nextResult = 1;
                 mAds->pump();
                 settle();
             }},
            {"gameShutdown", [this, L] { mFuzzer->callGlobal(L, "gameShutdown", ""); }},
            {"a particle or an effect told to a map object", [this] { addListenedSprite(); }},
            {"requestSpaceStarBase", [this, L] { mFuzzer->callGlobal(L, "requestSpaceStarBase", ""); }},
        };
    }

    // A particle or an effect of the map's first tile whose listener is a map object of the scene.
    void addListenedSprite() {
        unsigned count = 0;
        Vary** objects = map::getGameObjects(&count);
        if (!objects || count == 0) return;
        GameLuaObject* object = map::toGameObject(objects[mFuzzer->random(count)]);
        if (!object) return;
        const bool particle = mFuzzer->chance(50);
        const char* name = particle ? "fuzz_particle" : "fuzz_effect";
        GameSpriteTemplate* recipe = GameSpriteTemplate::get(name);
        if (!recipe) {
            recipe = GameSpriteTemplate::create(name, 1, gsfOwnsSprite, particle ? kParticlesQueue : -1);
            if (!recipe) return;
            recipe->addMaterial(Material::get("map_tile_0"));
        }
        mFuzzer->trace(std::string(name) + " told to a map object");
        if (GameSprite* sprite = recipe->obtain()) object->listenTo(sprite);
    }

    void runAndCheck(uint32_t seed, int steps, uint32_t answers) {
        // An earlier run's artifacts moved the id counter a loaded base without a last id goes on
        // from; the shell's start has reset the input manager.
        gameAPI::Artifact::setUIDCounter(0);
        ScriptFuzzer::Hooks hooks;
        lua_State* L = luaKiv::getLuaState();
        lua_newtable(L);
        mOwned = luaL_ref(L, LUA_REGISTRYINDEX);
        hooks.keepOwned = [this](lua_State* L, const std::string& call, int first, int last) {
            test::keepOwnedIn(L, mOwned, call, first, last);
        };
        hooks.frame = [this] { frame(); };
        hooks.afterStep = [this] {
            settle();
            mLog.clear();
        };
        if (answers & 4) hooks.entries = entries();
        ScriptFuzzer::Answers chosen;
        chosen.endWhatRuns = (answers & 1) != 0;
        chosen.requestStarBase = (answers & 2) != 0;
        chosen.clearSpriteQueue = (answers & kClearSpriteQueueAnswer) != 0;
        chosen.runAgainWhilePaying = (answers & 8) != 0;
        chosen.askAfterRelease = (answers & kAskAfterReleaseAnswer) != 0;
        mFuzzer = std::make_unique<ScriptFuzzer>(std::move(hooks), chosen);
        mFuzzer->installCallback(L);
        ASSERT_TRUE(run("fuzzHandler = setmetatable({}, fuzzAnswer)"));
        ASSERT_TRUE(ScriptFuzzer::hookGlobals(L));
        // The game as the player starts it: the own base, the shell's start and the scene.
        event::registerCallback(EVENT_STAR_BASE_READY, &game::onEvent);
        ASSERT_NE(loadOwn(profile(pd::MODE_OWN)), nullptr);
        vary::update(1.0f / 30.0f);
        ASSERT_TRUE(game::isInited());
        event::send(EVENT_RESOURCES_LOADED, nullptr);
        settle();
        mFuzzer->index(L, LUA_NOREF, {});
        const std::string faults = mFuzzer->run(seed, steps);
        EXPECT_EQ(faults, "")
            << "repeat with KIV_SCRIPT_FUZZ_SEED=" << seed << " KIV_SCRIPT_FUZZ_STEPS=" << steps
            << " KIV_SCRIPT_FUZZ_ANSWERS=" << answers
            << " KIV_SCRIPT_FUZZ_TRACE=1 kiv_game_tests --gtest_filter=ScriptFuzzShellTest.NewSeed";
        std::printf(
            "script fuzzer on the shell: seed %u, %d steps, %d calls, %ld callbacks, digest %016llx\n", seed,
            steps, mFuzzer->calls(), mFuzzer->callbacks(), (unsigned long long)mFuzzer->digest());
    }

    test::LogCapture mLog;
    int mOwned = LUA_NOREF; // what the calls' owning constructors returned
    std::unique_ptr<test::FakeStore> mStore;
    std::unique_ptr<test::FakeAds> mAds;
    std::unique_ptr<ScriptFuzzer> mFuzzer;
};

class ShellFixedSeed : public ScriptFuzzShellTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ShellFixedSeed, RunsClean) {
    runAndCheck(GetParam(), kFixedSteps, kFixedAnswers);
}

INSTANTIATE_TEST_SUITE_P(ScriptFuzzShell, ShellFixedSeed, ::testing::ValuesIn(kFixedSeeds));

// New seeds for `make fuzz`: skipped unless KIV_SCRIPT_FUZZ_SEED is set.
TEST_F(ScriptFuzzShellTest, NewSeed) {
    const char* seedText = std::getenv("KIV_SCRIPT_FUZZ_SEED");
    if (!seedText || !*seedText) GTEST_SKIP() << "KIV_SCRIPT_FUZZ_SEED is not set";
    runAndCheck(ScriptFuzzer::envNumber("KIV_SCRIPT_FUZZ_SEED", 1),
                int(ScriptFuzzer::envNumber("KIV_SCRIPT_FUZZ_STEPS", 20000)),
                ScriptFuzzer::envNumber("KIV_SCRIPT_FUZZ_ANSWERS", kAllAnswers));
}

} // namespace script_fuzz_shell_test
