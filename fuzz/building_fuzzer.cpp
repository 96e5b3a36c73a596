// Fuzzes a building over outside input: a server build record and the building configs
// ("buildings", "mining", "production_boosts", "buildings_crystals", "buildings_limited_time"). The
// input is split into the record's bytes and the configs (trees keyed by the record's kind name
// and the readers' vocabulary, with fuzzed values, NaN and infinities included), then a list of
// hits. In every profile mode a star base is built, the record goes to Building::create, and a
// building that loads is read, hit (in a battle where the mode has one, else with the damage
// restrictions lifted), healed and destroyed before its base. The record's bytes also go, read as
// a space tile, to the space platform made from tiles. No assertion may stop the run and
// no sanitizer may report.
#include "fuzz/fuzzed_config.h"
#include "native/core/time.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/builds.pb.h"
#include "proto/profile_data.pb.h"
#include "proto/space_tile.pb.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/buildings/defensive/defensive_buildings.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"
#include "tests/support/star_base_engine.h"
#include "tests/support/star_base_kinds.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace pd = game_logic::profile_data;
using gameAPI::Building;
using gameAPI::StarBase;

const char* const kConfigs[] = {"buildings", "mining", "production_boosts", "buildings_crystals",
                                "buildings_limited_time"};
const char* const kWords[] = {
    "health",      "cost",  "cost_resource", "build_time",   "hq_level", "capacity",
    "am_capacity", "rph",   "coef",          "crystal_cost", "time",     "crystal_discount_cost",
    "active_time", "titan", "energy",        "antimatter",   "1d12h",    "90s",
    "-5s",         "0",     "99999999w",     "2W3D4H5M6S",   ""};

const char* word(FuzzedDataProvider& in) {
    return kWords[in.ConsumeIntegralInRange<size_t>(0, std::size(kWords) - 1)];
}

// Each config holds the record's kind (and now and then another) as an array of level entries,
// or as any other value.
void installConfigs(int recordKind, FuzzedDataProvider& in) {
    for (const char* name : kConfigs) {
        plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
        const plist::Elem dict(root);
        for (int kinds = in.ConsumeIntegralInRange<int>(0, 2); kinds > 0; --kinds) {
            const int kind = in.ConsumeBool() ? recordKind : in.ConsumeIntegralInRange<int>(0, 56);
            const char* kindName = Building::getTypeName(std::clamp(kind, 0, 56));
            if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
                fuzz::addValue(dict, kindName, in, 2, &word);
                continue;
            }
            const plist::Elem levels = dict.addArray(kindName);
            for (int level = in.ConsumeIntegralInRange<int>(0, 14); level > 0; --level) {
                const plist::Elem entry = levels.addDict(nullptr);
                for (int count = in.ConsumeIntegralInRange<int>(0, 7); count > 0; --count)
                    fuzz::addValue(entry, word(in), in, 1, &word);
            }
        }
        config::set(config::getIndexByName(name), root, "");
    }
}

// A base of the mode around one headquarters, with the records its mode needs.
pd::ProfileData baseProfile(pd::ModeType mode) {
    pd::ProfileData profile = profile_records::profile(mode);
    pd::StarBase* base = profile.mutable_star_base();
    base->clear_builds();
    *base->add_builds() = records::build(1, game_logic::builds::BUILD_TYPE_HEADQUARTERS);
    base->set_last_uid(10);
    *profile.mutable_guest_mode_data()->mutable_player_info() = profile_records::playerInfo("guest");
    *profile.mutable_attack_mode_data() = profile_records::attackData();
    profile.mutable_replay_mode_data()->set_replay("log");
    *profile.add_star_base_presets()->add_builds() = records::buildPreset(1);
    return profile;
}

double fuzzDamage(FuzzedDataProvider& in) {
    const double special[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e300,
                              -1e300,
                              0.0005,
                              -10.0};
    if (in.ConsumeBool()) return special[in.ConsumeIntegralInRange<size_t>(0, std::size(special) - 1)];
    return in.ConsumeFloatingPoint<double>();
}

void drive(StarBase* base, Building* building, const std::vector<double>& hits, int percent) {
    building->getHealthPercent();
    building->getMaxLevel();
    building->getMaxLevelForUI();
    building->isLimitedTimeBuilding();
    building->canUpgrade(true, false);
    building->canUpgradeInstantly();
    building->getNumCrystalsForUpgradeInstantly();
    building->setHealthPercent(percent);
    if (gameAPI::BaseStorage* storage = building->getStorage()) {
        storage->prepareLoot();
        for (int type = -1; type <= 3; ++type)
            storage->getResource(type);
    }
    const bool battle = base->getMode() == StarBase::modeAttack || base->getMode() == StarBase::modeReplay;
    if (battle) base->getAttackInfo()->setStatus(gameAPI::AttackInfo::sBattle);
    Building::setIgnoreDamageRestrictions(!battle);
    for (double hit : hits)
        building->makeDamage(hit);
    Building::setIgnoreDamageRestrictions(false);
    Building::destroy(building);
}

int64_t gCounter = 0;
int64_t counter() {
    return gCounter;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gCounter = 1000 * kiv_time::kCounterFrequency;
    kiv_time::detail::setCounterSource(&counter);
    test::startStarBaseEngine("/tmp/building_fuzzer_XXXXXX");
    gameAPI::protocol::setRequestProxy(&fuzz::dropSend);
    test::registerTestBuildingKinds(false); // the product's own classes
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 16)) return 0;
    // The record's length and bytes, then the configs, the health percent and the hits.
    const size_t recordSize = std::min<size_t>(data[0], size - 1);
    game_logic::builds::Build record;
    if (!record.ParsePartialFromArray(data + 1, int(recordSize))) return 0;
    game_logic::space_tile::SpaceTile tile;
    const bool isTile = tile.ParsePartialFromArray(data + 1, int(recordSize));
    FuzzedDataProvider in(data + 1 + recordSize, size - 1 - recordSize);
    installConfigs(Building::typeFromProto(int(record.type())), in);
    const int percent = in.ConsumeIntegralInRange<int>(-5, 105);
    std::vector<double> hits;
    while (in.remaining_bytes() > 0 && hits.size() < 16)
        hits.push_back(fuzzDamage(in));
    for (int mode = pd::ModeType_MIN; mode <= pd::ModeType_MAX; ++mode) {
        pd::ProfileData profile = baseProfile(pd::ModeType(mode));
        gameAPI::profile::ProfileMode protocolMode;
        if (gameAPI::profile::modeFromWire(profile.mode(), &protocolMode))
            gameAPI::protocol::init(protocolMode.mode, false, "apply_actions", 1000, 1);
        StarBase* base = new StarBase(&profile);
        if (Building* building = Building::create(record, base)) drive(base, building, hits, percent);
        if (isTile)
            if (Building* platform = gameAPI::SpacePlatform::create(&tile, base))
                drive(base, platform, hits, percent);
        base->destroy();
        gameAPI::protocol::reset();
    }
    return 0;
}
