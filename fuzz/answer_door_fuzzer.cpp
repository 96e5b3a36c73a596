// Fuzzes the answer door with any bytes as two deep answers (the player's modules and the whole
// profile): the cut never grows an answer, cutting what was cut changes nothing more, and an
// answer the door lets through parses as the parser would parse the cut bytes, and what it parses,
// written again, has nothing to cut (the door and the parser read the same fields and records). A
// load watching the dropped modules sees each one the cut counts, inside the answer's bytes, and
// reading a text of any record stays inside it.
#include "native/network/protocol/answer_door.h"
#include "proto/modules.pb.h"
#include "proto/profile_data.pb.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "answer_door_fuzzer: %s\n", what);
        std::abort();
    }
}

template <class Message> void fuzzAnswer(const uint8_t* data, size_t size) {
    Message message;
    const std::string type = message.GetTypeName();
    std::string cut;
    std::vector<answer_door::Cut> cuts;
    uint64_t seen = 0;
    const answer_door::Dropped dropped{
        "game_logic.modules.PlayerModules.modules", [&](const void* entry, size_t bytes) {
            const auto* at = static_cast<const uint8_t*>(entry);
            check(at >= data && bytes <= size_t(data + size - at), "a dropped entry lies outside the answer");
            const char* text = nullptr;
            size_t length = 0;
            if (answer_door::lastBytesField(entry, bytes, 1, &text, &length))
                check(text >= static_cast<const char*>(entry) &&
                          length <= size_t(static_cast<const char*>(entry) + bytes - text),
                      "a text lies outside its record");
            ++seen;
        }};
    if (!answer_door::cut(type, data, size, &cut, &cuts, &dropped)) return;
    uint64_t counted = 0;
    for (const answer_door::Cut& c : cuts)
        if (c.field == dropped.field) counted = c.dropped;
    check(seen == counted, "the dropped modules seen are not those the cut counts");
    check(cut.size() <= size, "a cut answer is longer than the answer");
    std::string again;
    check(answer_door::cut(type, cut.data(), cut.size(), &again, &cuts), "a cut answer does not walk");
    check(again == cut, "a cut answer is cut again");
    Message direct;
    const bool parsed = answer_door::parse(message, data, size, answer_door::Rule::partial);
    check(parsed == direct.ParsePartialFromString(cut), "the door's parse differs from the parse of its cut");
    if (!parsed) return;
    const std::string written = message.SerializePartialAsString();
    check(answer_door::cut(type, written.data(), written.size(), &again, &cuts),
          "a parsed answer does not walk");
    check(cuts.empty() && again == written, "a parsed answer written again has something to cut");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzAnswer<game_logic::modules::PlayerModules>(data, size);
    fuzzAnswer<game_logic::profile_data::ProfileData>(data, size);
    return 0;
}
