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
#include <csignal>
#include <filesystem>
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
        const std::string program = (standin_process::buildDir() / "sources" / "root" / "orlq").string();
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

    std::string stored() const { return mServer.read("state/values/profileServer"); }
    void store(const std::string& bytes) const {
        mServer.write("state/values/profileServer", bytes);
        std::filesystem::remove(mServer.file("state/values/profileServerMD5"));
    }

    test::TempDir mServer;
    test::TempDir mProgram;
    platform_test::Settings mSettings;
    standin_process::Standin mStandin;
};

// A Dict of 350,000 Bools with distinct 3-byte names and the field an older writer gave it is
// taken at each of three starts; the scripts' save grows it past what the next load takes, so it
// is not uploaded and the server keeps every member. Values the program does not take (no plist,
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
         "Couldn't save profile. The server profile: a binary document of 2100221 bytes would need 16803472 "
         "heap "
         "bytes to load again, more than its load's 16801768\n"},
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

} // namespace
} // namespace profile_starts_test
