/*
 * Exercises the register of downloadable packs through its public calls and events, with real zip
 * archives placed in a temporary storage folder. The fixture brings up the storages, events and
 * tasks before the content module and takes them down after it. Tests put archives on disk, ask
 * the module to register, open, check or remove packs, and then compare its records, the log, the
 * files left in storage and the results that the event callbacks gather in globals. Those globals
 * outlive a test, so each setup has to clear them.
 */
#include "native/common/content.h"

#include "native/common/content_download.h"
#include "proto/gs_protocol.pb.h"
#include "tests/native/common/content_harness.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/work_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace content_test {

namespace {

using content_test::Doc;

// Codes from the request-complete event, in order of arrival. They are global because the
// callbacks are free functions with no fixture to write to.
std::vector<int> gResults;
int gSetups = 0;
// The event's data is read as a pointer to an int. The value is copied at once, so nothing here
// depends on the pointer after the callback returns.
void onRequestComplete(uint8_t, void* data) {
    gResults.push_back(*static_cast<int*>(data));
}
void onSetup(uint8_t, void*) {
    ++gSetups;
}

// A vector keeps the order and any repeated keys of the list, so comparing two results also checks
// the order in which names were sent. A map would hide both.
std::vector<std::pair<std::string, std::string>> pairsOf(const gs_protocol::KeyValues& list) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& value : list.values())
        out.emplace_back(value.key(), value.value());
    return out;
}

class ContentTest : public content_test::StorageFixture {
protected:
    void SetUp() override {
        // The base setup has to come first: it gives the module its storage roots and initializes
        // the events that the callbacks below are registered with.
        StorageFixture::SetUp();
        gResults.clear();
        gSetups = 0;
        // Both callbacks are in place before content::init(), so an event raised from then on is
        // recorded.
        event::registerCallback(EVENT_CONTENT_REQUEST_COMPLETE, &onRequestComplete);
        event::registerCallback(EVENT_CONTENT_SETUP, &onSetup);
        content::init();
    }
    void TearDown() override {
        // The module goes first, while the files, events and tasks that the base teardown shuts
        // down are still there.
        content::shutdown();
        StorageFixture::TearDown();
    }
    // An archive at storage/downloadable_content/<path>; returns its content digest.
    std::string installZip(const std::string& path, const content_test::Entries& entries) {
        // The archive is built in scratch and its digest is taken from a copy there too. The
        // helper therefore never opens the installed file, and zipIsOpenedAtPath() in the tests
        // reflects what the module itself opened.
        const std::string bytes = content_test::makeZip(scratch, entries);
        // The path may hold folders, as in "levels/a/b/one.zip", and they must exist before the
        // write. For a bare "packed.zip" the parent is downloadable_content itself.
        std::filesystem::create_directories(
            std::filesystem::path(root.file("storage/downloadable_content/" + path)).parent_path());
        root.write("storage/downloadable_content/" + path, bytes);
        return content_test::contentDigest(scratch, bytes);
    }
};

