/*
 * Builds the client's wheel from a fortune offer. Each kept item's sync action becomes one
 * segment, and jackpot segments also add their winners to a list shared by the whole wheel.
 * Segments start with "not set" values and receive only the fields that their action type uses.
 */
#include "sources/gameapi/protocol/rules/fortune_rules.h"

#include <algorithm>

#include "native/tools/simple_string.h"
#include "sources/gameapi/protocol/rules/resources_rules.h"
#include "sources/gameapi/protocol/rules/sync_actions_rules.h"
#include "proto/special_offers.pb.h"

namespace gameAPI {
namespace special_offers {

namespace {

namespace wire = game_logic::special_offers;

std::string cutUtf8(const std::string& text, size_t capacity) {
    // Capped before the narrowing to 32 bits; fitLength may then shorten the cut further so that
    // no UTF-8 character is split.
    const uint32_t len = uint32_t(std::min(text.size(), capacity));
    return text.substr(0, simple_string::fitLength(text.data(), len));
}

} // namespace

FortuneApplyType fortuneApplyTypeFromWire(int32_t wireType) {
    return wire::FortuneApplyType_IsValid(wireType) ? FortuneApplyType(wireType - 1) : fatWithVideo;
}

bool fortuneActiveBeforeIcon(int32_t applyType) {
    return applyType == fatWithForceVideo;
}

FortuneSegment fortuneSegment(const wire::SyncAction& action) {
    FortuneSegment segment;
    SyncActionType type = satBuildAdd;
    syncActionTypeFromWire(action.action_type(), &type);
    segment.actionType = type;
    switch (type) {
    case satModuleAdd: {
        const int32_t tier = action.module().tier();
        // Tiers 1 to 3 become 0 to 2, so kSegmentNoTier, which is 3, cannot collide with a real
        // tier.
        if (tier >= 1 && tier <= kSegmentNoTier) segment.moduleTier = tier - 1;
        break;
    }
    case satAntimatterAdd:
    case satCrystalsAdd:
    case satReinforcementAdd:
    case satCrystalsJeckpotAdd:
        segment.count = action.count();
        break;
    case satSetResourcesCount: {
        resources::ResourceType resource;
        // The local resource has no initial value and may be read only after a successful
        // conversion; otherwise the segment keeps kSegmentNoResource, though its count is still
        // set.
        if (resources::resourceTypeFromWire(action.resource().type(), &resource))
            segment.resourceType = resource;
        segment.count = action.count();
        break;
    }
    default:
        break;
    }
    return segment;
}

FortuneWheel fortuneWheel(const wire::SpectiaOfferFortune& offer) {
    FortuneWheel wheel;
    wheel.applyType = offer.has_apply_type() ? fortuneApplyTypeFromWire(offer.apply_type()) : fatWithVideo;
    const int count = std::min(offer.items_size(), kMaxFortuneSegments);
    for (int i = 0; i < count; ++i) {
        const wire::SyncAction& action = offer.items(i).sync_action();
        const FortuneSegment segment = fortuneSegment(action);
        // Added before the jackpot test, so a jackpot item is a segment of the wheel like the
        // others.
        wheel.segments.push_back(segment);
        if (segment.actionType != satCrystalsJeckpotAdd) continue;
        for (const wire::FortuneJeckpotWinner& winner : action.fortune_jeckpot_winners()) {
            // Leaves only the winner loop, so later segments are still added. With five winners in
            // one jackpot segment and six in the next, the wheel keeps five and three.
            if (int(wheel.winners.size()) >= kMaxJackpotWinners) break;
            wheel.winners.push_back({winner.timestamp(), winner.reward_value(),
                                     cutUtf8(winner.name(), kWinnerTextCapacity),
                                     cutUtf8(winner.id(), kWinnerTextCapacity)});
        }
    }
    return wheel;
}

} // namespace special_offers
} // namespace gameAPI
