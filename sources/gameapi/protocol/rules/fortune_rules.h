// The wheel-of-fortune offer: the client's apply types and the wheel segments and jackpot
// winners that the module keeps from an offer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game_logic::special_offers {
class SpectiaOfferFortune;
class SyncAction;
} // namespace game_logic::special_offers

namespace gameAPI {
namespace special_offers {

enum FortuneApplyType : int32_t {
    fatWithVideo = 0,
    fatFree = 1,
    fatWithForceVideo = 2,
    numFortuneApplyType = 3,
};

constexpr int kMaxFortuneSegments = 32;    // segments a wheel keeps
constexpr int kMaxJackpotWinners = 8;      // winners an offer keeps, over all segments
constexpr size_t kWinnerTextCapacity = 63; // bytes of a winner's name and id

// Values of a segment that its action does not set.
constexpr int32_t kSegmentNoResource = 3;
constexpr int32_t kSegmentNoTier = 3;

// One wheel segment: the client sync-action type and what it grants.
struct FortuneSegment {
    int32_t actionType = 0;
    int32_t resourceType = kSegmentNoResource;
    uint32_t count = 0;
    int32_t moduleTier = kSegmentNoTier;
};

struct JackpotWinner {
    uint32_t timestamp = 0;
    uint32_t rewardValue = 0;
    std::string name;
    std::string id;
};

struct FortuneWheel {
    int32_t applyType = fatWithVideo;
    std::vector<FortuneSegment> segments;
    std::vector<JackpotWinner> winners;
};

// The client apply type of a protocol FortuneApplyType (value − 1); fatWithVideo when invalid.
FortuneApplyType fortuneApplyTypeFromWire(int32_t wire);
// Whether the offer counts as active before its HUD icon has loaded (forced-video wheels).
bool fortuneActiveBeforeIcon(int32_t applyType);
// The segment a wheel item's action describes.
FortuneSegment fortuneSegment(const game_logic::special_offers::SyncAction& action);
// The wheel the module keeps from an offer: the first 32 segments, at most 8 jackpot winners
// taken in order from the jackpot segments, texts cut to 63 bytes on a UTF-8 boundary.
FortuneWheel fortuneWheel(const game_logic::special_offers::SpectiaOfferFortune& offer);

} // namespace special_offers
} // namespace gameAPI