TEST_F(ContentTest, RegistrationChecksNamesAndBuildsThePath) {
    // initStorages() creates "storage" but not this folder below it. The folder is expected to be
    // there before any pack is registered.
    EXPECT_TRUE(std::filesystem::is_directory(root.file("storage/downloadable_content")));
    const struct {
        const char* name;
        const char* dir;
        const char* zipPath; // null: refused
        const char* message;
    } cases[] = {
        {"pack_1", "", "downloadable_content/pack_1.zip", nullptr},
        {"sub.pack", "levels/a", "downloadable_content/levels/a/sub.pack.zip", nullptr},
        {"", "", nullptr, "Couldn't add content, name is invalid!"},
        {nullptr, "", nullptr, "Couldn't add content, name is invalid!"},
        {"../up", "", nullptr, "is not a valid file name"},
        {"a/b", "", nullptr, "is not a valid file name"},
        {"a b", "", nullptr, "is not a valid file name"},
        {"evil", "../..", nullptr, "has an invalid folder '../..'"},
        {"abs", "/etc", nullptr, "has an invalid folder '/etc'"},
        // As deep as the start's walk counts a pack, and one segment more.
        {"deep", "a/b/c/d/e/f/g", "downloadable_content/a/b/c/d/e/f/g/deep.zip", nullptr},
        {"deeper", "a/b/c/d/e/f/g/h", nullptr, "has a folder 'a/b/c/d/e/f/g/h' of more than 7 segments"},
    };
    // "a/b/c/d/e/f/g" has 7 segments and is accepted, with "/h" it has 8 and is refused. Changing
    // the limit stops the build here until the two folders are changed to match.
    static_assert(content::kMaxPackFolderDepth == 7, "the cases' folders");
    for (const auto& c : cases) {
        // A new capture for each case, so the count of one below covers this case's message alone.
        test::LogCapture log;
        Doc desc;
        desc.elem().addString("dir", c.dir);
        content::ContentData* data = content::addContentInfo(c.name, desc.elem());
        if (!c.zipPath) {
            EXPECT_EQ(data, nullptr) << c.name;
            EXPECT_EQ(log.countOf(c.message), 1u) << log.text();
            continue;
        }
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_STREQ(data->zipPath.c_str(), c.zipPath);
        // "0" is the digest of a pack whose archive isn't on disk; no archive is installed in this
        // test. The same value is sent for such a pack in an update check.
        EXPECT_STREQ(data->md5Value.c_str(), "0");
    }
    test::LogCapture log;
    // One character over the limit. The substr(1) below leaves 127, the longest name accepted.
    const std::string longName(128, 'n');
    EXPECT_EQ(content::addContentInfo(longName.c_str(), plist::Elem()), nullptr);
    EXPECT_TRUE(log.contains("is too long (max len is 127)"));
    EXPECT_NE(content::addContentInfo(longName.substr(1).c_str(), plist::Elem()), nullptr);

    // A known name keeps its record, path and flags.
    Doc other;
    other.elem().addString("dir", "elsewhere");
    other.elem().addBool("require", true);
    content::ContentData* again = content::addContentInfo("pack_1", other.elem());
    EXPECT_STREQ(again->zipPath.c_str(), "downloadable_content/pack_1.zip");
    EXPECT_FALSE(again->require);
    EXPECT_EQ(content::findOrAdd("pack_1"), again);
}

TEST_F(ContentTest, DigestIsTheArchiveContentDigest) {
    // The archive goes to disk before the pack is first asked for, because the digest is read from
    // the record as soon as findOrAdd() returns it.
    const std::string digest = installZip("packed.zip", {{"a.txt", "one"}, {"b.txt", "two"}});
    content::ContentData* data = content::findOrAdd("packed");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->md5Value.c_str(), digest);
    EXPECT_EQ(digest.size(), 32u);
    EXPECT_TRUE(content::isDownloaded("packed"));
    EXPECT_FALSE(content::isDownloaded("absent"));
}

TEST_F(ContentTest, OpensAreCountedAndTheArchiveClosesOnTheLast) {
    installZip("counted.zip", {{"scripts/x.lua", "return 1"}});
    // The count runs 1, 2 here, then 1 and 0 with the closes below. The archive has to stay open
    // at 1 and close at 0.
    ASSERT_TRUE(content::open("counted"));
    ASSERT_TRUE(content::open("counted"));
    EXPECT_TRUE(file::zipIsOpenedAtPath(file::stPersistentStorage, "downloadable_content/counted.zip"));
    // The open pack lies over the game data.
    uint32_t size = 0;
    // The path is asked of the data storage, whose folder has no such file in this test, so the
    // bytes can only come from the open pack. The caller owns the returned buffer and frees it.
    void* bytes = file::readData(file::stData, "scripts/x.lua", file::Reader::Document, &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(bytes), size), "return 1");
    kiv_free(bytes);

    content::close("counted");
    EXPECT_EQ(content::find("counted")->openCount, 1);
    EXPECT_TRUE(file::zipIsOpenedAtPath(file::stPersistentStorage, "downloadable_content/counted.zip"));
    content::close("counted");
    EXPECT_EQ(content::find("counted")->zip, nullptr);
    EXPECT_FALSE(file::zipIsOpenedAtPath(file::stPersistentStorage, "downloadable_content/counted.zip"));
    // One close more than there were opens leaves the count at 0 instead of taking it to -1, which
    // would throw off the pairing of later opens and closes.
    content::close("counted");
    EXPECT_EQ(content::find("counted")->openCount, 0);

    test::LogCapture log;
    EXPECT_FALSE(content::open("missing"));
    EXPECT_TRUE(log.contains("Couldn't open content with name 'missing', zip opening failed!"));
    // The failed open still registered the name, so the record exists, with nothing counted as
    // open.
    EXPECT_EQ(content::find("missing")->openCount, 0);
    EXPECT_FALSE(content::open(""));
    EXPECT_TRUE(log.contains("Content name is invalid!"));
    content::close("never_registered");
    EXPECT_TRUE(log.contains("Couldn't close content with name 'never_registered', because it's not exist!"));
}

