// The answer door cuts every repeated field of an answer to its cap on the wire before the parse,
// at every depth and in both encodings of a list, logs one line per field, keeps the callers'
// parse rules, and leaves an answer under every cap as it came.
#include "native/network/protocol/answer_door.h"

#include "native/network/protocol/answer_caps.h"
#include "proto/gs_protocol.pb.h"
#include "proto/modules.pb.h"
#include "proto/news.pb.h"
#include "proto/profile_data.pb.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace answer_door_test {

namespace gm = game_logic::modules;
namespace pd = game_logic::profile_data;

constexpr uint32_t kModules = answer_caps::kPlayerRecords;  // PlayerModules.modules
constexpr uint32_t kAttributes = answer_caps::kRecordParts; // Module.module_attributes

void varint(std::string* out, uint64_t value) {
    answer_door::writeVarint(out, value);
}

void embedded(std::string* out, uint32_t number, const std::string& bytes) {
    varint(out, number << 3 | 2);
    varint(out, bytes.size());
    *out += bytes;
}

gm::ModuleAttribute attribute(uint32_t i) {
    return gm::ModuleAttribute(i % 3 + 1);
}

// A module with the id and that many attributes, packed in one list or one entry each.
std::string moduleBytes(uint32_t id, uint32_t attributes, bool packed) {
    gm::Module module;
    module.set_module_id(id);
    std::string out = module.SerializeAsString();
    std::string list;
    for (uint32_t i = 0; i < attributes; ++i) {
        if (!packed) varint(&out, 2 << 3 | 0);
        varint(packed ? &list : &out, attribute(i));
    }
    if (packed && attributes) embedded(&out, 2, list);
    return out;
}

// Player modules with count modules; the first ones have the attribute counts given, the others one.
std::string modulesAnswer(uint32_t count, const std::vector<uint32_t>& attributes, bool packed) {
    gm::PlayerModules head;
    head.set_aux_value(1);
    head.set_num_slots(4);
    std::string out = head.SerializeAsString();
    for (uint32_t i = 0; i < count; ++i)
        embedded(&out, 3, moduleBytes(i, i < attributes.size() ? attributes[i] : 1, packed));
    return out;
}

TEST(AnswerDoorTest, EachListIsCutToItsCapAtEveryDepthWithOneLinePerField) {
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "one entry each");
        const std::string bytes = modulesAnswer(kModules + 3, {kAttributes + 5, kAttributes + 7, 2}, packed);
        const test::LogCapture log;
        gm::PlayerModules answer;
        ASSERT_TRUE(answer_door::parse(answer, bytes.data(), bytes.size()));
        ASSERT_EQ(answer.modules_size(), int(kModules));
        EXPECT_EQ(answer.modules(int(kModules) - 1).module_id(), kModules - 1);
        // Each record's list is cut on its own, its first entries kept in order.
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(answer.modules(i).module_attributes_size(), int(kAttributes));
            for (uint32_t a = 0; a < kAttributes; ++a)
                ASSERT_EQ(answer.modules(i).module_attributes(int(a)), attribute(a));
        }
        EXPECT_EQ(answer.modules(2).module_attributes_size(), 2);
        std::vector<answer_door::Cut> cuts;
        ASSERT_TRUE(answer_door::cut(answer.GetTypeName(), bytes.data(), bytes.size(), nullptr, &cuts));
        for (const answer_door::Cut& cut : cuts)
            EXPECT_EQ(cut.droppedForAnswer, 0u) << cut.field; // each cut at its record's cap
        EXPECT_EQ(answer.modules(3).module_attributes_size(), 1);
        EXPECT_EQ(log.countOf("answer game_logic.modules.PlayerModules: "), 2u) << log.text();
        EXPECT_EQ(
            log.countOf("game_logic.modules.Module.module_attributes keeps 256 entries a record and 16384 in "
                        "the answer, 12 further dropped"),
            1u)
            << log.text();
        EXPECT_EQ(
            log.countOf("game_logic.modules.PlayerModules.modules keeps 4096 entries a record, 3 further "
                        "dropped"),
            1u)
            << log.text();
    }
}

