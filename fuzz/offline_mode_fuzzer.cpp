// Fuzzes the offline tutorial mode over its state file "om": the mode's own reader takes the file
// (encrypted under the state key as the mode writes it), and over the sample's own base (the
// stand-in's own-base answer with its configs) restores the finished themes, rebuilds the saved
// base and writes it back at the teardown. The state document is either the input's bytes or a
// document built from them: the state's keys with values of any type, theme names known, random,
// too long or repeated by the thousand, buildings of any kind at any place. Besides no sanitizer
// report and no fatal assertion, the run holds the file's limits: no more themes than the cap, no
// more buildings than the saved-building cap, crystals within the restored cap and titan and energy
// within the storages' capacity (or what the base held), and a bounded number of star-base actions.
#include "fuzz/fuzzed_config.h"
#include "native/common/config.h"
#include "native/core/file.h"
#include "native/core/memory.h"
#include "native/core/plist/document.h"
#include "native/core/plist/elem.h"
#include "native/core/plist/element.h"
#include "native/tools/encryption.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/tutorial/tutorial.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/shell/shell.h"
#include "sources/root/offline_mode.h"
#include "tests/support/star_base_engine.h"
#include "tests/support/star_base_kinds.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace pd = game_logic::profile_data;
using gameAPI::Building;
using gameAPI::StarBase;

pd::ProfileData gSample;

// At most two reports per theme (added, complete) and a few actions per rebuilt building.
constexpr uint32_t kMaxActions =
    2 * offline_mode::kMaxRestoredThemes + 8 * offline_mode::kMaxSavedBuildings + 16;

const char* const kThemes[] = {"TutorialBuild",   "TutorialAttack",      "TutorialHireTroops",
                               "TutorialAttack2", "TutorialHireTroops2", "TutorialAttack3"};

void check(bool holds, const char* what) {
    if (holds) return;
    fprintf(stderr, "offline_mode_fuzzer: %s\n", what);
    abort();
}

// A member name the document can hold: a Dict member needs one.
std::string memberName(std::string name) {
    return name.empty() ? "_" : name;
}

// A value of any plist type under the name.
void addAnything(plist::Elem dict, const char* name, FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
        dict.addInt(name, in.ConsumeIntegral<int32_t>());
        break;
    case 1:
        dict.addBool(name, in.ConsumeBool());
        break;
    case 2:
        dict.addString(name, in.ConsumeRandomLengthString(16).c_str());
        break;
    case 3:
        dict.addDict(name);
        break;
    default:
        dict.addArray(name);
        break;
    }
}

std::string themeName(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return kThemes[in.ConsumeIntegralInRange<size_t>(0, std::size(kThemes) - 1)];
    case 1:
        return std::string(in.ConsumeIntegralInRange(32, 64), 'T');
    default:
        return in.ConsumeRandomLengthString(40);
    }
}

void addThemes(plist::Elem root, FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange(0, 7) == 7) return addAnything(root, "completed_tutorial", in);
    plist::Elem themes = root.addDict("completed_tutorial");
    const int count = in.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < count; ++i)
        themes.addBool(memberName(themeName(in)).c_str(), in.ConsumeBool());
    // Now and then a file of thousands of names.
    if (in.ConsumeIntegralInRange(0, 15) == 15) {
        const int many = in.ConsumeIntegralInRange(0, 5000);
        for (int i = 0; i < many; ++i)
            themes.addBool(("Theme" + std::to_string(i % 97)).c_str(), true);
    }
}

void addPosition(plist::Elem position, FuzzedDataProvider& in) {
    for (const char* axis : {"x", "y"}) {
        if (in.ConsumeIntegralInRange(0, 7) == 7)
            addAnything(position, axis, in);
        else
            position.addInt(axis, in.ConsumeBool()
                                      ? in.ConsumeIntegral<int32_t>()
                                      : map::kBaseFirst +
                                            in.ConsumeIntegralInRange(0, map::kBaseLast - map::kBaseFirst));
    }
}

