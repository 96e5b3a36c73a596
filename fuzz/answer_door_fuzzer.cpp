// Fuzzes the answer door with any bytes as two deep answers (the player's modules and the whole
// profile): the cut never grows an answer, cutting what was cut changes nothing more, and an
// answer the door lets through parses as the parser would parse the cut bytes.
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
    if (!answer_door::cut(type, data, size, &cut, &cuts)) return;
    check(cut.size() <= size, "a cut answer is longer than the answer");
    std::string again;
    check(answer_door::cut(type, cut.data(), cut.size(), &again, &cuts), "a cut answer does not walk");
    check(again == cut, "a cut answer is cut again");
    Message direct;
    check(answer_door::parse(message, data, size, answer_door::Rule::partial) ==
              direct.ParsePartialFromString(cut),
          "the door's parse differs from the parse of its cut");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzAnswer<game_logic::modules::PlayerModules>(data, size);
    fuzzAnswer<game_logic::profile_data::ProfileData>(data, size);
    return 0;
}
