// Fuzzes the special offers of an own base: a server profile (its offer records and mini boosts),
// then get_current, player-see, apply_offer and crystal-price answers handed to the slots as the
// game server's answers, sync-action lists handed to applyActions, and purchases, picture events
// and frames in between. No assertion may stop the run and no sanitizer may report.
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/profile_data.pb.h"
#include "proto/special_offers.pb.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/specialoffers/special_offers.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "fuzz/star_base_fuzz.h"
#include "tests/support/star_base_engine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <map>
#include <string>

namespace {

namespace pd = game_logic::profile_data;
using gameAPI::SpecialOffers;
using gameAPI::StarBase;

// One handle per request path; the last one made is answered.
std::map<std::string, GSProtocol::Request> gHandles;
GSProtocol::Request* gLast = nullptr;

GSProtocol::Request* answerAll(const char* url, GSProtocol::Queue*) {
    gLast = &gHandles[url ? url : ""];
    return gLast;
}

void answer(FuzzedDataProvider& in) {
    if (!gLast) return;
    GSProtocol::Request* handle = gLast;
    gLast = nullptr;
    fuzz::sendAnswer(handle, in);
}

void operate(StarBase* base, FuzzedDataProvider& in) {
    SpecialOffers* slot =
        base->getSpecialOffers(in.ConsumeIntegralInRange<int>(0, StarBase::kNumSpecialOffers - 1));
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0:
        slot->onNewSpecialOffer(in.ConsumeBool() ? nullptr : "x");
        answer(in);
        break;
    case 1:
        slot->setPlayerSee();
        answer(in);
        break;
    case 2: {
        const std::string name = in.ConsumeRandomLengthString(32);
        slot->startPurchase(name.c_str(), in.ConsumeBool());
        answer(in);
        break;
    }
    case 3:
        slot->onSpecialOfferPurchased();
        answer(in);
        break;
    case 4:
        slot->requestCrystalsPrice();
        answer(in);
        break;
    case 5: {
        game_logic::special_offers::SyncActions actions;
        const std::string body = in.ConsumeRandomLengthString(2048);
        if (actions.ParsePartialFromString(body)) SpecialOffers::applyActions(actions);
        break;
    }
    case 6: {
        const std::string name = in.ConsumeRandomLengthString(80);
        event::send(EVENT_GAME_IMAGE_LOADED, const_cast<char*>(name.c_str()));
        break;
    }
    case 7:
        slot->cancelOffer();
        answer(in);
        break;
    case 8:
        event::send(in.ConsumeBool() ? EVENT_VIDEO_PACK_LOADED : EVENT_VIDEO_PACK_FAILED, nullptr);
        break;
    default:
        slot->getOfferTimeLeft();
        slot->isOfferActive();
        slot->getFortuneItemType(in.ConsumeIntegral<int8_t>());
        base->update(float(in.ConsumeIntegralInRange<int>(0, 100000)) / 16.0f);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    test::startStarBaseEngine("/tmp/kiv-offers-fuzz-XXXXXX");
    gameAPI::protocol::setRequestProxy(&answerAll);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int result = fuzz::runOnOwnBase(data, size, operate);
    gLast = nullptr;
    return result;
}