// Mostly a kind the sample's base holds (the ones a rebuild can place), else any kind or no kind.
std::string kindName(FuzzedDataProvider& in) {
    static constexpr int kSampleKinds[] = {Building::btTitanStorage, Building::btEnergyStorage,
                                           Building::btTitanMine,    Building::btEnergyGenerator,
                                           Building::btStarPort,     Building::btCommandCenter};
    switch (in.ConsumeIntegralInRange(0, 7)) {
    case 6:
        return in.ConsumeRandomLengthString(24);
    case 7:
        return gameAPI::builds::buildingTypeName(
            in.ConsumeIntegralInRange(0, Building::numBuildingTypes - 1));
    default:
        return gameAPI::builds::buildingTypeName(
            kSampleKinds[in.ConsumeIntegralInRange<size_t>(0, std::size(kSampleKinds) - 1)]);
    }
}

void addBase(plist::Elem root, FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange(0, 7) == 7) return addAnything(root, "starbase", in);
    plist::Elem saved = root.addDict("starbase");
    plist::Elem builds = saved.addDict("builds");
    const int kinds = in.ConsumeIntegralInRange(1, 24);
    for (int i = 0; i < kinds; ++i) {
        const std::string name = memberName(kindName(in));
        if (in.ConsumeIntegralInRange(0, 7) == 7) {
            addAnything(builds, name.c_str(), in);
            continue;
        }
        plist::Elem entry = builds.addDict(name.c_str());
        addPosition(entry, in);
        const int others = in.ConsumeIntegralInRange(0, 12);
        if (others == 0) continue;
        plist::Elem list = entry.addArray("others");
        for (int j = 0; j < others; ++j) {
            if (in.ConsumeIntegralInRange(0, 7) == 7)
                list.addInt(nullptr, in.ConsumeIntegral<int32_t>());
            else
                addPosition(list.addDict(nullptr), in);
        }
    }
    plist::Elem resources = saved.addDict("resources");
    for (const char* name : {"crystals", "titan", "energy"}) {
        if (in.ConsumeIntegralInRange(0, 7) == 7)
            addAnything(resources, name, in);
        else
            resources.addInt(name, in.ConsumeIntegral<int32_t>());
    }
}

// The plain state document: the input's own bytes, or a document built from them. The choices
// are ordered so that a short input, read past its end, still makes a completed state with a
// building to rebuild.
std::string stateDocument(FuzzedDataProvider& in) {
    if (in.ConsumeIntegralInRange(0, 3) == 3) return in.ConsumeRemainingBytesAsString();
    plist::Element* document = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem root(document);
    if (!in.ConsumeBool()) root.addBool("completed", !in.ConsumeBool());
    addThemes(root, in);
    addBase(root, in);
    uint32_t size = 0;
    void* bytes = plist::save(document, in.ConsumeBool(), &size);
    plist::Element::release(document);
    std::string plain(static_cast<const char*>(bytes), bytes ? size : 0);
    kiv_free(bytes);
    return plain;
}

void writeStateFile(const std::string& plain) {
    int32_t size = 0;
    void* encrypted =
        encryption::xorEncryptCRC32(plain.data(), uint32_t(plain.size()), offline_mode::getStateKey(), &size);
    if (encrypted && size > 0)
        file::writeData(file::stDocuments, offline_mode::kStateFile, file::Reader::Document, encrypted,
                        uint32_t(size), true, false);
    kiv_free(encrypted);
}

int buildingCount(const StarBase& base) {
    int count = 0;
    for (int type = 0; type < Building::numBuildingTypes; ++type)
        count += std::max(base.getBuildingsCount(type), 0);
    return count;
}

// Sends an engine event as the program does; the requests the actions make are dropped.
void send(uint8_t eventId, StarBase* base) {
    offline_mode::onEvent(eventId, base);
    gameAPI::protocol::setRequestProxy(&fuzz::dropSend);
}

