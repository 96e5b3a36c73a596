// Recruiting board: a request's rank index and the board's countries.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace game_logic::recruiting {
class RecruitingRequest;
class RecruitingBoard;
} // namespace game_logic::recruiting

namespace gameAPI {

constexpr uint32_t kRecruitingNameMax = 63;   // player id and name
constexpr uint32_t kRecruitingCountryMax = 7; // country

// The rank index of the request's grade (an unset grade reads 10, index 0).
int32_t recruitingRankIndex(const game_logic::recruiting::RecruitingRequest& request);
// The board's countries in order, empty entries skipped.
std::vector<std::string_view> boardCountries(const game_logic::recruiting::RecruitingBoard& board);

} // namespace gameAPI
