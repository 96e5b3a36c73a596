// The door's caps hold over the whole answer, so the heap a root's parse takes stays within the
// bound the build computes from the caps (answer_door::parseBoundOf) and checks against the
// budget: an own-base answer of the transport's largest size, every list under its record's cap,
// parses within it, and its parse keeps no more heap and costs about the time of a plain answer of
// its size.
#include "native/network/protocol/answer_door.h"

#include "native/network/protocol/answer_caps.h"
#include "proto/profile_data.pb.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/log_capture.h"
#include "tests/support/work_time.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace answer_door_budget_test {

namespace pd = game_logic::profile_data;

void varint(std::string* out, uint64_t value) {
    answer_door::writeVarint(out, value);
}

void embedded(std::string* out, uint32_t number, const std::string& bytes) {
    varint(out, number << 3 | 2);
    varint(out, bytes.size());
    *out += bytes;
}

constexpr size_t kAnswerBytes = answer_caps::kAnswerBytes;

// An own base of 16 buildings whose heroes each hold their cap of empty clones, as many heroes
// as fit the transport's size: every list is under its record's cap (16 buildings, about 4,064
// heroes each, 256 clones a hero: 65,018 heroes and 16,644,608 clones).
std::string heroesAnswer() {
    const uint32_t clonesEach = answer_caps::kRecordParts; // Hero.clones
    std::string hero;
    for (uint32_t i = 0; i < clonesEach; ++i)
        hero += std::string("\x5a\x00", 2); // Hero.clones (11), empty
    std::string heroEntry;
    embedded(&heroEntry, 26, hero); // Build.heroes
    const size_t perBuild = (kAnswerBytes - 64) / 16 / heroEntry.size();
    EXPECT_LE(perBuild, size_t(answer_caps::kPlayerRecords)); // Build.heroes' record cap
    std::string base;
    varint(&base, 1 << 3); // StarBase.last_uid
    varint(&base, 100);
    for (uint32_t b = 0; b < 16; ++b) {
        std::string build;
        varint(&build, 1 << 3); // Build.uid
        varint(&build, b + 1);
        build.reserve(build.size() + perBuild * heroEntry.size());
        for (size_t h = 0; h < perBuild; ++h)
            build += heroEntry;
        embedded(&base, 2, build); // StarBase.builds
    }
    std::string answer;
    embedded(&answer, 4, base); // ProfileData.star_base
    return answer;
}

// An answer of the same size the door walks and the parser keeps field by field: texts of 32
// bytes in a field no message has, which the parse keeps as unknown fields.
std::string plainAnswer(size_t size) {
    const std::string text = std::string("\xc2\x3e\x20", 3) + std::string(32, 't'); // field 1000
    std::string answer;
    answer.reserve(size);
    while (answer.size() + text.size() <= size)
        answer += text;
    return answer;
}

TEST(AnswerDoorBudgetTest, AnAnswerOfTheTransportsSizeUnderEveryRecordCapParsesWithinTheBudget) {
    const std::string bytes = heroesAnswer();
    ASSERT_LE(bytes.size(), kAnswerBytes);
    ASSERT_GT(bytes.size(), kAnswerBytes - kAnswerBytes / 64);
    const uint64_t bound = answer_door::parseBoundOf("game_logic.profile_data.ProfileData");
    ASSERT_GT(bound, 0u);
    ASSERT_LE(bound, answer_door::table::kParseBudget);
    const test::LogCapture log;
    auto answer = std::make_unique<pd::ProfileData>();
    const size_t before = test::heapInUse();
    ASSERT_TRUE(answer_door::parse(*answer, bytes.data(), bytes.size(), answer_door::Rule::partial));
    const size_t heap = test::heapInUse() - before;
    RecordProperty("parse_heap_bytes", std::to_string(heap));
    EXPECT_LE(heap, bound) << "the parse took " << heap << " heap bytes, the bound is " << bound;
    // The answer's caps: the heroes and their clones over every building together.
    int heroes = 0, clones = 0;
    for (const auto& build : answer->star_base().builds()) {
        heroes += build.heroes_size();
        for (const auto& hero : build.heroes())
            clones += hero.clones_size();
    }
    EXPECT_EQ(answer->star_base().builds_size(), 16);
    EXPECT_EQ(heroes, int(answer_door::capOf("game_logic.builds.Build", "heroes")));
    EXPECT_LE(clones, int(answer_caps::kPlayerRecords));
    EXPECT_EQ(log.countOf("game_logic.builds.Build.heroes keeps 4096 entries a record, "), 1u) << log.text();
    EXPECT_EQ(
        log.countOf("game_logic.heroes.Hero.clones keeps 256 entries a record and 4096 in the answer, "), 1u)
        << log.text();
}

