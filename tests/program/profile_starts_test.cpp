// The program started and ended again and again against the stand-in server program, as a player
// does: what the server stores as "profileServer" is read at each start, and a value the program
// does not take, or a profile its next load would refuse, never replaces the server's copy.
#include "tests/platform/child_environment.h"
#include "tests/program/standin_process.h"
#include "tests/support/dearest_shapes.h"
#include "tests/support/plist_bytes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace profile_starts_test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStepLimit = std::chrono::seconds(240); // only a hang reaches it

// What the program says once the scripts have loaded the profiles it took from the own base's
// answer: what each start judges (the load and the exit's save) follows it.
const char* const kLoadedWord = "The profiles are loaded for the game";

class ProfileStartsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mStandin.start(mServer, &mSettings)) << mServer.read("standin.txt");
        // A new player's first start plays the offline tutorial; the starts after it reach the
        // stand-in once the tutorial's state is gone.
        const std::string first = startAndEnd({"Request star base with action "});
        ASSERT_NE(first.find("Request star base with action "), std::string::npos) << first;
        std::filesystem::remove(mProgram.file("documents/om"));
    }

    // The program started in its folder until its log says one of words, then ended as a
    // termination ends it; the log of that start.
    std::string startAndEnd(const std::vector<std::string>& words) {
        std::filesystem::remove(mProgram.file("log.txt"));
        const std::string program = mProgramPath.empty()
                                        ? (standin_process::buildDir() / "sources" / "root" / "orlq").string()
                                        : mProgramPath;
        int error = 0;
        const pid_t pid = platform_test::spawnChild(program, {}, platform_test::programSettings(mSettings),
                                                    mProgram.path(), mProgram.file("output.txt"), &error);
        if (pid == 0) {
            ADD_FAILURE() << "cannot start the program: " << error;
            return "";
        }
        const auto said = [&] {
            const std::string log = mProgram.read("log.txt");
            for (const std::string& word : words)
                if (log.find(word) != std::string::npos) return true;
            return false;
        };
        const auto deadline = Clock::now() + kStepLimit;
        while (!said() && Clock::now() < deadline && waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(said()) << mProgram.read("output.txt");
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << mProgram.read("output.txt");
        return mProgram.read("log.txt");
    }

    // From now on the starts run the program beside a copy of its resources whose game script ends
    // with chunk: the platform finds the resources beside the program it runs.
    void useScripts(const std::string& chunk) {
        mProgramPath = standin_process::programWithScript(mCopy, "scripts/GameLogic.lua", chunk);
    }

    std::string stored() const { return mServer.read("state/values/profileServer"); }
    void store(const std::string& bytes) const {
        mServer.write("state/values/profileServer", bytes);
        std::filesystem::remove(mServer.file("state/values/profileServerMD5"));
    }

    test::TempDir mServer;
    test::TempDir mProgram;
    test::TempDir mCopy;      // the program and its resources, for useScripts
    std::string mProgramPath; // empty: the built program
    platform_test::Settings mSettings;
    standin_process::Standin mStandin;
};

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

const char* const kRefusedEdit = "plist: an edit of the server profile is refused";
const char* const kRefusedLocalEdit = "plist: an edit of the local profile is refused";

