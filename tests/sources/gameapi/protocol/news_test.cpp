#include "sources/gameapi/protocol/news.h"

#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/textureloader.h"

#include "native/core/time.h"
#include "native/resources/localization.h"
#include "proto/news.pb.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "tests/native/graphics/image_files.h"
#include "tests/sources/gameapi/services/service_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/lua_script_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>

namespace news_test {

namespace news = gameAPI::news;
namespace fs = std::filesystem;
constexpr const char* kStatePath = "/proto_gs_api/news/state";

class Counter : public event::Listener {
public:
    void onEvent(uint8_t, void*) override { ++count; }
    int count = 0;
};

// An answer with items that started `ago` seconds before now and run another hour.
class AnswerBuilder {
public:
    AnswerBuilder& item(const std::string& id, int64_t ago, const std::string& pictureUrl,
                        bool seen = false) {
        auto* n = mAnswer.add_news();
        const int64_t now = kiv_time::getSecondsSince1970();
        n->set_news_id(id);
        n->set_publish_time(uint32_t(now - ago));
        n->set_expire_time(uint32_t(now + 3600));
        n->mutable_title()->set_text("title " + id);
        n->mutable_message()->set_text("text " + id);
        auto* title = n->add_localized_titles();
        title->set_text("zagolovok");
        title->set_localisation("russian");
        auto* image = n->add_images();
        image->set_image_type(game_logic::news::NORMAL_RESOLUTION);
        image->set_url(pictureUrl);
        n->set_like_count(4);
        n->set_dislike_count(1);
        n->set_player_see(seen);
        return *this;
    }
    AnswerBuilder& expired(const std::string& id, const std::string& pictureUrl) {
        item(id, 7200, pictureUrl);
        auto* n = mAnswer.mutable_news(mAnswer.news_size() - 1);
        n->set_expire_time(uint32_t(kiv_time::getSecondsSince1970() - 10));
        return *this;
    }
    AnswerBuilder& message(const std::string& localized) {
        auto* m = mAnswer.add_private_messages();
        m->set_message_id("m1");
        m->set_date(1);
        m->mutable_title()->set_text("pm title");
        m->mutable_message()->set_text("Hi %player_name%");
        auto* text = m->add_localized_messages();
        text->set_text(localized);
        text->set_localisation("russian");
        return *this;
    }
    // The last item's vote counts.
    AnswerBuilder& votes(uint32_t likes, uint32_t dislikes) {
        auto* news = mAnswer.mutable_news(mAnswer.news_size() - 1);
        news->set_like_count(likes);
        news->set_dislike_count(dislikes);
        return *this;
    }
    // The last item's forum thread.
    AnswerBuilder& forum(const std::string& url) {
        mAnswer.mutable_news(mAnswer.news_size() - 1)->set_forum_url(url);
        return *this;
    }
    // The last item's picture is one for double-resolution textures.
    AnswerBuilder& doubleResolution() {
        auto* news = mAnswer.mutable_news(mAnswer.news_size() - 1);
        news->mutable_images(0)->set_image_type(game_logic::news::DOUBLE_RESOLUTION);
        return *this;
    }
    AnswerBuilder& motd(uint32_t period) {
        auto* motd = mAnswer.mutable_message_of_the_day();
        motd->mutable_message()->set_text("motd");
        motd->set_show_interval(period);
        return *this;
    }
    std::string bytes() const { return mAnswer.SerializeAsString(); }

private:
    game_logic::news::NewsServiceResponse mAnswer;
};

class NewsTest : public test::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        event::registerListener(EVENT_NEWS_READY, &mReady);
    }
    void TearDown() override {
        news::shutdown();
        event::unregisterListener(EVENT_NEWS_READY, &mReady);
        ServiceFixture::TearDown();
    }
    void serve(const std::string& answer) {
        gameServer().setHandler(
            kStatePath, [answer](const test::GameRequest&) { return test::GameAnswer::served(answer); });
    }
    std::string picture(const std::string& name, const std::string& bytes) {
        files().setFile(name, bytes);
        return files().url("/files/" + name);
    }
    bool answered() {
        return pumpUntil([] { return !news::isStateRequestActive(); });
    }
    bool picturesDone() {
        return pumpUntil([] {
            for (const news::NewsItem* item : news::getNews())
                if (item->downloading) return false;
            return true;
        });
    }
    std::vector<std::string> activeIds() const {
        std::vector<std::string> ids;
        for (const news::NewsItem* item : news::getActiveNews())
            ids.push_back(item->id);
        return ids;
    }
    Counter mReady;
};