TEST_F(ContentTest, SetupTakesTheVersionedListsFirstAndKeepsRequiredAndOpenPacks) {
    installZip("opened.zip", {{"a", "1"}});
    ASSERT_TRUE(content::open("opened"));
    content::addAlwaysRequiredZip("always");
    // Neither open nor always required, and in none of the lists below, so the setup has to drop
    // it.
    content::findOrAdd("dropped");
    Doc config;
    // With a versioned list present the plain "content" list is passed over, which is why "plain"
    // isn't registered. The platform list is taken in addition to the versioned one.
    config.elem().addDict("content_4.0.1").addDict("versioned").addBool("require", true);
    config.elem().addDict("content").addDict("plain");
    config.elem().addDict("content_win32").addDict("platform").addString("dir", "win");
    content::setup(config.elem());
    EXPECT_EQ(gSetups, 1);
    EXPECT_NE(content::find("versioned"), nullptr);
    EXPECT_TRUE(content::find("versioned")->require);
    EXPECT_EQ(content::find("plain"), nullptr);
    EXPECT_STREQ(content::find("platform")->zipPath.c_str(), "downloadable_content/win/platform.zip");
    EXPECT_NE(content::find("always"), nullptr);
    EXPECT_NE(content::find("opened"), nullptr);
    EXPECT_EQ(content::find("dropped"), nullptr);

    // Without a versioned list the plain one counts. "versioned" goes although its entry had
    // "require" set: that flag doesn't carry a pack over to the next setup.
    Doc plainOnly;
    plainOnly.elem().addDict("content").addDict("plain");
    content::setup(plainOnly.elem());
    EXPECT_NE(content::find("plain"), nullptr);
    EXPECT_EQ(content::find("versioned"), nullptr);
    content::close("opened");
}

TEST_F(ContentTest, CheckSendsRequiredPacksArchivesOnDiskAndThePremiumFlag) {
    const std::string extraDigest = installZip("extra.zip", {{"e", "e"}});
    const std::string heldDigest = installZip("held.zip", {{"h", "h"}});
    // Neither file may become a pack: the first has no name before its extension, the second isn't
    // a zip. That leaves needed, held and extra, the three records counted below.
    root.write("storage/downloadable_content/.zip", "x");
    root.write("storage/downloadable_content/notes.txt", "x");
    content::addAlwaysRequiredZip("needed");
    ASSERT_TRUE(content::open("held"));
    {
        test::LogCapture log;
        gs_protocol::KeyValues list;
        content::checkForUpdates(&list);
        // The registered pack comes first, then the archive found on disk. "held" is left out
        // while it is open, though its file is there.
        EXPECT_EQ(pairsOf(list), (std::vector<std::pair<std::string, std::string>>{{"needed", "0"},
                                                                                   {"extra", extraDigest}}));
        EXPECT_TRUE(log.contains("namesToCheck add from gContents: 'needed'"));
        EXPECT_TRUE(log.contains("because it's in use!!!"));
        EXPECT_EQ(content::find("notes"), nullptr);
        EXPECT_EQ(content::getContents().size(), 3u);
    }
    content::close("held");
    content::setPremium(true);
    // Now that "held" is closed the order is needed, held, extra, and the premium flag comes last,
    // at index 3.
    gs_protocol::KeyValues list;
    content::checkForUpdates(&list);
    ASSERT_EQ(list.values_size(), 4);
    EXPECT_EQ(list.values(1).key(), "held"); // registered by its open, before the walk
    EXPECT_EQ(list.values(1).value(), heldDigest);
    EXPECT_EQ(list.values(3).key(), "is_premium");
    // The flag is a single byte of value 1, not the character '1'.
    EXPECT_EQ(list.values(3).value(), std::string(1, '\1'));
}

