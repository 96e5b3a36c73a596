#include "sources/gameapi/protocol/image_loader.h"

#include "native/core/disk_ledger.h"
#include "native/core/plist/ledger.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "tests/sources/gameapi/services/service_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace image_loader_test {

namespace loader = gameAPI::image_loader;
namespace fs = std::filesystem;

class LoadedNames : public event::Listener {
public:
    void onEvent(uint8_t, void* data) override { names.push_back(static_cast<const char*>(data)); }
    std::vector<std::string> names;
};

class ImageLoaderTest : public test::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        event::registerListener(EVENT_GAME_IMAGE_LOADED, &mLoaded);
        loader::init();
    }
    void TearDown() override {
        loader::shutdown();
        event::unregisterListener(EVENT_GAME_IMAGE_LOADED, &mLoaded);
        ServiceFixture::TearDown();
    }
    bool loaded(const char* name) {
        return pumpUntil([name] { return loader::isLoaded(name); });
    }
    void restart() {
        loader::shutdown();
        loader::init();
    }
    LoadedNames mLoaded;
};

TEST_F(ImageLoaderTest, ExtensionComesFromTheLastPathSegment) {
    const struct {
        const char* url;
        const char* extension;
    } cases[] = {
        {"https://h/p/pic.png", ".png"},
        {"https://h/p/pic.png?v=3", ".png"},
        {"https://h/p/pic.webp#top", ".webp"},
        {"https://cdn.host.com/p/pic", ""},
        {"https://cdn.host.com", ""},
        {"https://h/a.b/pic", ""},
        {"https://h/p/pic.", ""},
        {"https://h/p/pic.p/g", ""},
        {"https://h/p/pic.pn-g", ""},
        {"https://h/p/.png", ".png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loader::extensionOf(c.url), c.extension) << c.url;
}

TEST_F(ImageLoaderTest, RequestDownloadsOnceAndKeepsItAcrossARestart) {
    files().setFile("a.png", "PNG-A");
    const std::string url = files().url("/files/a.png?v=2");
    EXPECT_TRUE(loader::request("offers", "back", url.c_str()));
    EXPECT_TRUE(loader::request("offers", "back", url.c_str())); // on its way: no second download
    ASSERT_TRUE(loaded("back"));
    EXPECT_EQ(files().fileRequests("a.png"), 1);
    EXPECT_STREQ(loader::getPath("back"), "offers/back.png");
    EXPECT_EQ(test::readText(documents("offers/back.png")), "PNG-A");
    EXPECT_EQ(mLoaded.names, std::vector<std::string>{"back"});

    restart();
    EXPECT_TRUE(loader::isLoaded("back")); // from the index, no download
    EXPECT_EQ(files().fileRequests("a.png"), 1);

    // A new URL replaces the old picture.
    files().setFile("b.jpg", "JPG-B");
    EXPECT_TRUE(loader::request("offers", "back", files().url("/files/b.jpg").c_str()));
    EXPECT_FALSE(fs::exists(documents("offers/back.png")));
    ASSERT_TRUE(loaded("back"));
    EXPECT_STREQ(loader::getPath("back"), "offers/back.jpg");
}

// Pictures past their share on disk make room by age: the oldest picture leaves the index first,
// then its file goes, and the pictures stay within the share; the next start lists the others.
TEST_F(ImageLoaderTest, PicturesPastTheirShareMakeRoomWithTheOldest) {
    const std::string bytes(3000, 'p');
    disk::_setShare(disk::Kind::pictures, 3 * 3000 + 4096 + 2048, 0);
    const char* const names[] = {"p0", "p1", "p2", "p3"};
    for (int i = 0; i < 4; ++i) {
        files().setFile(std::string(names[i]) + ".png", bytes);
        ASSERT_TRUE(loader::request("offers", names[i],
                                    files().url("/files/" + std::string(names[i]) + ".png").c_str()));
        ASSERT_TRUE(loaded(names[i])) << names[i];
        // The files' times order them, whatever the clock's step between saves.
        const std::string full = documents("offers/" + std::string(names[i]) + ".png");
        const struct timespec times[2] = {{1000 + i, 0}, {1000 + i, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, full.c_str(), times, 0), 0);
        EXPECT_LE(disk::bytesOf(disk::Kind::pictures), disk::shareBytes(disk::Kind::pictures)) << i;
    }
    EXPECT_FALSE(fs::exists(documents("offers/p0.png")));
    EXPECT_FALSE(loader::isLoaded("p0"));
    restart();
    EXPECT_FALSE(loader::isLoaded("p0")) << "the index no longer lists the oldest";
    for (const char* name : {"p1", "p2", "p3"})
        EXPECT_TRUE(loader::isLoaded(name)) << name;
    disk::_setShare(disk::Kind::pictures, 0, 0);
}

// The index is kept as the picture index whether it was restored or made fresh for the first
// picture: charged while it stands, with its entries, and given back at the shutdown. Before, a
// fresh index was charged nothing.
TEST_F(ImageLoaderTest, TheIndexIsChargedAsThePictureIndexFromItsFirstEntry) {
    const auto charged = [] { return ledger::charged(plist::Kept::pictureIndex); };
    const uint64_t fresh = charged(); // the start made an empty index: no file to restore
    loader::shutdown();
    const uint64_t none = charged();
    EXPECT_GT(fresh, none);
    loader::init();
    files().setFile("a.png", "PNG-A");
    ASSERT_TRUE(loader::request("offers", "back", files().url("/files/a.png").c_str()));
    ASSERT_TRUE(loaded("back"));
    EXPECT_GT(charged(), fresh);
    restart();
    EXPECT_TRUE(loader::isLoaded("back"));
    EXPECT_GT(charged(), none);
    loader::shutdown();
    EXPECT_EQ(charged(), none);
    loader::init();
}

// The index grown to its share's edge, one picture after another: every index saved is read
// back whole by the next start, and the picture the index cannot hold (its share full, or its
// load refusing the saved index) is said once, removed with its file, and leaves the index
// written before it byte for byte.
TEST_F(ImageLoaderTest, AnIndexAtItsSharesEdgeIsReadBackWholeAndAPictureItCannotHoldGoes) {
    struct Figure {
        Figure() { ledger::_setTotal(640u << 10); } // the index's share: 16 KiB
        ~Figure() { ledger::_setTotal(0); }
    } figure;
    restart();
    files().setFile("a.png", "PNG-A");
    std::vector<std::string> kept;
    std::string before;
    std::string refused;
    test::LogCapture log;
    // The door's line, or the share's when the index's growth passes it first.
    const auto refusals = [&] {
        return log.countOf("it is not saved") + log.countOf("would pass what the program keeps");
    };
    for (int i = 0; i < 1000 && refused.empty(); ++i) {
        const std::string name = "picture_with_a_long_name_" + std::to_string(i);
        before = test::readText(documents("il"));
        ASSERT_TRUE(
            loader::request("offers", name.c_str(), (files().url("/files/a.png") + "?" + name).c_str()));
        ASSERT_TRUE(pumpUntil([&] { return loader::isLoaded(name.c_str()) || !loader::find(name.c_str()); }));
        if (loader::isLoaded(name.c_str())) {
            kept.push_back(name);
            continue;
        }
        refused = name;
    }
    ASSERT_FALSE(refused.empty()) << "the share never filled";
    ASSERT_GT(kept.size(), 10u);
    EXPECT_EQ(refusals(), 1u) << log.text();
    EXPECT_TRUE(log.contains("Picture '" + refused + "' could not be saved"));
    printf("%zu pictures listed, the next refused by %s\n", kept.size(),
           log.contains("it is not saved") ? "the save door" : "the index's share");
    EXPECT_FALSE(fs::exists(documents("offers/" + refused + ".png"))) << "no file the index does not list";
    EXPECT_TRUE(test::readText(documents("il")) == before) << "the index written before stays";
    restart();
    EXPECT_EQ(loader::getNumImages(), int(kept.size()));
    for (const std::string& name : kept)
        EXPECT_TRUE(loader::isLoaded(name.c_str())) << name;
    EXPECT_EQ(refusals(), 1u) << "the next start read the index whole";
}

// One download serves every picture waiting for its URL.
TEST_F(ImageLoaderTest, OneDownloadServesEveryWaitingPicture) {
    files().setFile("shared.png", "SHARED");
    const std::string url = files().url("/files/shared.png");
    EXPECT_TRUE(loader::request("offers", "first", url.c_str()));
    EXPECT_TRUE(loader::request("shop", "second", url.c_str()));
    ASSERT_TRUE(loaded("first"));
    ASSERT_TRUE(loaded("second"));
    EXPECT_EQ(files().fileRequests("shared.png"), 1);
    EXPECT_EQ(test::readText(documents("shop/second.png")), "SHARED");
}

// Nothing reaches the disk that the checked helper refuses, that failed, or has no extension.
TEST_F(ImageLoaderTest, RefusedNamesFailedDownloadsAndBadURLsWriteNothing) {
    test::LogCapture log;
    files().setFile("c.png", "PNG-C");
    files().setFile("c", "NO-EXTENSION");
    const std::string good = files().url("/files/c.png");
    const struct {
        const char* dir;
        const char* name;
        std::string url;
    } cases[] = {
        {"offers", "../escape", good},
        {"../up", "pic", good},
        {"/abs", "pic2", good},
        {"offers", "noext", files().url("/files/c")},
        {"offers", "missing", files().url("/status/404.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(loader::request(c.dir, c.name, c.url.c_str()));
    }
    files().setFile("done.png", "DONE");
    EXPECT_TRUE(loader::request("offers", "done", files().url("/files/done.png").c_str()));
    ASSERT_TRUE(loaded("done"));
    // Refused saves forget their picture; the failed download is logged and keeps it.
    ASSERT_TRUE(pumpUntil([&] {
        return !loader::find("../escape") && !loader::find("pic") && !loader::find("pic2") &&
               !loader::find("noext") && log.contains("Picture download of '" + cases[4].url + "' failed");
    }));
    EXPECT_NE(loader::find("missing"), nullptr);
    for (const auto& c : cases)
        EXPECT_FALSE(loader::isLoaded(c.name)) << c.name;
    EXPECT_FALSE(fs::exists(mRoots[0] + "/escape.png"));
    EXPECT_FALSE(fs::exists(documents("offers/missing.png")));
    EXPECT_EQ(mLoaded.names, std::vector<std::string>{"done"});
    EXPECT_FALSE(loader::request("", "x", "u"));
    EXPECT_FALSE(loader::request("d", nullptr, "u"));
    EXPECT_FALSE(loader::request("d", "x", ""));
    takeAsserts();
}

// At start entries whose file is gone are dropped; only checked paths are deleted.
TEST_F(ImageLoaderTest, IndexIsCleanedAtStart) {
    loader::shutdown();
    writeFile("documents/offers/kept.png", "K");
    mDirs.write("outside.png", "O");
    const std::string index = test::plistBytes([](plist::Elem d) {
        auto add = [&](const char* name, const char* path) {
            plist::Elem e = d.addDict(name);
            e.addString("dir", "offers");
            e.addString("url", "https://127.0.0.1/x.png");
            e.addString("path", path);
        };
        add("kept", "offers/kept.png");
        add("gone", "offers/gone.png");
        add("evil", "../outside.png");
    });
    mDirs.write("documents/il", index);
    loader::init();
    EXPECT_TRUE(loader::isLoaded("kept"));
    EXPECT_FALSE(loader::isLoaded("gone"));
    EXPECT_EQ(loader::find("evil"), nullptr);
    EXPECT_TRUE(fs::exists(mDirs.file("outside.png"))); // never deleted through the index
    EXPECT_EQ(loader::getNumImages(), 1);
}

// An index entry is trusted only with the path the loader would have saved it under: a changed
// index cannot make the start or the own-base clean-up delete another document. A picture of the
// pictures' folders that no entry rightly names (offers/other.png) is the pictures' own file the
// index does not list, and goes at the start.
TEST_F(ImageLoaderTest, AChangedIndexDeletesNoOtherDocument) {
    loader::shutdown();
    const char* victims[] = {"profile",     "news/last.info", "offers/other.png", "offers/mine.png",
                             "news/n1.png", "save/data.bin",  "offers/deep/x.png"};
    for (const char* victim : victims)
        writeFile(std::string("documents/") + victim, "V");
    const struct {
        const char* name;
        const char* dir;
        const char* url;
        const char* path;
    } entries[] = {
        {"nourl", "offers", "", "profile"},
        {"nodir", "", "https://127.0.0.1/x.png", "profile"},
        {"info", "offers", "https://127.0.0.1/x.png", "news/last.info"},
        {"another", "offers", "https://127.0.0.1/x.png", "offers/other.png"},
        {"mine", "offers", "https://127.0.0.1/x.png", "offers/mine.png"},
        {"ext", "offers", "https://127.0.0.1/x.jpg", "offers/ext.png"},
        // Entries that name a file the way a save would, but no picture of the loader's own.
        {"last", "news", "https://127.0.0.1/x.info", "news/last.info"},
        {"n1", "news", "https://127.0.0.1/x.png", "news/n1.png"},
        {"data", "save", "https://127.0.0.1/x.bin", "save/data.bin"},
        {"x", "offers/deep", "https://127.0.0.1/x.png", "offers/deep/x.png"},
    };
    const std::string index = test::plistBytes([&entries](plist::Elem d) {
        for (const auto& e : entries) {
            plist::Elem entry = d.addDict(e.name);
            entry.addString("dir", e.dir);
            entry.addString("url", e.url);
            entry.addString("path", e.path);
        }
    });
    mDirs.write("documents/il", index);
    loader::init();
    EXPECT_EQ(loader::getNumImages(), 1);
    EXPECT_TRUE(loader::isLoaded("mine"));
    ownBase();
    event::send(EVENT_GAME_START_LISTEN_INPUT, nullptr); // "mine" unused: its own file goes
    EXPECT_EQ(loader::getNumImages(), 0);
    EXPECT_FALSE(fs::exists(documents("offers/mine.png")));
    EXPECT_FALSE(fs::exists(documents("offers/other.png")));
    for (const char* victim :
         {"profile", "news/last.info", "news/n1.png", "save/data.bin", "offers/deep/x.png"})
        EXPECT_TRUE(fs::exists(documents(victim))) << victim;
}

// The clean-up in the own base removes what nobody asked for since the start.
TEST_F(ImageLoaderTest, UnusedPicturesAreRemovedInTheOwnBase) {
    files().setFile("u.png", "U");
    files().setFile("v.png", "V");
    ASSERT_TRUE(loader::request("offers", "unused", files().url("/files/u.png").c_str()));
    ASSERT_TRUE(loader::request("offers", "used", files().url("/files/v.png").c_str()));
    ASSERT_TRUE(loaded("unused"));
    ASSERT_TRUE(loaded("used"));
    restart(); // both restored, neither asked for yet
    ASSERT_TRUE(loader::request("offers", "used", files().url("/files/v.png").c_str()));

    event::send(EVENT_GAME_START_LISTEN_INPUT, nullptr); // no base: nothing happens
    EXPECT_TRUE(loader::isLoaded("unused"));
    ownBase();
    event::send(EVENT_GAME_START_LISTEN_INPUT, nullptr);
    EXPECT_FALSE(loader::isLoaded("unused"));
    EXPECT_FALSE(fs::exists(documents("offers/unused.png")));
    EXPECT_TRUE(loader::isLoaded("used"));
    restart();
    EXPECT_EQ(loader::find("unused"), nullptr); // the index was saved without it
    EXPECT_TRUE(loader::isLoaded("used"));
}

TEST_F(ImageLoaderTest, RemoveAndPathOfUnknownPictures) {
    EXPECT_FALSE(loader::remove("nobody"));
    EXPECT_EQ(loader::getPath("nobody"), nullptr);
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{"image && !image->pathToFile.empty()"});
}

} // namespace image_loader_test
