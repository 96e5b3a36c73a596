// The door's caps hold over the whole answer, so the heap a root's parse takes stays within the
// bound the build computes from the caps (answer_door::parseBoundOf) and checks against the
// budget: an own-base answer of the transport's largest size, every list under its record's cap,
// parses within it, and its parse keeps no more heap and costs about the time of a plain answer of
// its size.
#include "native/network/protocol/answer_door.h"

#include "native/network/protocol/answer_caps.h"
#include "proto/gs_protocol.pb.h"
#include "proto/profile_data.pb.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/log_capture.h"
#include "tests/support/peak_heap.h"
#include "tests/support/work_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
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

// An envelope of exactly size bytes whose data holds the rest: nothing in it to cut.
std::string envelopeOf(size_t size) {
    std::string head;
    varint(&head, 1 << 3 | 2); // server_info, empty
    varint(&head, 0);
    varint(&head, 2 << 3); // server_time
    varint(&head, 1);
    varint(&head, 3 << 3); // success
    varint(&head, 1);
    varint(&head, 4 << 3 | 2); // data
    const size_t lengthBytes = 4;
    const size_t data = size - head.size() - lengthBytes;
    std::string answer = head;
    // A length of exactly four bytes, so the envelope has the size asked for.
    for (size_t i = 0, value = data; i < lengthBytes; ++i, value >>= 7)
        answer.push_back(char((value & 0x7f) | (i + 1 < lengthBytes ? 0x80 : 0)));
    answer.append(data, 'd');
    return answer;
}

// What one parse did, as the measure's child answers it.
struct Parsed {
    bool parsed = false;
    size_t dataBytes = 0;
};

// An answer with nothing to cut is parsed from its own bytes: its peak is what it keeps, not that
// and a copy of the answer (65 MiB over the heap before, 32 MiB kept, when the door copied it).
TEST(AnswerDoorBudgetTest, AnAnswerWithNothingToCutPeaksAtWhatItKeeps) {
    const std::string bytes = envelopeOf(kAnswerBytes);
    ASSERT_EQ(bytes.size(), kAnswerBytes);
    std::vector<answer_door::Cut> cuts;
    ASSERT_TRUE(answer_door::cut("gs_protocol.Response", bytes.data(), bytes.size(), nullptr, &cuts));
    ASSERT_TRUE(cuts.empty());
    const test::LogCapture log;
    // What the parse keeps is measured with the answer still held.
    std::unique_ptr<gs_protocol::Response> held;
    const test::HeapPeak<Parsed> heap = test::measureHeapPeak<Parsed>([&bytes, &held] {
        held = std::make_unique<gs_protocol::Response>();
        Parsed parsed;
        parsed.parsed = answer_door::parse(*held, bytes.data(), bytes.size());
        parsed.dataBytes = held->data().size();
        return parsed;
    });
    held.reset();
    ASSERT_TRUE(heap.measured);
    EXPECT_TRUE(heap.result.parsed);
    EXPECT_GT(heap.result.dataBytes, kAnswerBytes - 64);
    printf("an answer of %zu bytes with nothing to cut: peak %lld, kept %lld heap bytes\n", bytes.size(),
           heap.peak, heap.kept);
    EXPECT_GE(heap.kept, (long long)(kAnswerBytes)-64);
    EXPECT_LE(heap.peak, heap.kept + (1 << 20));
}

// A cut answer is parsed from the door's copy, which its root's bound holds.
TEST(AnswerDoorBudgetTest, TheCutHeroesAnswerPeaksWithinItsRootsBound) {
    const std::string bytes = heroesAnswer();
    const uint64_t bound = answer_door::parseBoundOf("game_logic.profile_data.ProfileData");
    const test::LogCapture log;
    const test::HeapPeak<bool> heap = test::measureHeapPeak<bool>([&bytes] {
        pd::ProfileData answer;
        return answer_door::parse(answer, bytes.data(), bytes.size(), answer_door::Rule::partial);
    });
    ASSERT_TRUE(heap.measured);
    EXPECT_TRUE(heap.result);
    printf("the heroes answer: peak %lld heap bytes, bound %llu\n", heap.peak, (unsigned long long)bound);
    EXPECT_LE(heap.peak, (long long)(bound));
}

// One byte past the transport's size is refused whole with one line, before any walk.
TEST(AnswerDoorBudgetTest, AnAnswerPastTheTransportsSizeIsRefused) {
    struct Case {
        size_t size;
        bool parses;
    };
    const Case cases[] = {{kAnswerBytes, true}, {kAnswerBytes + 1, false}, {size_t(INT_MAX) + 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Past the transport's size the bytes are never read: a pointer to a short text stands.
        const std::string bytes = c.parses ? envelopeOf(c.size) : std::string("never read");
        const test::LogCapture log;
        gs_protocol::Response answer;
        EXPECT_EQ(answer_door::parse(answer, bytes.data(), c.size), c.parses);
        if (c.parses) continue;
        const std::string text = log.text();
        EXPECT_EQ(log.countOf("past the 33554432 the transport takes, refused"), 1u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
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