// The heap the parse of the answer leaves in its message against what the plain answer of its size
// leaves (its texts kept as unknown fields, 37 MB): about 0.02 when the clones past the answer's cap
// are dropped unread, some 36 when the parse takes every clone (caps per record alone: 16.6 million
// clones, 1.3 GB); the bound 1 is near their geometric middle.
TEST(AnswerDoorBudgetTest, AnAnswerOfTheTransportsSizeParsesIntoAboutWhatAPlainOneTakes) {
    const std::string bytes = heroesAnswer();
    const std::string plain = plainAnswer(bytes.size());
    const auto heapOf = [](const std::string& answer) {
        return test::Count{[&answer] {
            auto message = std::make_unique<pd::ProfileData>();
            const size_t before = test::heapInUse();
            EXPECT_TRUE(
                answer_door::parse(*message, answer.data(), answer.size(), answer_door::Rule::partial));
            return double(test::heapInUse() - before);
        }};
    };
    const test::LogCapture log; // the door's lines, once a parse
    EXPECT_TRUE(test::countRatioBelow(1.0, heapOf(plain), heapOf(bytes)));
}

// The door's walk and the parse of the answer against those of the plain answer of its size:
// about 0.2 (0.7 under the sanitizers) when the heroes past the answer's cap are dropped unread,
// about 22 when the parse takes every clone (caps per record alone); the bound sits between. The
// heap check above misses a door that reads the dropped entries and frees them again.
TEST(AnswerDoorBudgetTest, AnAnswerOfTheTransportsSizeParsesAboutAsFastAsAPlainOne) {
    const std::string bytes = heroesAnswer();
    const std::string plain = plainAnswer(bytes.size());
    const auto parseOf = [](const std::string& answer) {
        return [&answer] {
            pd::ProfileData message;
            EXPECT_TRUE(
                answer_door::parse(message, answer.data(), answer.size(), answer_door::Rule::partial));
        };
    };
    const test::LogCapture log; // the door's lines, once a parse
    EXPECT_TRUE(test::costRatioBelow(3.0, {parseOf(plain), 1.0}, {parseOf(bytes), 1.0}));
}

// The answer check makes a message of every root from its default instance.
TEST(AnswerDoorBudgetTest, EveryRootHasItsMessageAndABoundWithinTheBudget) {
    for (int i = 0; i < answer_door::table::kRootCount; ++i) {
        const std::string name = answer_door::table::kRoots[i].name;
        SCOPED_TRACE(name);
        const google::protobuf::MessageLite* message = answer_door::rootMessageOf(name);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->GetTypeName(), name);
        EXPECT_EQ(answer_door::parseBoundOf(name), answer_door::table::kRoots[i].bound);
        // Each bound holds the texts' share, twice the transport's largest answer.
        EXPECT_GE(answer_door::table::kRoots[i].bound, 2 * uint64_t(kAnswerBytes));
        EXPECT_LE(answer_door::table::kRoots[i].bound, answer_door::table::kParseBudget);
    }
    EXPECT_EQ(answer_door::rootMessageOf("gs_protocol.Request"), nullptr);
    EXPECT_EQ(answer_door::parseBoundOf("gs_protocol.Request"), 0u);
}

} // namespace answer_door_budget_test
