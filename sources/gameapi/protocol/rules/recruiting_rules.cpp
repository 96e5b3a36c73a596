#include "sources/gameapi/protocol/rules/recruiting_rules.h"

#include "proto/recruiting.pb.h"
#include "sources/gameapi/protocol/rules/ratings_rules.h"

namespace gameAPI {

int32_t recruitingRankIndex(const game_logic::recruiting::RecruitingRequest& request) {
    int32_t rankIndex = 0;
    // The parser only stores valid grades; the check keeps a hand-built request in range too.
    return rankIndexFromGrade(request.grade(), &rankIndex) ? rankIndex : 0;
}

std::vector<std::string_view> boardCountries(const game_logic::recruiting::RecruitingBoard& board) {
    std::vector<std::string_view> countries;
    for (const std::string& country : board.countries())
        if (!country.empty()) countries.push_back(country);
    return countries;
}

} // namespace gameAPI
