// A quest's content pack for real: the game-server stand-in answers the pack check, the HTTPS
// server serves the archive, and the quest opens what arrived; packs that cannot be had or opened
// are never reported loaded.
#include "native/common/content.h"
#include "native/core/file.h"
#include "native/core/platform.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "native/network/stream/network_stream.h"
#include "proto/quests.pb.h"
#include "sources/gameapi/logic/quests/quest_list.h"
#include "tests/native/common/content_harness.h"
#include "tests/sources/gameapi/logic/server_actions_fixture.h"
#include "tests/support/https_server.h"
#include "tests/support/log_capture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace quest_pack_test {

using gameAPI::Quest;
using gameAPI::QuestList;
using test::GameAnswer;
using test::GameRequest;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;

const std::string kCheckPath = "/proto_gs_api/static_content/check_updates";
const std::string kPack = "quest_star";

test::HttpsServer& files() {
    static test::HttpsServer instance;
    return instance;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class QuestPackTest : public test::ServerActionsFixture {
protected:
    void SetUp() override {
        ServerActionsFixture::SetUp();
        ASSERT_TRUE(files().running());
        files().clearFiles();
        content_test::initStorages(mRoot);
        // One trust file for both servers: the check goes to the stand-in, the archive to the other.
        mRoot.write("ca.pem", readFile(server().caFile()) + "\n" + readFile(files().caFile()));
        kiv_curl::setCaFile(mRoot.file("ca.pem").c_str());
        ASSERT_TRUE(network_stream::init());
        // A large disk: the download starts with its bytes and the reserve free.
        platform::setGetFreeSpaceCallback([](const char*) -> int64_t { return int64_t(1) << 40; });
        content::init();
        plist::Elem entry = install(config::getIndexByName("quests")).addArray("main").addDict(nullptr);
        entry.addString("name", "star");
        entry.addString("action", "client_manual");
        entry.addInt("amount", 1);
        entry.addBool("downloadable", true);
    }
    void TearDown() override {
        mBase.reset(); // the quests leave the content events first
        content::shutdown();
        network_stream::shutdown();
        file::shutdown();
        ServerActionsFixture::TearDown();
    }
    // The own base with the downloadable quest "star", active in group "main".
    Quest* ownQuest() {
        ProfileBuilder builder(pd::MODE_OWN);
        builder.unlock(game_logic::unlocks::QUESTS, game_logic::unlocks::OPENED).crystals(0);
        game_logic::quests::Quest* record = builder.edit().add_quests();
        record->set_name("star");
        record->set_group("main");
        make(builder.build());
        attachRecordingHandler();
        Quest* quest = mBase->getQuests()->getQuestByName("star");
        EXPECT_NE(quest, nullptr);
        return quest;
    }
    // The stand-in's check answer: the pack is served at url with its content digest.
    void answerCheck(const std::string& url, const std::string& archive) {
        content_test::Doc answer;
        plist::Elem record = answer.elem().addDict("0");
        record.addString("name", kPack.c_str());
        record.addString("type", "full");
        record.addString("url", url.c_str());
        record.addInt("size", int(archive.size()));
        record.addString("state", content_test::contentDigest(mScratch, archive).c_str());
        const std::string body = answer.bytes();
        server().setHandler(kCheckPath, [body](const GameRequest&) { return GameAnswer::served(body); });
    }
    size_t checks() const {
        size_t count = 0;
        for (const GameRequest& request : server().requests())
            count += request.path == kCheckPath;
        return count;
    }
    std::string packPath() const { return mRoot.file("storage/downloadable_content/" + kPack + ".zip"); }
    int openCount() const {
        const content::ContentData* data = content::find(kPack.c_str());
        return data ? data->openCount : 0;
    }

    test::TempDir mRoot;
    test::TempDir mScratch;
};

TEST_F(QuestPackTest, ThePackIsDownloadedOpenedAndRemovedWithTheClaim) {
    Quest* quest = ownQuest();
    ASSERT_NE(quest, nullptr);
    ASSERT_TRUE(quest->isDownloadable());
    const std::string archive = content_test::makeZip(mScratch, {{"textures/star.txt", "a star"}});
    files().setFile("quest_star.zip", archive);
    answerCheck(files().url("/files/quest_star.zip"), archive);

    EXPECT_FALSE(quest->isResourcesLoaded()); // not on disk: the download starts
    EXPECT_EQ(quest->getResourcesState(), Quest::rsDownloading);
    EXPECT_FALSE(quest->isResourcesLoaded()); // asked once only
    ASSERT_TRUE(pumpUntil([quest] { return quest->getResourcesState() == Quest::rsLoaded; }));
    EXPECT_EQ(checks(), 1u);
    EXPECT_EQ(server().lastRequest().param(kPack), "0"); // nothing of it on disk yet
    EXPECT_EQ(files().fileRequests("quest_star.zip"), 1);
    EXPECT_EQ(calls(), "onQuestContentDownloadingComplete");
    EXPECT_EQ(content_test::readZip(packPath()), (content_test::Entries{{"textures/star.txt", "a star"}}));
    EXPECT_TRUE(quest->isResourcesLoaded());
    EXPECT_EQ(openCount(), 1); // opened once, not again when asked again

    // The claimed quest gives its pack up.
    quest->setCompleteManual();
    ASSERT_TRUE(mBase->getQuests()->claimRewardForActiveQuest("main"));
    EXPECT_EQ(quest->getResourcesState(), Quest::rsNotLoaded);
    EXPECT_FALSE(std::filesystem::exists(packPath()));
    EXPECT_EQ(files().fileRequests("quest_star.zip"), 1);
}

TEST_F(QuestPackTest, APackThatCannotBeHadOrOpenedIsNotLoaded) {
    const std::string archive = content_test::makeZip(mScratch, {{"textures/star.txt", "a star"}});
    const struct {
        const char* name;
        std::function<void()> arrange; // the packs on disk and on the servers
        std::string log;               // the quest's line once the outcome is known
        int state;
        size_t checks;
    } cases[] = {
        {"a pack on disk that is no archive",
         [&] {
             std::filesystem::create_directories(std::filesystem::path(packPath()).parent_path());
             mRoot.write("storage/downloadable_content/" + kPack + ".zip", "not a zip archive");
         },
         "isResourcesLoaded() can't open content.", Quest::rsNotLoaded, 0},
        {"the check refused",
         [] {
             server().setHandler(
                 kCheckPath, [](const GameRequest&) { return GameAnswer::refused(500, "INTERNAL", "busy"); });
         },
         "onEvent() EVENT_CONTENT_REQUEST_COMPLETE error.", Quest::rsDownloading, 1},
        {"the archive not served", [&] { answerCheck(files().url("/files/missing.zip"), archive); },
         "onEvent() EVENT_CONTENT_DOWNLOADING_ERROR.", Quest::rsDownloading, 1},
        {"an archive other than the one checked",
         [&] {
             files().setFile("quest_star.zip", content_test::makeZip(mScratch, {{"other.txt", "x"}}));
             answerCheck(files().url("/files/quest_star.zip"), archive);
         },
         "onEvent() EVENT_CONTENT_DOWNLOADING_ERROR.", Quest::rsDownloading, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().reset();
        files().clearFiles();
        content::remove(kPack.c_str());
        Quest* quest = ownQuest();
        ASSERT_NE(quest, nullptr);
        c.arrange();
        test::LogCapture log;
        EXPECT_FALSE(quest->isResourcesLoaded());
        ASSERT_TRUE(pumpUntil([&] { return log.contains(c.log) && !content::isUpdating(); })) << log.text();
        EXPECT_EQ(quest->getResourcesState(), c.state);
        // Asked again: still not loaded, and no second download while the first failed.
        EXPECT_FALSE(quest->isResourcesLoaded());
        EXPECT_EQ(quest->getResourcesState(), c.state);
        EXPECT_EQ(checks(), c.checks);
        EXPECT_EQ(openCount(), 0);
        EXPECT_EQ(calls(), "");
        mAsserts->clear();
    }
}

} // namespace quest_pack_test