// A Dict of 350,000 Bools with distinct 3-byte names and the field an older writer gave it is
// taken at each of three starts; the exit's record would grow it past what it held as taken and is
// refused at the edit, and saved with the writer's own field it is more than the next load takes,
// so it is not uploaded and the server keeps every member. Values the program does not take (no plist,
// a profile cut in half, 345,000 members whose field a load refuses) stay on the server byte for
// byte through two starts.
TEST_F(ProfileStartsTest, TheServersProfileIsReadAtEachStartAndNeverReplacedByWhatTheProgramCouldNotTake) {
    const std::string whole = test::worstDictBytes(2100017);
    const struct {
        const char* name;
        std::string bytes;
        int starts;
        const char* word;   // what each start says of it
        const char* atExit; // and of its upload, or null
    } cases[] = {
        {"350,000 members", whole, 3, "The server profile of 2100017 bytes is taken, 350000 members",
         "Couldn't save profile. The server profile: a binary document of 2100017 bytes would need "},
        {"10 bytes of no plist", "0123456789", 2, "The server profile is no plist document", nullptr},
        {"a profile cut in half", whole.substr(0, whole.size() / 2), 2, "Couldn't read profile plist data",
         nullptr},
        {"345,000 members, the writer's field", test::worstDictBytes(2070017, false, 8 + 16 * 345000), 2,
         "Couldn't read profile plist data", nullptr},
    };
    for (const auto& c : cases) {
        store(c.bytes);
        for (int start = 1; start <= c.starts; ++start) {
            SCOPED_TRACE(std::string(c.name) + ", start " + std::to_string(start));
            const std::string log = startAndEnd({kLoadedWord});
            EXPECT_NE(log.find(c.word), std::string::npos) << log;
            if (c.atExit) {
                EXPECT_NE(log.find(c.atExit), std::string::npos) << log;
                EXPECT_EQ(log.find(c.atExit), log.rfind(c.atExit)) << "said once an exit: " << log;
                EXPECT_EQ(countOf(log, kRefusedEdit), 1u) << log;
            }
            EXPECT_TRUE(stored() == c.bytes) << "the server holds " << stored().size() << " bytes";
        }
    }
}

// The offer record as the program writes it, each kind's counter and index, the mine's countdown
// given; kinds 1 writes the mine's countdown alone, as an older save left it.
void addOfferRecord(plist::Elem doc, int kinds, int countdown) {
    plist::Elem record = doc.addDict("offer_for_advisor");
    if (kinds == 1) {
        record.addDict("oatMine").addInt("countdown", countdown);
        return;
    }
    for (const char* kind : {"oatUnits", "oatDron", "oatResouces", "oatMine"}) {
        plist::Elem entry = record.addDict(kind);
        entry.addInt("countdown", std::string(kind) == "oatMine" ? countdown : 0);
        entry.addInt("delayIndex", 0);
    }
}

// A server profile of 1,500,001 members (10,500,068 bytes), the offer record first, keeps the
// record through the exit's save and the next start: the save replaces it in place with the
// counters the program holds, all four kinds of them, and that is what the server stores and the
// second start takes, every other member as it was. Before, the save removed the record and could
// not add it back, as the share had no room for the tree either edit asked for: the server was
// left with 10,500,017 bytes and no record. Each start ends once the scripts have loaded the
// profile it judges.
TEST_F(ProfileStartsTest, ALargeProfileKeepsTheOfferRecordWithTheSavesCounters) {
    constexpr uint32_t kMembers = 1500000;
    const std::string first =
        test::profileBytes(kMembers, [](plist::Elem doc) { addOfferRecord(doc, 1, 777); });
    const std::string saved =
        test::profileBytes(kMembers, [](plist::Elem doc) { addOfferRecord(doc, 4, 777); });
    ASSERT_EQ(first.size(), 10500068u);
    store(first);
    const struct {
        const char* name;
        std::string taken; // what the start says of the profile it took
    } starts[] = {
        {"start 1", "The server profile of 10500068 bytes is taken, 1500001 members"},
        {"start 2",
         "The server profile of " + std::to_string(saved.size()) + " bytes is taken, 1500001 members"},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        const std::string log = startAndEnd({kLoadedWord});
        EXPECT_NE(log.find(start.taken), std::string::npos) << log;
        // The bytes after the header's arena field, which the program's writer sizes itself.
        const std::string held = stored();
        EXPECT_EQ(held.size(), saved.size());
        EXPECT_TRUE(held.size() > 12 && held.compare(12, std::string::npos, saved, 12) == 0)
            << "the server holds " << held.size() << " bytes";
    }
}