void loadSample() {
    std::ifstream file(KIV_SAMPLE_PROFILE, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    check(!bytes.empty() && gSample.ParseFromString(bytes), "the sample's own base could not be read");
    for (const pd::Config& entry : gSample.configs()) {
        const int index = config::getIndexByName(entry.name().c_str());
        if (index < 0) continue;
        plist::Element* document = plist::load(entry.data().data(), uint32_t(entry.data().size()));
        check(document && config::set(index, document, entry.md5().c_str()), "a sample config did not load");
    }
    gSample.clear_configs();
    // The sample sets no limits: every kind may stand ten times at any headquarters level, so
    // that the rebuild places what the state saved.
    plist::Element* limits = plist::Element::create(plist::tDict, nullptr, nullptr);
    for (int type = 0; type < Building::numBuildingTypes; ++type) {
        const char* name = gameAPI::builds::buildingTypeName(type);
        if (!name || !*name) continue;
        plist::Elem byHq = plist::Elem(limits).addArray(name);
        for (int level = 0; level < 12; ++level)
            byHq.addInt(nullptr, 10);
    }
    check(config::set(config::getIndexByName("building_limits"), limits, ""), "the limits did not load");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    test::startStarBaseEngine("/tmp/offline_mode_fuzzer_XXXXXX");
    test::registerTestBuildingKinds(true);
    loadSample();
    gameAPI::protocol::setRequestProxy(&fuzz::dropSend);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const bool tutorialActive = data[0] & 1;
    const bool readBack = data[0] & 2;
    FuzzedDataProvider in(data + 1, size - 1);
    // A fresh grid each run: what an earlier run placed holds no cell.
    pathfinder::shutdown();
    pathfinder::init(map::kGridSize, map::kGridSize, false);
    writeStateFile(stateDocument(in));
    offline_mode::init();
    if (offline_mode::isActive()) {
        pd::ProfileData profile = gSample;
        profile.mutable_tutorial_data()->set_tutorial_complete(!tutorialActive);
        gameAPI::protocol::init(gameAPI::profile::modeOwn, false, "apply_actions", 1000, 1);
        auto* base = new StarBase(&profile);
        gameAPI::profile::setStarBase(base);
        base->start();
        const int themes = base->getTutorial()->getNumThemes();
        const int buildings = buildingCount(*base);
        const int titan = base->getResource(0), energy = base->getResource(1);
        const int crystals = base->getCrystals();
        const uint32_t actions = gameAPI::protocol::getActionNumber();

        send(EVENT_STAR_BASE_READY, base);
        send(game::EVENT_GAME_SCENE_READY, base);
        check(base->getTutorial()->getNumThemes() - themes <= int(offline_mode::kMaxRestoredThemes),
              "more themes restored than the cap");
        check(buildingCount(*base) - buildings <= offline_mode::kMaxSavedBuildings,
              "more buildings rebuilt than the cap");
        check(base->getCrystals() <= std::max(crystals, offline_mode::kMaxRestoredCrystals),
              "crystals beyond the restored cap");
        check(base->getResource(0) <= std::max(titan, base->getResourceCapacity(0)), "titan beyond capacity");
        check(base->getResource(1) <= std::max(energy, base->getResourceCapacity(1)),
              "energy beyond capacity");
        check(gameAPI::protocol::getActionNumber() - actions <= kMaxActions, "unbounded star-base actions");

        send(EVENT_STAR_BASE_RELEASE, base);
        gameAPI::profile::setStarBase(nullptr);
        base->destroy();
        gameAPI::protocol::reset();
        if (readBack) {
            offline_mode::shutdown();
            offline_mode::init(); // what the teardown wrote, read again
        }
    }
    offline_mode::shutdown();
    file::remove(file::stDocuments, offline_mode::kStateFile);
    gameAPI::protocol::setRequestProxy(&fuzz::dropSend);
    return 0;
}