// News with pictures: listed newest start first once every picture is on disk, and shown at
// once from the cache after a restart, without the server.
TEST_F(NewsTest, NewsWithPicturesAndTheirCacheAcrossARestart) {
    serve(AnswerBuilder()
              .item("n100", 300, picture("p1.png", "P1"))
              .item("n300", 100, picture("p3.png", "P3"))
              .item("n200", 200, picture("p2.png", "P2"))
              .bytes());
    news::init();
    ASSERT_TRUE(answered());
    ASSERT_TRUE(picturesDone());
    EXPECT_EQ(activeIds(), (std::vector<std::string>{"n300", "n200", "n100"}));
    EXPECT_EQ(test::readText(documents("news/n300.png")), "P3");
    EXPECT_GE(mReady.count, 1);
    EXPECT_EQ(requestsTo(kStatePath).size(), 1u);
    EXPECT_EQ(requestsTo(kStatePath)[0].param("is_debug"), std::string(1, '\0'));

    news::shutdown();
    gameServer().setHandler(
        kStatePath, [](const test::GameRequest&) { return test::GameAnswer::refused(500, "DOWN", "down"); });
    const int downloads = files().fileRequests("p1.png");
    news::init();
    EXPECT_EQ(activeIds(), (std::vector<std::string>{"n300", "n200", "n100"}));
    EXPECT_EQ(files().fileRequests("p1.png"), downloads);
    ASSERT_TRUE(answered());
    EXPECT_EQ(news::getNumNews(), 3); // a failed answer changes nothing
}

// A start removes the news folder's files the cached answer does not list: a picture of an item the
// answer no longer holds, and anything else; the answer and its items' pictures stay.
TEST_F(NewsTest, AStartRemovesTheFolderFilesTheCachedAnswerDoesNotList) {
    serve(AnswerBuilder().item("n100", 300, picture("p1.png", "P1")).bytes());
    news::init();
    ASSERT_TRUE(answered());
    ASSERT_TRUE(picturesDone());
    news::shutdown();
    for (const char* stray : {"news/n999.png", "news/stray.bin"})
        std::ofstream(documents(stray)) << "left";
    news::init();
    EXPECT_EQ(test::readText(documents("news/n100.png")), "P1");
    EXPECT_TRUE(std::filesystem::exists(documents("news/last.data")));
    EXPECT_FALSE(std::filesystem::exists(documents("news/n999.png")));
    EXPECT_FALSE(std::filesystem::exists(documents("news/stray.bin")));
    EXPECT_EQ(activeIds(), (std::vector<std::string>{"n100"}));
}

// With double-resolution textures the pictures are saved as "news/<id>@2x.png" and the items show.
TEST_F(NewsTest, DoubleResolutionPicturesAreSavedAndShown) {
    TextureLoader::setUse2xTextures(true);
    serve(AnswerBuilder().item("n1", 100, picture("p1.png", "P1")).doubleResolution().bytes());
    news::init();
    const bool done = answered() && picturesDone();
    TextureLoader::setUse2xTextures(false);
    ASSERT_TRUE(done);
    EXPECT_EQ(activeIds(), std::vector<std::string>{"n1"});
    EXPECT_EQ(test::readText(documents("news/n1@2x.png")), "P1");
}

// One unforced request per wall-clock hour; the account event forces one.
TEST_F(NewsTest, StateRequestsOncePerHourUnlessForced) {
    serve(AnswerBuilder().bytes());
    news::init();
    ASSERT_TRUE(answered());
    EXPECT_FALSE(news::requestState(false));
    event::send(EVENT_APP_ENTERED_FOREGROUND, nullptr);
    EXPECT_FALSE(news::isStateRequestActive());
    event::send(EVENT_ACCOUNT_ID_CHANGED, nullptr);
    EXPECT_TRUE(news::isStateRequestActive());
    ASSERT_TRUE(answered());
    EXPECT_EQ(requestsTo(kStatePath).size(), 2u);
}