// A message field sent twice is one record to the parser: its lists count together.
TEST(AnswerDoorTest, ARecordSentInPartsCountsItsListsTogether) {
    const uint32_t cap = answer_caps::kGridCells; // StarBase.builds
    std::string part;
    for (uint32_t i = 0; i < cap - 1; ++i) {
        std::string build;
        varint(&build, 1 << 3 | 0);
        varint(&build, i + 1);
        embedded(&part, 2, build);
    }
    std::string bytes;
    embedded(&bytes, 4, part);
    embedded(&bytes, 4, part);
    const test::LogCapture log;
    pd::ProfileData answer;
    ASSERT_TRUE(answer_door::parse(answer, bytes.data(), bytes.size(), answer_door::Rule::partial));
    ASSERT_EQ(answer.star_base().builds_size(), int(cap));
    EXPECT_EQ(answer.star_base().builds(int(cap) - 1).uid(), 1u);
    EXPECT_EQ(
        log.countOf("game_logic.profile_data.StarBase.builds keeps 7056 entries a record and 14112 in the "
                    "answer, 7054 further"),
        1u)
        << log.text();
}

TEST(AnswerDoorTest, AnAnswerUnderEveryCapPassesByteIdentical) {
    std::string bytes = modulesAnswer(kModules - 1, {kAttributes, 0, 3}, false);
    embedded(&bytes, 3, moduleBytes(kModules, kAttributes, true)); // at both caps, packed
    std::string out;
    std::vector<answer_door::Cut> cuts;
    ASSERT_TRUE(
        answer_door::cut("game_logic.modules.PlayerModules", bytes.data(), bytes.size(), &out, &cuts));
    EXPECT_TRUE(cuts.empty());
    EXPECT_TRUE(out == bytes);
    const test::LogCapture log;
    gm::PlayerModules answer;
    ASSERT_TRUE(answer_door::parse(answer, bytes.data(), bytes.size()));
    EXPECT_EQ(answer.modules_size(), int(kModules));
    EXPECT_EQ(log.text(), "");
}