// A server profile at the edge of what the program's door lets out (2,416,575 Bools of 4-byte names,
// 16,916,042 bytes, the dearest a byte where the door's room binds) is taken at each start beside a
// local profile at the edge of its allowance (262,144 Bools of 3-byte names in XML): the local
// profile's allowance is kept out of the server profile's room, and the start-up's empty server
// document is let go before the parse. A profile at its edge takes no new names: the exit's record
// finds no room beside both documents, the tree stays as taken, and the server keeps its copy.
TEST_F(ProfileStartsTest, AServerProfileTheDoorLetsOutIsTakenAtEachStartBesideALocalOneAtItsAllowance) {
    const auto document = [](uint32_t count, uint32_t nameLength, bool binary) {
        plist::Element* root = test::dearest::build({test::dearest::Leaf::boolean, nameLength}, count);
        uint32_t size = 0;
        void* bytes = plist::detail::writeDocument(root, binary, &size);
        std::string out(static_cast<const char*>(bytes), size);
        kiv_free(bytes);
        plist::Element::release(root);
        return out;
    };
    const std::string server = document(2416575, 4, true);
    const std::string local = document(262144, 3, false);
    store(server);
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        mProgram.write("documents/profile.plist", local);
        const std::string log = startAndEnd({kLoadedWord});
        EXPECT_NE(log.find("The server profile of 16916042 bytes is taken, 2416575 members"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("The local profile "), std::string::npos) << log;
        const std::string refused = "Couldn't save profile.";
        EXPECT_EQ(log.find(refused), log.rfind(refused)) << log;
        EXPECT_TRUE(stored() == server) << "the server holds " << stored().size() << " bytes";
    }
}

// A run counter in each document, read at the load and one more at each save, and what the local
// document grows by at each start's first save (the members of grow, a chunk given as text), then
// the counter replaced: the replacement is taken whatever the room says of the growth.
std::string countingScripts(const std::string& grow) {
    return R"(
ProfileRuns = {}
local function runsOf(doc)
    local runs = doc and doc:isValid() and doc:getElem("runs")
    return runs and runs:isValid() and runs:getInt() or 0
end
function onLoadProfile(profile)
    ProfileRuns.localRead = runsOf(profile)
end
local loadServer = onLoadProfileServer
function onLoadProfileServer(profile)
    loadServer(profile)
    ProfileRuns.serverRead = runsOf(profile)
    print("Profile runs read: local " .. ProfileRuns.localRead .. ", server " .. ProfileRuns.serverRead .. ".")
end
local function grow(profile, start)
)" + grow + R"(
end
function onSaveProfile(profile)
    if not (profile and profile:isValid() and ProfileRuns.localRead) then return end
    if not ProfileRuns.grown then
        ProfileRuns.grown = grow(profile, ProfileRuns.localRead + 1)
        print("Profile grown by " .. ProfileRuns.grown .. " members.")
    end
    profile:addInt("runs", ProfileRuns.localRead + 1)
end
local saveServer = onSaveProfileServer
function onSaveProfileServer(profile)
    saveServer(profile)
    if profile and profile:isValid() and ProfileRuns.serverRead then
        profile:addInt("runs", ProfileRuns.serverRead + 1)
    end
end
)";
}

// 40,000 floats a start named rNN_iiiii; the room refuses one in the third start.
const char* const kFloats = R"(
    local added = 0
    for i = 1, 40000 do
        if not profile:addFloat(string.format("r%02d_%05d", start, i), i + 0.5):isValid() then break end
        added = added + 1
    end
    return added)";
// The XML form's dearest: empty Dicts at depth 255 named by one byte (a quote among them), 255 to a
// Dict, 8,000 a start below a chain of Dicts named by a quote.
const char* const kDeepQuotes = R"(
    local at = profile
    for level = 1, 253 do
        local next = at:getElem('"')
        if not next:isValid() then next = at:addDict('"') end
        if not next:isValid() then return 0 end
        at = next
    end
    local added = 0
    for i = 1, 8000 do
        local holder = at:getElem(string.format("h%02d_%02d", start, math.floor(i / 255)))
        if not holder:isValid() then holder = at:addDict(string.format("h%02d_%02d", start, math.floor(i / 255))) end
        if not holder:isValid() or not holder:addDict(string.char(1 + i % 255)):isValid() then break end
        added = added + 1
    end
    return added)";