// A picture still downloading keeps its item out and holds back the event; a message does not.
TEST_F(NewsTest, PendingPicturesHoldTheListAndTheEvent) {
    const struct {
        bool withMessage;
        int events;
    } cases[] = {{false, 0}, {true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.withMessage);
        AnswerBuilder answer;
        answer.item("slow", 10, files().url("/slow/300"));
        if (c.withMessage) answer.message("Privet %player_name%");
        mReady.count = 0;
        ASSERT_TRUE(news::load(answer.bytes().data(), uint32_t(answer.bytes().size())));
        EXPECT_TRUE(activeIds().empty());
        EXPECT_EQ(mReady.count, c.events);
        ASSERT_TRUE(picturesDone());
        EXPECT_EQ(activeIds(), std::vector<std::string>{"slow"});
        news::shutdown();
        fs::remove_all(documents("news"));
    }
}

// Ended items, refused ids and failed downloads: nothing listed, nothing written.
TEST_F(NewsTest, EndedItemsRefusedIdsAndFailedDownloadsStayOut) {
    test::LogCapture log;
    const std::string good = picture("g.png", "G");
    const std::string broken = files().url("/status/500");
    AnswerBuilder answer;
    answer.expired("old", good).item("../escape", 10, good).item("broken", 10, broken);
    answer.item("fine", 10, good);
    ASSERT_TRUE(news::load(answer.bytes().data(), uint32_t(answer.bytes().size())));
    ASSERT_TRUE(pumpUntil([&] {
        return log.contains("News picture download of '" + broken + "' failed") &&
               !news::getNews()[3]->downloading;
    }));
    EXPECT_EQ(activeIds(), std::vector<std::string>{"fine"});
    EXPECT_EQ(news::getNewsTitle("old", 0), std::string(""));
    EXPECT_FALSE(news::newsVote("old", true));
    EXPECT_TRUE(fs::exists(documents("news/old.png"))); // the shared download served it
    EXPECT_FALSE(fs::exists(documents("escape.png")));
    EXPECT_FALSE(fs::exists(documents("news/broken.png")));
    takeAsserts();
}

// The player's name goes into localized descriptions only.
TEST_F(NewsTest, PrivateMessagesNameThePlayerInLocalizedTexts) {
    gameAPI::StarBase* base = ownBase();
    base->getPlayerInfo();
    news::init();
    event::send(EVENT_STAR_BASE_READY, base);
    ASSERT_TRUE(answered());
    const std::string name = base->getPlayerInfo()->getName();
    const AnswerBuilder answer = AnswerBuilder().message("Privet %player_name%");
    ASSERT_TRUE(news::load(answer.bytes().data(), uint32_t(answer.bytes().size())));
    EXPECT_EQ(news::getPrivateMessageDesc(0), std::string("Hi %player_name%"));
    EXPECT_EQ(news::getPrivateMessageDesc(1), name.empty() ? "Privet %player_name%" : "Privet " + name);
    EXPECT_TRUE(news::openPrivateMessageSupportAndPop());
    ASSERT_TRUE(
        pumpUntil([this] { return requestsTo("/proto_gs_api/news/private_message_view").size() == 1; }));
    EXPECT_EQ(requestsTo("/proto_gs_api/news/private_message_click_support").size(), 1u);
    EXPECT_EQ(requestsTo("/proto_gs_api/news/private_message_view")[0].param("message_id"), "m1");
}