TEST_F(ContentTest, TooManyNamesAreRefusedAtOnce) {
    // One name more than the 1024 allowed.
    std::vector<SimpleString<128>> names(1025);
    for (size_t i = 0; i < names.size(); ++i)
        names[i].format("p%d", int(i));
    test::AssertCapture asserts;
    test::LogCapture log;
    content::requestNames(names.data(), int(names.size()));
    EXPECT_TRUE(asserts.has("numNames <= 1024"));
    EXPECT_TRUE(log.contains("requestDiffs failed, numNames > ENGINE_CONTENT_MAX_NUM! 1025 > 1024"));
    // The refusal is reported before requestNames() returns: nothing runs between the call and
    // this check. None of the names is registered either.
    EXPECT_EQ(gResults, std::vector<int>{-1});
    EXPECT_TRUE(content::getContents().empty());
}

// Pack lists come from config data and archive names from the disk: too many of them are refused
// with a report, never a fatal assertion, and the register keeps its last good state.
TEST_F(ContentTest, TooManyPacksFromOutsideAreRefusedWithoutAFatalAssertion) {
    // Each case gives an action, the assertion text it must raise, the log line and the request
    // results. A refused config list completes no request, so its results are empty, while refused
    // archives on disk report -1.
    const struct {
        const char* what;
        void (*act)(const test::TempDir& root);
        const char* report;
        const char* message;
        std::vector<int> results;
    } cases[] = {
        {"config list",
         [](const test::TempDir&) {
             Doc config;
             plist::Elem list = config.elem().addDict("content");
             for (int i = 0; i < 1025; ++i)
                 list.addDict(("c" + std::to_string(i)).c_str());
             content::setup(config.elem());
         },
         "gContents.size() + contentList.getNumElems() <= 1024",
         "Content list of 1025 packs refused, the register holds 0 of at most 1024!",
         {}},
        {"archives on disk",
         [](const test::TempDir& root) {
             // Empty files will do, as this case is about the number of names and not what the
             // archives hold.
             for (int i = 0; i < 1025; ++i)
                 root.write("storage/downloadable_content/d" + std::to_string(i) + ".zip", "");
             content::checkForUpdates(nullptr);
         },
         "numNames <= 1024",
         "requestDiffs failed, numNames > ENGINE_CONTENT_MAX_NUM! 1025 > 1024",
         {-1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        content::closeAll();
        gResults.clear();
        test::LogCapture log;
        std::vector<test::RaisedAssert> raised;
        {
            test::AssertCapture asserts;
            c.act(root);
            // Copied out before the capture ends with its block, so the checks below run outside
            // it.
            raised = asserts.raised();
        }
        bool reported = false;
        // Other assertions may be raised as well, but none may be fatal and the expected one must
        // be among them.
        for (const test::RaisedAssert& r : raised) {
            EXPECT_FALSE(r.fatal) << r.expression;
            reported = reported || r.expression == c.report;
        }
        EXPECT_TRUE(reported);
        EXPECT_TRUE(log.contains(c.message)) << log.text();
        EXPECT_EQ(gResults, c.results);
    }
    // The list is refused as a whole; its first 1024 names aren't taken.
    EXPECT_EQ(content::find("c0"), nullptr);
}

// A name asked of (opened, looked for, removed) that no list registered is registered, up to the
// register's capacity: a script asks of any names it likes.
TEST_F(ContentTest, NamesAskedOfAreRegisteredUpToTheCapacity) {
    for (int i = 0; i < content::ENGINE_CONTENT_MAX_NUM; ++i)
        ASSERT_FALSE(content::isDownloaded(("pack" + std::to_string(i)).c_str())) << i;
    ASSERT_EQ(content::getContents().size(), size_t(content::ENGINE_CONTENT_MAX_NUM));
    const test::LogCapture log;
    EXPECT_FALSE(content::isDownloaded("oneMore"));
    EXPECT_FALSE(content::open("oneMore"));
    EXPECT_FALSE(content::remove("oneMore"));
    EXPECT_EQ(content::getContents().size(), size_t(content::ENGINE_CONTENT_MAX_NUM));
    EXPECT_EQ(content::find("oneMore"), nullptr);
    EXPECT_EQ(log.countOf("'oneMore'"), 3u); // a line for each refused call
    // The register lists packs in the order they were added, so "pack7" is at index 7.
    EXPECT_EQ(content::find("pack7"), content::getContents()[7]);
    // No archive of this name was ever on disk, yet the removal succeeds: dropping the record is
    // enough.
    EXPECT_TRUE(content::remove("pack7")); // a removal makes room again
    EXPECT_FALSE(content::isDownloaded("oneMore"));
    EXPECT_NE(content::find("oneMore"), nullptr);
}

// A pack is found by its name without walking the register: finding the first quarter of the
// names costs a name about what finding all of them does (a walk: about 4 times as much, the
// ratio of the average walks; an index: about 1).
TEST_F(ContentTest, FindingAPackCostsTheSameWhereverItWasRegistered) {
    std::vector<std::string> names;
    for (int i = 0; i < content::ENGINE_CONTENT_MAX_NUM; ++i) {
        names.push_back("pack" + std::to_string(i));
        ASSERT_NE(content::findOrAdd(names.back().c_str()), nullptr);
    }
    const auto findFirst = [&names](size_t count) {
        // The returned function runs after findFirst() has returned, so it needs its own copy of
        // count. The names live in the test body and can be referenced.
        return [&names, count] {
            for (size_t i = 0; i < count; ++i)
                if (!content::find(names[i].c_str())) ADD_FAILURE() << names[i];
        };
    };
    // 256 names against all 1024. A walk would average about 128 steps a name for the first set
    // and 512 for the second, so the limit of 2 lies clearly between a walk and an index.
    EXPECT_TRUE(test::costRatioBelow(2.0, {findFirst(names.size() / 4), double(names.size() / 4)},
                                     {findFirst(names.size()), double(names.size())}));
}

// The archive path must hold the whole folder and name: a cut one would be shared by other packs.
TEST_F(ContentTest, FolderTooLongForTheArchivePathIsRefused) {
    const std::string fits(228, 'd'); // "downloadable_content/" + dir + "/a.zip" is 255 characters
    const std::string tooLong(229, 'd');
    // The limit applies to the whole path. With 229 characters of folder even a one-letter name
    // makes 256, and with 228 the second letter of "bb" does the same.
    const struct {
        const std::string* dir;
        const char* name;
        bool registered;
    } cases[] = {
        {&fits, "a", true},
        {&tooLong, "b", false},
        {&tooLong, "c", false},
        {&fits, "bb", false},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        Doc desc;
        desc.elem().addString("dir", c.dir->c_str());
        content::ContentData* data = content::addContentInfo(c.name, desc.elem());
        if (!c.registered) {
            EXPECT_EQ(data, nullptr) << c.name;
            EXPECT_TRUE(log.contains("has a folder too long for its archive path!")) << c.name;
            continue;
        }
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_EQ(std::string(data->zipPath.c_str()),
                  "downloadable_content/" + *c.dir + "/" + c.name + ".zip");
    }
    EXPECT_EQ(content::getContents().size(), 1u);
}

// The application start answer's "update_static_content" element.
struct StartInfo {
    Doc doc;
    // Adds one pack's record under its own key. A null name leaves the "name" entry out, which
    // gives the tests a record that names no pack.
    plist::Elem record(const char* key, const char* name, const char* type) {
        plist::Elem r = doc.elem().addDict(key);
        if (name) r.addString("name", name);
        r.addString("type", type);
        r.addString("url", "https://127.0.0.1/files/x");
        r.addInt("size", 10);
        r.addString("state", "0123456789abcdef0123456789abcdef");
        return r;
    }
    void post() {
        plist::Elem elem = doc.elem();
        // The event carries the address of a local element, so its handlers have to finish inside
        // send(). The tests rely on this too, checking the effects right after post().
        event::send(EVENT_CONTENT_START_INFO, &elem);
    }
};

TEST_F(ContentTest, DeleteAnswersRemoveClosedPacksAndKeepOpenOnes) {
    // Only placed on disk: the test never registers "gone" itself, and the delete answer has to
    // work from the name alone.
    installZip("gone.zip", {{"g", "g"}});
    installZip("busy.zip", {{"b", "b"}});
    ASSERT_TRUE(content::open("busy"));
    StartInfo answer;
    answer.doc.elem().addString("info", "server says hi");
    answer.record("1", "gone", "delete");
    answer.record("2", "busy", "delete");
    answer.record("3", nullptr, "full");
    answer.record("4", "fresh", "full");
    test::LogCapture log;
    answer.post();
    // One result for the whole answer, not one for each record, and the record without a name
    // doesn't turn it into a failure.
    EXPECT_EQ(gResults, std::vector<int>{0});
    EXPECT_TRUE(log.contains("Content update request was successfull:\nserver says hi"));
    EXPECT_FALSE(storedExists("downloadable_content/gone.zip"));
    EXPECT_EQ(content::find("gone"), nullptr);
    EXPECT_TRUE(log.contains("Removed file 'downloadable_content/gone.zip' with result: 1"));
    EXPECT_TRUE(storedExists("downloadable_content/busy.zip"));
    EXPECT_NE(content::find("busy"), nullptr);
    EXPECT_TRUE(log.contains("Content with name '' not registered!"));
    ASSERT_EQ(content::getDownloads().size(), 1u);
    EXPECT_EQ(content::getDownloads()[0].contentData, content::find("fresh"));
    EXPECT_STREQ(content::getDownloadURL("fresh"), "https://127.0.0.1/files/x");
    content::close("busy");
}

TEST_F(ContentTest, StartAnswerWithAnErrorReportsItsCode) {
    Doc doc;
    plist::Elem error = doc.elem().addDict("error");
    error.addInt("code", 42);
    error.addString("message", "no packs");
    plist::Elem elem = doc.elem();
    test::LogCapture log;
    event::send(EVENT_CONTENT_START_INFO, &elem);
    // The server's code is passed on as the request's result, where an accepted answer gives 0.
    EXPECT_EQ(gResults, std::vector<int>{42});
    EXPECT_TRUE(log.contains("Content update from application start request was failed with error code '42' "
                             "and msg is 'no packs'"));
}

TEST_F(ContentTest, RemoveClosesDeletesAndUnregisters) {
    installZip("old.zip", {{"o", "o"}});
    // Left open on purpose. content::remove() closes an open pack and deletes it, whereas a
    // "delete" answer leaves an open pack alone.
    ASSERT_TRUE(content::open("old"));
    EXPECT_TRUE(content::remove("old"));
    EXPECT_FALSE(storedExists("downloadable_content/old.zip"));
    EXPECT_EQ(content::find("old"), nullptr);
    EXPECT_FALSE(file::zipIsOpenedAtPath(file::stPersistentStorage, "downloadable_content/old.zip"));
}

// A pack's removal, by the caller or by a "delete" answer, takes the folders below
// downloadable_content that its archive leaves empty, and keeps every folder that holds anything.
TEST_F(ContentTest, ARemovedPackTakesTheFoldersItLeavesEmpty) {
    for (const bool byAnswer : {false, true}) {
        SCOPED_TRACE(byAnswer ? "a delete answer" : "content::remove");
        installZip("levels/a/b/one.zip", {{"o", "o"}});
        installZip("levels/keep.zip", {{"k", "k"}});
        Doc desc;
        // The record needs the folder, or its path would be downloadable_content/one.zip and the
        // installed archive wouldn't be the one removed.
        desc.elem().addString("dir", "levels/a/b");
        ASSERT_NE(content::addContentInfo("one", desc.elem()), nullptr);
        if (byAnswer) {
            StartInfo answer;
            answer.record("1", "one", "delete");
            answer.post();
        } else {
            EXPECT_TRUE(content::remove("one"));
        }
        EXPECT_EQ(content::find("one"), nullptr);
        // Without one.zip, "b" is empty and goes, which empties "a" and takes it as well. "levels"
        // stays because keep.zip is in it.
        EXPECT_FALSE(std::filesystem::exists(root.file("storage/downloadable_content/levels/a")));
        EXPECT_TRUE(storedExists("downloadable_content/levels/keep.zip"));
        EXPECT_TRUE(std::filesystem::is_directory(root.file("storage/downloadable_content")));
    }
}

TEST_F(ContentTest, CheckPathFromTheDefineServiceMustBeAPathOrHttps) {
    const struct {
        const char* given;
        const char* path;
    } cases[] = {
        {"proto_gs_api/static_content/v2", "proto_gs_api/static_content/v2"},
        {"https://content.test/check", "https://content.test/check"},
        {"http://content.test/check", "proto_gs_api/static_content/check_updates"},
        {"", "proto_gs_api/static_content/check_updates"},
    };
    for (const auto& c : cases) {
        // The cases share one module, so their order matters: the http address comes after an
        // accepted https one and must bring back the default path, not keep the previous value.
        content::setCheckPath(c.given);
        EXPECT_STREQ(content::getCheckPath(), c.path) << c.given;
    }
}

} // namespace

} // namespace content_test