// Over eight starts the scripts grow the local profile until its room refuses an edit, with one
// line a start, and count the runs in both documents: the counter advances at every start (its
// replacement always taken), every save of both goes out, and the next start reads them. Before,
// once the local profile reached its held-bytes bound no save of it changed anything again.
TEST_F(ProfileStartsTest, ALocalProfileGrownToItsRoomAdvancesItsCounterAtEveryStart) {
    // An earlier version's local file of that shape, written by its build (c24972e0) over six
    // starts of the same lines at 4,000 floats a start: 24,000 floats, its counter at 6.
    const std::string earlier = [] {
        std::ifstream file(std::string(KIV_PROGRAM_FIXTURES) + "/earlier_floats_profile.plist",
                           std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }();
    ASSERT_EQ(earlier.size(), 1145482u);
    const struct {
        const char* name;
        const char* grow;
        int refusedFrom;           // the first start whose growth the room refuses
        const std::string* seeded; // the local file before the first start, or null
        int seededRuns;
    } rows[] = {
        {"floats", kFloats, 3, nullptr, 0},
        {"floats beside an earlier version's file of that shape", kFloats, 2, &earlier, 6},
        {"empty Dicts at depth 255 named by a byte", kDeepQuotes, 3, nullptr, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(mProgram.file("documents/profile.plist"));
        if (row.seeded) mProgram.write("documents/profile.plist", *row.seeded);
        std::filesystem::remove_all(mCopy.path());
        std::filesystem::create_directories(mCopy.path());
        store(test::plistBytes("coins", 1));
        useScripts(countingScripts(row.grow));
        for (int start = 1; start <= 8; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            const std::string log = startAndEnd({"Profile runs read: "});
            const std::string runs = std::to_string(start - 1);
            EXPECT_NE(log.find("Profile runs read: local " + std::to_string(row.seededRuns + start - 1) +
                               ", server " + runs + "."),
                      std::string::npos)
                << log;
            const size_t at = log.find("Profile grown by ");
            ASSERT_NE(at, std::string::npos) << log;
            const std::string grown = log.substr(at + 17, log.find(' ', at + 17) - at - 17);
            std::printf("[ figures  ] %s, start %d: grown by %s\n", row.name, start, grown.c_str());
            EXPECT_EQ(countOf(log, kRefusedLocalEdit), start >= row.refusedFrom ? 1u : 0u) << log;
            EXPECT_EQ(log.find("Couldn't save profile."), std::string::npos) << log;
            const std::string server = stored();
            plist::Element* taken = plist::load(server.data(), uint32_t(server.size()));
            EXPECT_EQ(plist::Elem(taken).getElement("runs").getInt(-1), start);
            plist::Element::release(taken);
        }
    }
}

// A loaded local profile near its room refuses 1.9 MB of quotes at the edit, the one line of the
// refusal, and the exit saves the counters: no "Couldn't save profile", the next start reads them.
TEST_F(ProfileStartsTest, ALocalProfileNearItsRoomRefusesAQuotedTextAtTheEditAndSavesTheCounters) {
    useScripts(countingScripts(R"(
    if start == 1 then
        local added = 0
        for i = 1, 90000 do
            if not profile:addFloat(string.format("r%02d_%05d", math.floor(i / 100000), i), i):isValid() then break end
            added = added + 1
        end
        return added
    end
    return profile:addString("blob", string.rep('"', 1900000)):isValid() and 1 or 0)"));
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const std::string log = startAndEnd({"Profile runs read: "});
        const std::string runs = std::to_string(start - 1);
        EXPECT_NE(log.find("Profile runs read: local " + runs + ", server " + runs + "."), std::string::npos)
            << log;
        if (start > 1) {
            EXPECT_NE(log.find("Profile grown by 0 members."), std::string::npos) << log;
            EXPECT_EQ(countOf(log, kRefusedLocalEdit), 1u) << log;
        }
        EXPECT_EQ(log.find("Couldn't save profile"), std::string::npos) << log;
    }
}

// A server profile of the sample's shape, 100,000 and 400,000 members, takes the sample's edit of
// the building looked at last at every start (the scripts look at one more each start, as a tap
// does), and the server holds it after each of eight exits.
TEST_F(ProfileStartsTest, ALargeServerProfileTakesTheLookedAtBuildingAtEveryStart) {
    useScripts(R"(
local loadLooked = onLoadProfileServer
function onLoadProfileServer(profile)
    loadLooked(profile)
    local n = tonumber(string.match(Profile.lastLooked, "^looked_(%d+)$") or "0")
    ProfileLooked = "looked_" .. (n + 1)
end
local afterScene = onAfterSceneLoaded
function onAfterSceneLoaded(...)
    if afterScene then afterScene(...) end
    rememberLooked(ProfileLooked)
    print("Profile looked at " .. ProfileLooked .. ".")
end
)");
    for (const uint32_t members : {100000u, 400000u}) {
        SCOPED_TRACE(std::to_string(members) + " members");
        store(test::profileBytes(members, [](plist::Elem) {}));
        for (int start = 1; start <= 8; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            const std::string log = startAndEnd({"Profile looked at "});
            EXPECT_EQ(log.find("is refused"), std::string::npos) << log;
            const std::string server = stored();
            plist::Element* taken = plist::load(server.data(), uint32_t(server.size()));
            EXPECT_STREQ(plist::Elem(taken).getElement("last_looked").getString(""),
                         ("looked_" + std::to_string(start)).c_str());
            EXPECT_GE(plist::Elem(taken).getNumElems(), members + 1);
            plist::Element::release(taken);
        }
    }
}

// A load callback that raises an error, or that the call's time bound ends, leaves its document's
// stored copy byte for byte (the server's progress 5, the local file) while the other document is
// saved, at each of two starts.
TEST_F(ProfileStartsTest, ADocumentWhoseScriptLoadFailedKeepsItsStoredCopyAndTheOtherIsSaved) {
    const std::string server = test::plistBytes("progress", 5);
    const std::string local = test::plistBytes("progress", 5); // either form is read
    const struct {
        const char* name;
        const char* callback; // the one that fails
        const char* body;
    } rows[] = {
        {"the server's load raises", "onLoadProfileServer", "error('no progress')"},
        {"the server's load ended by the time bound", "onLoadProfileServer", "while true do end"},
        {"the local load raises", "onLoadProfile", "error('no settings')"},
        {"the local load ended by the time bound", "onLoadProfile", "while true do end"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const bool serverFails = std::string(row.callback) == "onLoadProfileServer";
        std::filesystem::remove_all(mCopy.path());
        std::filesystem::create_directories(mCopy.path());
        useScripts(std::string("function ") + row.callback + "(profile) " + row.body + R"( end
function onSaveProfile(profile) profile:addInt("progress", 0) end
function onSaveProfileServer(profile) profile:addInt("progress", 0) end
)");
        store(server);
        mProgram.write("documents/profile.plist", local);
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            const std::string log = startAndEnd({kLoadedWord});
            EXPECT_NE(log.find(serverFails ? "the scripts' load of the server profile failed"
                                           : "the scripts' load of the local profile failed"),
                      std::string::npos)
                << log;
            const std::string kept = serverFails ? stored() : mProgram.read("documents/profile.plist");
            EXPECT_TRUE(kept == (serverFails ? server : local)) << "kept byte for byte: " << kept.size();
            const std::string saved = serverFails ? mProgram.read("documents/profile.plist") : stored();
            plist::Element* other = plist::load(saved.data(), uint32_t(saved.size()));
            EXPECT_EQ(plist::Elem(other).getElement("progress").getInt(-1), 0) << "the other is saved";
            plist::Element::release(other);
        }
    }
}

// A local profile of 400,000 Bools (10 MB of XML, some 23 MB held as loaded: past this version's allowance,
// within the load of the version that held both documents in one share) beside the largest server
// profile that version held with it (the share less what the local one holds): both are taken at
// each start, the local one in a run that lends it the room it holds, said once, and written again
// at the exit as it was taken; nothing is kept aside, and the server keeps its profile.
TEST_F(ProfileStartsTest, AnEarlierVersionsLocalProfileIsTakenBesideTheLargestServerProfileAndSaved) {
    const auto bytesOf = [](plist::Element* root, bool binary) {
        uint32_t size = 0;
        void* bytes = plist::detail::writeDocument(root, binary, &size);
        std::string out(static_cast<const char*>(bytes), size);
        kiv_free(bytes);
        return out;
    };
    // The file that version wrote: 400,000 Bools, the language setting and a text, 10,065,457 bytes.
    constexpr size_t kOldFileSize = 10065457;
    plist::Element* root = test::dearest::build({test::dearest::Leaf::boolean, 3}, 400000);
    plist::Elem(root).addDict("settings").addString("language", "eng");
    plist::Elem(root).addString("note", "");
    const size_t unpadded = bytesOf(root, false).size();
    ASSERT_LT(unpadded, kOldFileSize);
    plist::Elem(root).addString("note", std::string(kOldFileSize - unpadded, 'x').c_str());
    const std::string local = bytesOf(root, false);
    plist::Element::release(root);
    ASSERT_EQ(local.size(), kOldFileSize);
    const uint64_t share = ledger::shareOf(plist::Kept::profileDocuments);
    root = plist::load(local.data(), uint32_t(local.size()), plist::Kept::profileDocuments, share);
    ASSERT_NE(root, nullptr);
    const uint64_t localHeld = plist::figureOf(root, false).figure;
    plist::Element::release(root);
    ASSERT_GT(localHeld, uint64_t(ledger::kSmallDocument));
    // The most Bools of 4-byte names whose load takes the rest of the share.
    const uint64_t room = share - localHeld;
    plist::Element* server = test::dearest::build({test::dearest::Leaf::boolean, 4}, 1000000);
    plist::Array* members = static_cast<plist::Array*>(server);
    const auto sizeTo = [&](uint32_t count) {
        while (members->getNumElems() > count)
            members->removeValue(members->getNumElems() - 1);
        for (uint32_t i = members->getNumElems(); i < count; ++i)
            plist::Elem(server).addBool(test::dearest::nameOf(i, 4).c_str(), true);
    };
    const auto loads = [&](uint32_t count) {
        sizeTo(count);
        const uint64_t size = plist::detail::documentSize(server, true);
        return plist::reloadCost(server, true, uint32_t(size), plist::Kept::profileDocuments, room).loads;
    };
    uint32_t lo = 1000000, hi = 4000000; // loads, does not
    ASSERT_TRUE(loads(lo));
    ASSERT_FALSE(loads(hi));
    while (hi - lo > 1) {
        const uint32_t mid = lo + (hi - lo) / 2;
        (loads(mid) ? lo : hi) = mid;
    }
    sizeTo(lo);
    const std::string largest = bytesOf(server, true);
    plist::Element::release(server);
    std::printf(
        "[ figures  ] a local profile of %zu bytes holding %llu, beside a server profile of %zu bytes "
        "and %u members in the rest of the share, %llu\n",
        local.size(), (unsigned long long)localHeld, largest.size(), lo, (unsigned long long)room);
    store(largest);
    mProgram.write("documents/profile.plist", local);
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const auto before = std::filesystem::last_write_time(mProgram.file("documents/profile.plist"));
        const std::string log = startAndEnd({kLoadedWord});
        EXPECT_NE(log.find("The server profile of " + std::to_string(largest.size()) + " bytes is taken, " +
                           std::to_string(lo) + " members"),
                  std::string::npos)
            << log;
        EXPECT_EQ(countOf(log, "The local profile's save and next load may take " +
                                   std::to_string(localHeld) +
                                   " heap bytes, more than its allowance of 16777216: this run lends it that "
                                   "room, and the server profile has " +
                                   std::to_string(room)),
                  1u)
            << log;
        EXPECT_EQ(log.find("Couldn't save profile. The local profile"), std::string::npos) << log;
        EXPECT_EQ(log.find("is kept as"), std::string::npos) << log;
        EXPECT_FALSE(std::filesystem::exists(mProgram.file("documents/profile.plist.damaged.1")));
        EXPECT_TRUE(mProgram.read("documents/profile.plist") == local) << "the local profile as it was taken";
        EXPECT_NE(std::filesystem::last_write_time(mProgram.file("documents/profile.plist")), before)
            << "written at the exit";
        EXPECT_TRUE(stored() == largest) << "the server holds " << stored().size() << " bytes";
    }
}

} // namespace
} // namespace profile_starts_test