TEST_F(NewsTest, MessageOfTheDayIsDueOncePerPeriod) {
    const AnswerBuilder answer = AnswerBuilder().motd(100);
    ASSERT_TRUE(news::load(answer.bytes().data(), uint32_t(answer.bytes().size())));
    EXPECT_EQ(news::updateMessageOfTheDayTime(), int(kServerNow));
    advanceSeconds(50);
    EXPECT_EQ(news::updateMessageOfTheDayTime(), int(kServerNow)); // not yet due again
    advanceSeconds(60);
    EXPECT_EQ(news::updateMessageOfTheDayTime(), int(kServerNow + 110));
    // The last showing survives a restart.
    news::shutdown();
    news::loadCache();
    ASSERT_TRUE(news::load(answer.bytes().data(), uint32_t(answer.bytes().size())));
    EXPECT_EQ(news::updateMessageOfTheDayTime(), int(kServerNow + 110));
}

// The forum link opens the item's thread, or without one the community page of the language:
// one for Russian, one for every other language.
TEST_F(NewsTest, TheForumLinkFallsBackToTheLanguagesCommunityPage) {
    static std::vector<std::string> opened;
    opened.clear();
    platform::setOpenURLCallback([](const char* url) { opened.emplace_back(url); });
    serve(AnswerBuilder()
              .item("thread", 100, picture("t.png", "T"))
              .forum("https://forum.example/t/1")
              .item("bare", 200, picture("b.png", "B"))
              .bytes());
    news::init();
    ASSERT_TRUE(answered());
    ASSERT_TRUE(picturesDone());
    const int language = localization::getLanguage();
    const int russian = localization::getLanguageByName("russian");
    const int english = localization::getLanguageByName("english");
    const bool russianSupported = localization::isLanguageSupported(russian);
    localization::setLanguageSupported(russian, true);
    ASSERT_TRUE(localization::setLanguage(english, false) || language == english);
    EXPECT_TRUE(news::openNewsForum("thread"));
    EXPECT_TRUE(news::openNewsForum("bare"));
    ASSERT_TRUE(localization::setLanguage(russian, false));
    EXPECT_TRUE(news::openNewsForum("bare"));
    EXPECT_TRUE(news::openNewsForum("thread"));
    localization::setLanguage(language < localization::kNoLanguage ? language : english, false);
    localization::setLanguageSupported(russian, russianSupported);
    platform::setOpenURLCallback(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://forum.example/t/1", news::kCommunityPage,
                                                news::kRussianCommunityPage, "https://forum.example/t/1"}));
    EXPECT_TRUE(
        pumpUntil([this] { return requestsTo("/proto_gs_api/news/news_click_forum_thread").size() == 4; }));
}

// The server's period is read as a signed number: only 1 to 2147483647 give a message of the day.
TEST_F(NewsTest, MessageOfTheDayExistsOnlyForAPositiveSignedPeriod) {
    const struct {
        uint32_t period;
        bool shown;
    } cases[] = {{0, false}, {1, true}, {2147483647u, true}, {2147483648u, false}, {4294967295u, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        serve(AnswerBuilder().motd(c.period).bytes());
        news::init();
        ASSERT_TRUE(answered());
        EXPECT_EQ(news::hasMessageOfTheDay(), c.shown);
        EXPECT_EQ(news::updateMessageOfTheDayTime() != 0, c.shown);
        news::shutdown();
    }
}

// Vote counts from the server use all 32 bits, and a vote counts one more past them.
TEST_F(NewsTest, VoteCountsKeepTheirWholeRange) {
    const std::string url = picture("v.png", "V");
    const struct {
        uint32_t likes, dislikes;
        bool like;
        int64_t likesAfter, dislikesAfter;
    } cases[] = {
        {4, 1, true, 5, 1},
        {2147483647u, 2147483648u, true, 2147483648, 2147483648},
        {4294967295u, 4294967295u, false, 4294967295, 4294967296},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.likes << " " << c.dislikes);
        const AnswerBuilder answer = AnswerBuilder().item("a", 100, url).votes(c.likes, c.dislikes);
        ASSERT_TRUE(news::load(answer.bytes().data(), uint32_t(answer.bytes().size())));
        ASSERT_TRUE(picturesDone());
        EXPECT_EQ(news::getNewsLikeCount("a"), int64_t(c.likes));
        EXPECT_EQ(news::getNewsDisikeCount("a"), int64_t(c.dislikes));
        EXPECT_TRUE(news::newsVote("a", c.like));
        EXPECT_EQ(news::getNewsLikeCount("a"), c.likesAfter);
        EXPECT_EQ(news::getNewsDisikeCount("a"), c.dislikesAfter);
    }
}