// A load that asks sees each dropped entry of its list, in the answer's order, and can read a
// text of it as the parser would (the last value of the field).
TEST(AnswerDoorTest, TheDroppedEntriesOfAListAreSeenInOrder) {
    const std::string bytes = modulesAnswer(kModules + 3, {}, false);
    std::vector<uint32_t> ids;
    const answer_door::Dropped dropped{"game_logic.modules.PlayerModules.modules",
                                       [&](const void* entry, size_t size) {
                                           gm::Module module;
                                           ASSERT_TRUE(module.ParseFromArray(entry, int(size)));
                                           ids.push_back(module.module_id());
                                       }};
    gm::PlayerModules answer;
    ASSERT_TRUE(answer_door::parse(answer, bytes.data(), bytes.size(), answer_door::Rule::whole, &dropped));
    EXPECT_EQ(answer.modules_size(), int(kModules));
    EXPECT_EQ(ids, (std::vector<uint32_t>{kModules, kModules + 1, kModules + 2}));

    const struct {
        const char* name;
        std::string record;
        bool found;
        std::string value;
    } cases[] = {
        {"one value", std::string("\x08\x01\x12\x02id", 6), true, "id"},
        {"the last of two",
         std::string("\x12\x01"
                     "a"
                     "\x08\x05\x12\x03"
                     "bcd",
                     10),
         true, "bcd"},
        {"an empty value", std::string("\x12\x00", 2), true, ""},
        {"none", std::string("\x08\x01", 2), false, ""},
        {"a varint of the number", std::string("\x10\x01", 2), false, ""},
        {"cut short",
         std::string("\x12\x05"
                     "ab",
                     4),
         false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* value = nullptr;
        size_t length = 0;
        ASSERT_EQ(answer_door::lastBytesField(c.record.data(), c.record.size(), 2, &value, &length), c.found);
        if (c.found) {
            EXPECT_EQ(std::string(value, length), c.value);
        }
    }
}

// A tag is read as the parser reads it: at most five bytes and below 2^32. The parser keeps the low
// 32 bits of a longer one, which names a field the door would not count; such a tag refuses the
// answer with one line, at the top as in a record. Field number 0, a group's end without its
// start and wire types 6 and 7 do not parse either.
TEST(AnswerDoorTest, ATagTheParserReadsOtherwiseRefusesTheAnswer) {
    // Field 3 (the modules) and field 2 (a module's attributes) with their wire types.
    const std::string moduleTag("\x1a", 1), attributeTag("\x10", 1);
    const struct Case {
        const char* name;
        std::string moduleTag;
        std::string attributeTag;
        bool parses;
        bool toldOverlong;
    } cases[] = {
        {"a five-byte tag with bits 32 to 34 set", std::string("\x9a\x80\x80\x80\x70", 5), attributeTag,
         false, true},
        {"the same in a record", moduleTag, std::string("\x90\x80\x80\x80\x70", 5), false, true},
        {"a five-byte tag with bit 32 set", std::string("\x9a\x80\x80\x80\x10", 5), attributeTag, false,
         true},
        {"a six-byte tag", std::string("\x9a\x80\x80\x80\x80\x00", 6), attributeTag, false, true},
        {"a padded five-byte tag below 2^32", std::string("\x9a\x80\x80\x80\x00", 5), attributeTag, true,
         false},
        {"field number 0", std::string("\x02", 1), attributeTag, false, false},
        {"a group's end without its start", std::string("\x1c", 1), attributeTag, false, false},
        {"wire type 6", std::string("\x1e", 1), attributeTag, false, false},
        {"wire type 7", std::string("\x1f", 1), attributeTag, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gm::PlayerModules head;
        head.set_aux_value(1);
        head.set_num_slots(4);
        std::string bytes = head.SerializeAsString();
        for (uint32_t i = 0; i < kModules + 3; ++i) {
            gm::Module module;
            module.set_module_id(i);
            std::string record = module.SerializeAsString();
            record += c.attributeTag;
            varint(&record, 1);
            bytes += c.moduleTag;
            varint(&bytes, record.size());
            bytes += record;
        }
        const test::LogCapture log;
        gm::PlayerModules answer;
        ASSERT_EQ(answer_door::parse(answer, bytes.data(), bytes.size()), c.parses);
        EXPECT_EQ(
            log.countOf("answer game_logic.modules.PlayerModules: a tag longer than five bytes or past 32 "
                        "bits, the answer refused"),
            c.toldOverlong ? 1u : 0u)
            << log.text();
        if (c.parses) {
            EXPECT_EQ(answer.modules_size(), int(kModules));
            EXPECT_EQ(answer.modules(0).module_attributes_size(), 1);
        }
    }
}

// A list's cap holds over the whole answer too: the entries of every record of the message count
// together, beside each record's own count.
TEST(AnswerDoorTest, AListsAnswerCapCountsTheEntriesOfEveryRecord) {
    const uint32_t answerCap = answer_caps::kAnswerRecordParts; // Module.module_attributes
    const uint32_t each = 200, modules = answerCap / each + 20;
    ASSERT_LT(each, kAttributes);
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "packed" : "one entry each");
        const std::string bytes = modulesAnswer(modules, std::vector<uint32_t>(modules, each), packed);
        const test::LogCapture log;
        gm::PlayerModules answer;
        ASSERT_TRUE(answer_door::parse(answer, bytes.data(), bytes.size()));
        ASSERT_EQ(answer.modules_size(), int(modules));
        uint32_t kept = 0;
        for (int i = 0; i < answer.modules_size(); ++i) {
            const uint32_t held = uint32_t(answer.modules(i).module_attributes_size());
            // The first records keep all theirs, the one at the cap a part, the rest none.
            ASSERT_EQ(held, std::min(each, answerCap - kept)) << "module " << i;
            kept += held;
        }
        EXPECT_EQ(kept, answerCap);
        std::vector<answer_door::Cut> cuts;
        ASSERT_TRUE(answer_door::cut(answer.GetTypeName(), bytes.data(), bytes.size(), nullptr, &cuts));
        ASSERT_EQ(cuts.size(), 1u);
        EXPECT_EQ(cuts[0].dropped, modules * each - answerCap);
        EXPECT_EQ(cuts[0].droppedForAnswer, cuts[0].dropped); // each record had room for them
        EXPECT_EQ(
            log.countOf("game_logic.modules.Module.module_attributes keeps 256 entries a record and 16384 "
                        "in the answer, " +
                        std::to_string(modules * each - answerCap) + " further dropped"),
            1u)
            << log.text();
    }
}

// Each caller's rule holds through the door: an empty body is the empty message (refused where
// it lacks a required field, unless the parse is partial), and bytes that do not parse, or an
// answer type without caps, are refused.
TEST(AnswerDoorTest, TheParseRulesHold) {
    game_logic::news::NewsServiceResponse news;
    EXPECT_TRUE(answer_door::parse(news, nullptr, 0));
    gm::PlayerModules modules;
    EXPECT_FALSE(answer_door::parse(modules, nullptr, 0));
    EXPECT_TRUE(answer_door::parse(modules, nullptr, 0, answer_door::Rule::partial));
    EXPECT_FALSE(answer_door::parse(modules, nullptr, 4));
    const std::string bytes = modulesAnswer(3, {5}, true);
    for (size_t size = 1; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        gm::PlayerModules cut;
        EXPECT_EQ(answer_door::parse(cut, bytes.data(), size, answer_door::Rule::partial),
                  cut.ParsePartialFromArray(bytes.data(), int(size)));
    }
    const test::LogCapture log;
    gs_protocol::Request request;
    EXPECT_FALSE(answer_door::parse(request, "", 0));
    EXPECT_TRUE(log.contains("answer gs_protocol.Request: no caps for this answer type")) << log.text();
}

} // namespace answer_door_test
