// Fuzzes the heroes, drones, garbage, decorations, duels and daily rewards of an own base: a
// server profile (its hero, drone, garbage, phantom, decoration and calendar records), then duel,
// duel-history and daily-reward answers handed to the modules as the game server's answers, and a
// list of operations on the base's heroes, hero pads, garbage, decorations and calendar. No
// assertion may stop the run and no sanitizer may report.
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/buildings/military/hero_pad.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/garbage/garbage.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "fuzz/star_base_fuzz.h"
#include "tests/support/star_base_engine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

namespace pd = game_logic::profile_data;
using gameAPI::StarBase;

// Every request gets a handle of its own kind of path; answers go to the handle asked for.
GSProtocol::Request gHandles[4];

// Sorts a request by a piece of its path, so a host in front or a query behind makes no
// difference. The index in gHandles is the number answer() takes: 0 state, 1 search, 2 history, 3
// daily rewards. A null url counts as empty and gets the shared handle below.
GSProtocol::Request* handleOf(const char* url) {
    const std::string path = url ? url : "";
    if (path.find("pvp_duel/state") != std::string::npos) return &gHandles[0];
    if (path.find("pvp_duel/search") != std::string::npos) return &gHandles[1];
    if (path.find("pvp_duel/history") != std::string::npos) return &gHandles[2];
    if (path.find("update_daily_rewards") != std::string::npos) return &gHandles[3];
    // Paths without a slot share this one non-null handle, which answer() cannot reach.
    static GSProtocol::Request actions;
    return &actions;
}

// Returns at once without reading the queue; a reply comes only when operate() calls answer().
GSProtocol::Request* answerAll(const char* url, GSProtocol::Queue*) {
    return handleOf(url);
}

// The index is not checked, so callers must keep it within 0 to 3.
void answer(int which, FuzzedDataProvider& in) {
    fuzz::sendAnswer(&gHandles[which], in);
}

// Runs one operation. Objects are looked up anew on each call, so no pointer outlives an operation
// that removes its object.
void operate(StarBase* base, FuzzedDataProvider& in) {
    // Ranges from -128 to 127. Some cases pass it on as it is, so negative and unknown ids reach
    // the modules; others reduce it to a valid index.
    const int a = in.ConsumeIntegral<int8_t>();
    gameAPI::HeroesInventory* heroes = base->getHeroesInventory();
    // The count is tested first because a remainder by zero is undefined. With a = -7 and 3 heroes
    // the index is 7 % 3 = 1.
    gameAPI::Hero* hero =
        heroes->getHeroesCount() ? heroes->getHeroByID(std::abs(a) % heroes->getHeroesCount()) : nullptr;
    switch (in.ConsumeIntegralInRange<int>(0, 15)) {
    case 0:
        if (hero) hero->startLevelUp();
        break;
    case 1:
        if (hero && hero->isLevelUpInProgress()) hero->cancelLevelUp();
        break;
    case 2:
        if (hero) hero->finishLevelUp();
        break;
    case 3:
        if (hero && hero->canLevelUpInstantly()) hero->levelUpInstantly(false);
        break;
    case 4:
        if (hero) hero->finishRepair();
        break;
    case 5:
        if (hero) hero->setToAttack(in.ConsumeBool(), a);
        break;
    case 6:
        heroes->unlockHero(a);
        // The amount may be negative too.
        heroes->addHeroCards(a, in.ConsumeIntegral<int16_t>());
        break;
    case 7:
        if (gameAPI::Building* pad = base->getBuildingOfTypeOrNull(gameAPI::Building::btHeroPad))
            if (auto* heroPad = dynamic_cast<gameAPI::HeroPad*>(pad))
                in.ConsumeBool() ? heroPad->setHero(a) : heroPad->removeHero();
        break;
    case 8:
        if (gameAPI::Garbage* garbage = base->getGarbageCount()
                                            ? base->getGarbageByIndex(std::abs(a) % base->getGarbageCount())
                                            : nullptr) {
            switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0:
                if (garbage->canRemove()) garbage->startRemove();
                break;
            case 1:
                if (garbage->isRemoving()) garbage->cancelRemove();
                break;
            case 2:
                garbage->removeInstantly();
                break;
            default:
                garbage->setFallen();
                break;
            }
        }
        break;
    // Without a decoration to act on, one is created, giving later operations something to sell or
    // move. For a = -37 that is type 37 % 30 = 7 at x = -37. The void casts let both arms of the
    // conditional have one type.
    case 9:
        if (gameAPI::Decoration* decoration =
                base->getDecorationsCount() ? base->getDecoration(std::abs(a) % base->getDecorationsCount())
                                            : nullptr)
            in.ConsumeBool() ? (void)decoration->sell() : (void)decoration->setPosition({float(a), float(a)});
        else
            base->createDecoration(std::abs(a) % 30, {float(a), 4.0f});
        break;
    case 10:
        base->getDailyRewards()->claimReward(a);
        base->getDailyRewards()->onBuildBuilding(a);
        break;
    case 11:
        base->getDrones()->addAdditionalDrone(in.ConsumeIntegral<int32_t>());
        break;
    case 12: {
        gameAPI::DuelInfo* duel = base->getPlayerInfo()->getDuelInfo();
        in.ConsumeBool() ? duel->requestSearch() : duel->requestCurrentDuelState();
        // Chosen independently of the request above, so a search answer can follow a state request
        // and the other way round.
        answer(in.ConsumeBool() ? 0 : 1, in);
        break;
    }
    case 13:
        base->getPlayerInfo()->getDuelInfo()->requestDuelHistory();
        answer(2, in);
        // Claimed after the history answer, so the claim runs on whatever state that answer left.
        base->getPlayerInfo()->getDuelInfo()->requestClaimReward();
        break;
    case 14:
        base->getDailyRewards()->requestDailyRewards();
        answer(3, in);
        break;
    default:
        // Steps of 1/16 from 0 to 6250, all exact in a float: 24 gives 1.5.
        base->update(float(in.ConsumeIntegralInRange<int>(0, 100000)) / 16.0f);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    test::startStarBaseEngine("/tmp/kiv-heroes-fuzz-XXXXXX");
    // Needed before any operation makes a request, since answer() replies on the handles this
    // proxy gives out.
    gameAPI::protocol::setRequestProxy(&answerAll);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz::runOnOwnBase(data, size, operate);
}