TEST_F(NewsTest, ScriptsReadTheNews) {
    const std::string url = picture("s.png", "S");
    const AnswerBuilder answer =
        AnswerBuilder().item("a", 300, url).item("b", 100, url).item("c", 200, url).message("x").motd(10);
    ASSERT_TRUE(news::load(answer.bytes().data(), uint32_t(answer.bytes().size())));
    ASSERT_TRUE(picturesDone());
    const std::string script = test::luaScriptFile("tests/sources/gameapi/protocol/lua/news.lua");
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(run("latest = 'b'\n" + script)) << mLastError;
    ASSERT_TRUE(pumpUntil([this] { return requestsTo("/proto_gs_api/news/news_vote").size() == 1; }));
    EXPECT_EQ(requestsTo("/proto_gs_api/news/news_vote")[0].param("vote"), "like");
    EXPECT_EQ(requestsTo("/proto_gs_api/news/news_vote")[0].param("news_id"), "b");
    takeAsserts();
}

// A news picture's material is made at the first call and its one reference is the script's:
// later calls share it without another, and Material_release gives it back.
TEST_F(NewsTest, APicturesMaterialIsMadeOnceAndTheScriptGivesItBack) {
    struct Renderer {
        Renderer() { EXPECT_TRUE(Render::init(raDirectX9)); }
        ~Renderer() {
            Render::shutdown();
            dx9::recorder::reset();
        }
    } renderer;
    const test::Bytes png = test::makeRgbaPng(2, 2, test::Bytes(16, 0x80));
    const AnswerBuilder answer =
        AnswerBuilder().item("a", 100, picture("pic.png", std::string(png.begin(), png.end())));
    ASSERT_TRUE(news::load(answer.bytes().data(), uint32_t(answer.bytes().size())));
    ASSERT_TRUE(picturesDone());
    ASSERT_TRUE(run(R"(
        first = news_createNewsImage("a")
        assert(first ~= nil)
        for i = 1, 3 do assert(news_createNewsImage("a"):getName() == first:getName()) end
    )")) << mLastError;
    const Material* material = Material::get("a.png");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getRefCount(), 1);
    EXPECT_EQ(material->getScriptRefs(), 1);
    ASSERT_TRUE(run("Material_release(first:getName())")) << mLastError;
    EXPECT_EQ(Material::get("a.png"), nullptr);
    takeAsserts();
}

// An empty answer means no news: the cache goes, quietly, and the next start shows nothing.
TEST_F(NewsTest, AnEmptyAnswerRemovesTheCacheQuietly) {
    serve(AnswerBuilder().item("n1", 100, picture("p1.png", "P1")).bytes());
    news::init();
    ASSERT_TRUE(answered());
    ASSERT_TRUE(picturesDone());
    ASSERT_TRUE(fs::exists(documents("news/last.data")));
    serve(AnswerBuilder().bytes());
    {
        test::LogCapture log;
        event::send(EVENT_ACCOUNT_ID_CHANGED, nullptr);
        ASSERT_TRUE(answered());
        EXPECT_FALSE(log.contains("News cache")) << log.text();
        EXPECT_FALSE(log.contains("Error has occurred while writing")) << log.text();
    }
    EXPECT_FALSE(fs::exists(documents("news/last.data")));
    news::shutdown();
    news::loadCache();
    EXPECT_TRUE(news::getNews().empty());
}

// A damaged cache leaves the lists empty.
TEST_F(NewsTest, DamagedCacheIsIgnored) {
    mDirs.write("documents/news/last.data", std::string("\xff\xff\xff garbage", 11));
    mDirs.write("documents/news/last.info", "not a plist");
    news::loadCache();
    EXPECT_TRUE(news::getNews().empty());
    EXPECT_FALSE(news::hasMessageOfTheDay());
}

} // namespace news_test
