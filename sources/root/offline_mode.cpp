// The offline tutorial mode: request proxy, local answers, the state file and the rebuild of the
// offline base.
#include "sources/root/offline_mode.h"

#include "native/app/app.h"
#include "native/common/account_new.h"
#include "native/core/assert.h"
#include "native/core/call_gate.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/core/vary.h"
#include "native/lua/luakiv.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/protocol/answer_caps.h"
#include "native/network/protocol/answer_door.h"
#include "native/tools/encryption.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/tutorial/tutorial.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameapi/protocol/rules/tutorial_rules.h"
#include "sources/gameapi/services/account_migration.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/shell/shell.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace offline_mode {
namespace {

uint32_t gStateKey = kDefaultStateKey;

using gameAPI::Building;
using gameAPI::StarBase;

struct FreeData {
    void operator()(void* data) const { kiv_free(data); }
};
using Buffer = std::unique_ptr<void, FreeData>;

struct FakeRequest {
    SimpleString<512> url;
    uint32_t handle = 0;
    GSProtocol::Queue* queue = nullptr;
    float delay = kAnswerDelay;
    Buffer data;
    uint32_t size = 0;
    bool failed = false;
};

enum AnsweredPath { apOwnerEnter, apAttackPreview, numAnsweredPaths };
constexpr const char* kAnsweredPaths[numAnsweredPaths] = {kOwnerEnterPath, kAttackPreviewPath};
constexpr uint8_t kEvents[] = {EVENT_STAR_BASE_READY, game::EVENT_GAME_SCENE_READY, EVENT_STAR_BASE_RELEASE,
                               EVENT_ATTACK_FINISHED};

struct State {
    bool active = false;
    bool completed = false;
    bool skipPending = false;
    plist::Element* document = nullptr;
    bool handlersInstalled = false;
    bool proxyInstalled = false;
    std::vector<FakeRequest> pending;
    uint32_t nextHandle = 1;
    uint32_t announcing = 0; // the handle whose answer is being sent
    int answerIndex[numAnsweredPaths] = {1, 1};
};

State gState;

enum class Saved { written, notWritten, dropped };
Saved writeState();
Saved writeStateReplacingOld();

void destroyDocument() {
    plist::Element::release(gState.document);
    gState.document = nullptr;
}

plist::Elem document() {
    return plist::Elem(gState.document);
}

// A member of a Dict of the given type; created (replacing one of another type) when asked.
plist::Elem member(plist::Elem dict, const char* name, int type) {
    plist::Elem found = dict.getElement(name);
    return found.isValid() && found.getType() == type ? found : plist::Elem();
}

plist::Elem memberOrNew(plist::Elem dict, const char* name) {
    plist::Elem found = member(dict, name, plist::tDict);
    return found.isValid() ? found : dict.addDict(name); // a Dict replaces a member of its name
}

int readInt(plist::Elem dict, const char* name, int def) {
    plist::Elem value = member(dict, name, plist::tInt);
    return value.isValid() ? value.getInt(def) : def;
}

int clampedAmount(plist::Elem resources, const char* name, int limit) {
    plist::Elem value = member(resources, name, plist::tInt);
    return value.isValid() ? std::clamp(value.getInt(0), 0, limit) : -1;
}

void dropPending() {
    gState.pending.clear(); // each request frees its data
}

int findPending(uint32_t handle) {
    for (size_t i = 0; i < gState.pending.size(); ++i)
        if (gState.pending[i].handle == handle) return int(i);
    return -1;
}

// The end of a local request, as the game-server client announces its own: the handle counts as
// held while the listeners run. A cancellation carries no answer.
void announce(const FakeRequest& request, int status) {
    GSProtocol::Response response(reinterpret_cast<GSProtocol::Request*>(uintptr_t(request.handle)),
                                  request.queue, request.url.c_str(), -1, nullptr);
    response.status = status;
    response.errorCode = status == sCancelled ? 0 : -1;
    if (status != sCancelled) {
        response.data = request.data.get();
        response.dataSize = request.size;
    }
    const uint32_t outer = gState.announcing;
    gState.announcing = request.handle;
    // As for a served answer: the documents it leads to share one answer's budget.
    const plist::SharedBudget answerLoads(answer_door::table::kParseBudget);
    event::send(EVENT_GS_REQUEST_FINISHED, &response);
    gState.announcing = outer;
}

void installProxy(bool on) {
    if (on == gState.proxyInstalled) return;
    gameAPI::protocol::setRequestProxy(on ? &proxyCallback : nullptr, &holdsRequest, &cancelRequest);
    gState.proxyInstalled = on;
}

// Kinds the offline base may hold: a kind with a class, never the headquarters.
bool isPlaceableKind(int type) {
    return type > Building::btHeadquarters && type < Building::numBuildingTypes &&
           Building::getTableGroup(type) != Building::numBuildingGroups;
}

static_assert(kMaxReadBuildEntries >= uint32_t(gameAPI::builds::numBuildingTypes), "an entry for every kind");

// How many members of a list are read: no more than the cap, the rest left with a log line.
uint32_t readCount(plist::Elem list, uint32_t cap, const char* name) {
    const uint32_t count = list.getNumElems();
    if (count <= cap) return count;
    KIV_LOG_WARNING("Offline mode: '%s' holds %u entries, the first %u are read\n", name, count, cap);
    return cap;
}

void addBuildEntry(SavedBase& base, int type, plist::Elem position) {
    if (int(base.builds.size()) >= kMaxSavedBuildings) return;
    const int last = map::kGridSize - 1;
    base.builds.push_back({type, std::clamp(readInt(position, "x", 0), 0, last),
                           std::clamp(readInt(position, "y", 0), 0, last)});
}

// Tutorial progress: the finished themes of the current base recorded, the answer indexes set
// from them.
void recordThemes() {
    plist::Elem completedThemes = memberOrNew(document(), "completed_tutorial");
    StarBase* base = gameAPI::profile::getStarBase();
    if (base && (base->getMode() == StarBase::modeOwn || base->getMode() == StarBase::modeAttack)) {
        gameAPI::Tutorial* tutorial = base->getTutorial();
        for (int i = 0; i < tutorial->getNumThemes(); ++i) {
            const char* name = tutorial->getThemeName(i);
            if (name && *name && tutorial->isThemeComplete(i) && !completedThemes.getElement(name).isValid())
                completedThemes.addBool(name, true);
        }
    }
}

void applyTutorialProgress() {
    gState.answerIndex[apOwnerEnter] = 1;
    gState.answerIndex[apAttackPreview] = 1;
    if (!gState.document) gState.document = plist::Element::create(plist::tDict, nullptr, nullptr);
    recordThemes();
    const plist::Elem themes = member(document(), "completed_tutorial", plist::tDict);
    const struct {
        const char* theme;
        int ownerEnter;
        int attackPreview; // 0: unchanged
    } kSteps[] = {
        {"TutorialBuild", 2, 0},   {"TutorialAttack", 3, 2},      {"TutorialHireTroops", 4, 0},
        {"TutorialAttack2", 5, 3}, {"TutorialHireTroops2", 6, 0},
    };
    for (const auto& step : kSteps) {
        if (!themes.getElement(step.theme).isValid()) continue;
        gState.answerIndex[apOwnerEnter] = step.ownerEnter;
        if (step.attackPreview) gState.answerIndex[apAttackPreview] = step.attackPreview;
    }
    if (themes.getElement("TutorialAttack3").isValid() && !gState.completed) complete();
}

// The offline base as the base at its teardown holds it. Further buildings of a kind go to the
// kind's "others" list: a Dict holds one member per name.
void writeOfflineBase(StarBase* base) {
    document().removeElement("starbase");
    plist::Elem saved = document().addDict("starbase");
    plist::Elem builds = saved.addDict("builds");
    for (int type = 0; type < Building::numBuildingTypes; ++type) {
        const StarBase::BuildingList* list = base->getBuildings(type);
        if (!list) continue;
        for (const Building* building : *list) {
            if (!building || building->getBuildingType() == Building::btHeadquarters) continue;
            const char* name = Building::getTypeName(type);
            if (!name || !*name) continue;
            plist::Elem entry = member(builds, name, plist::tDict);
            plist::Elem position;
            if (!entry.isValid()) {
                position = builds.addDict(name);
            } else {
                plist::Elem others = member(entry, "others", plist::tArray);
                if (!others.isValid()) others = entry.addArray("others");
                position = others.addDict(nullptr);
            }
            position.addInt("x", int32_t(std::trunc(building->getPosition().x)));
            position.addInt("y", int32_t(std::trunc(building->getPosition().y)));
        }
    }
    plist::Elem resources = saved.addDict("resources");
    resources.addInt("crystals", base->getCrystals());
    resources.addInt("titan", base->getResource(0));
    resources.addInt("energy", base->getResource(1));
}

// The finished themes of the state marked complete in the base's tutorial, missing ones added. The
// file is outside input: names the tutorial cannot hold are refused, a name met again is skipped,
// and no more than kMaxRestoredThemes entries are read.
void restoreThemes(StarBase* base) {
    const plist::Elem themes = member(document(), "completed_tutorial", plist::tDict);
    gameAPI::Tutorial* tutorial = base->getTutorial();
    std::unordered_map<std::string, int> known;
    for (int i = 0; i < tutorial->getNumThemes(); ++i)
        known.emplace(tutorial->getThemeName(i), i);
    std::unordered_set<std::string> seen;
    const uint32_t count = std::min(themes.getNumElems(), kMaxRestoredThemes);
    if (themes.getNumElems() > count)
        KIV_LOG_WARNING("Offline mode: %u finished themes, the first %u restored\n", themes.getNumElems(),
                        count);
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = themes.getElementAt(i).getName();
        if (!name || !gameAPI::isThemeNameHeld(name)) {
            KIV_LOG_WARNING("Offline mode: finished theme '%.31s' refused\n", name ? name : "");
            continue;
        }
        if (!seen.emplace(name).second) continue;
        const auto found = known.find(name);
        const int index = found != known.end() ? found->second : tutorial->addNewTheme(name);
        if (index >= 0 && !tutorial->isThemeComplete(index)) tutorial->setThemeComplete(index, true);
    }
}

// Whether the base takes a new building of the kind: below the kind's count limit and with the
// headquarters it needs. The costs are paid only for such a building.
bool baseTakes(StarBase* base, int type) {
    const int hqLevel = base->getHeadquartersLevel();
    return base->getBuildingsCount(type) < Building::getInfo_maxCount(type, hqLevel) &&
           hqLevel >= Building::getInfo_hqMinLevel(type, 0);
}

// What a resource still lacks after the grants so far: each building's shortfall is paid once.
struct Shortfall {
    int64_t count = 0;   // the base's amount less the costs so far
    int64_t granted = 0; // what the grants added so far
    int owed() const { return int(std::clamp<int64_t>(-count - granted, 0, INT32_MAX)); }
};

// The offline base rebuilt in the real one; false when nothing could be placed. A handler the
// building or a grant calls may release the base: the rebuild stops there and keeps the state.
bool rebuild(StarBase* base) {
    const luaKiv::NotifyHold hold; // the scripts hear of the rebuild once it is through
    const gameAPI::profile::BaseWatch watch;
    const SavedBase saved = readSavedBase(document());
    gameAPI::Tutorial* tutorial = base->getTutorial();
    Shortfall titan{base->getResource(0)};
    Shortfall energy{base->getResource(1)};
    Shortfall crystals{base->getCrystals()};
    bool placed = false;
    for (const SavedBuilding& entry : saved.builds) {
        const math::Vec2 position(float(entry.x), float(entry.y));
        if (!map::checkEstablishHere(position, Building::getSizeByType(entry.type))) continue;
        if (!baseTakes(base, entry.type)) continue;
        KIV_LOG_INFO("Offline mode completed, try to apply building '%s' at pos '%d,%d'\n",
                     Building::getTypeName(entry.type), entry.x, entry.y);
        const int cost = std::max(0, Building::getInfo_upgradeCost(entry.type, 0));
        const int costResource = Building::getInfo_upgradeCostResource(entry.type, 0);
        const int crystalCost = Building::getInfo_needCrystalsForBuild(entry.type)
                                    ? std::max(0, Building::getInfo_getNumCrystalsForBuildNew(entry.type, 0))
                                    : 0;
        Shortfall* const costs[] = {&crystals, &titan, &energy};
        const int64_t taken[] = {crystalCost, costResource == 0 ? cost : 0, costResource == 1 ? cost : 0};
        for (int i = 0; i < 3; ++i)
            costs[i]->count -= taken[i];
        const int owed[] = {crystals.owed(), titan.owed(), energy.owed()};
        if (tutorial->addNecessaryResources(owed[0], owed[1], owed[2])) {
            crystals.granted += owed[0];
            titan.granted += owed[1];
            energy.granted += owed[2];
        }
        if (!watch.holds()) return true;
        const int64_t held[] = {base->getCrystals(), base->getResource(0), base->getResource(1)};
        Building* building = base->createBuilding(entry.type, position, false);
        if (!watch.holds()) return true;
        if (!building) {
            // What the base did not pay for the refused building goes back to the count: the grant
            // stays in the base and covers the next building's cost.
            const int64_t now[] = {base->getCrystals(), base->getResource(0), base->getResource(1)};
            for (int i = 0; i < 3; ++i)
                costs[i]->count += taken[i] - std::clamp<int64_t>(held[i] - now[i], 0, taken[i]);
            continue;
        }
        placed = true;
        if (building->isUpgrading()) {
            const int finish = building->getNumCrystalsForFinishUpgrade();
            if (finish > 0) tutorial->addNecessaryResources(finish, 0, 0);
            if (watch.holds() && building->canFinishUpgrade()) building->finishUpgrade();
            if (!watch.holds()) return true;
        }
    }
    if (!placed) return false;
    // The saved amounts are clamped: a state file restores no more than the limits allow.
    const int nowCrystals = base->getCrystals();
    const int nowTitan = base->getResource(0);
    const int nowEnergy = base->getResource(1);
    auto gap = [](int savedAmount, int now, int limit) {
        return savedAmount < 0 ? 0 : std::min(savedAmount, std::max(limit, 0)) - now;
    };
    tutorial->addNecessaryResources(gap(saved.crystals, nowCrystals, kMaxRestoredCrystals),
                                    gap(saved.titan, nowTitan, base->getResourceCapacity(0)),
                                    gap(saved.energy, nowEnergy, base->getResourceCapacity(1)));
    gameAPI::protocol::sendActions(false);
    return true;
}

void onCompletedEvent(uint8_t eventId, StarBase* base) {
    if (!base || base->getMode() != StarBase::modeOwn) return;
    if (eventId == EVENT_STAR_BASE_READY) {
        restoreThemes(base);
    } else if (eventId == game::EVENT_GAME_SCENE_READY && !rebuild(base)) {
        KIV_LOG_INFO("Offline mode completed, remove self...\n");
        remove();
    }
}

void onRunningEvent(uint8_t eventId, StarBase* base) {
    if (eventId == EVENT_STAR_BASE_RELEASE && base && base->getMode() == StarBase::modeOwn) {
        writeOfflineBase(base);
        applyTutorialProgress();
        saveState();
    } else if (eventId == EVENT_STAR_BASE_RELEASE && base && base->getMode() == StarBase::modeAttack) {
        applyTutorialProgress();
        saveState();
    } else if (eventId == EVENT_ATTACK_FINISHED && base && base->getMode() == StarBase::modeAttack) {
        plist::Elem saved = memberOrNew(document(), "starbase");
        saved.removeElement("resources");
        plist::Elem resources = saved.addDict("resources");
        gameAPI::AttackInfo* attack = base->getAttackInfo();
        resources.addInt("crystals", attack->getAttackerPlayerInfo()->getCrystals());
        resources.addInt("titan", attack->getResultResource(0));
        resources.addInt("energy", attack->getResultResource(1));
        saveState();
    }
}

// The tutorial state belongs to the account a migration leaves.
void onAccountReplaced() {
    if (gState.active) remove();
}

} // namespace

std::string answerFile(const char* path, int index) {
    std::string name = "modes/offline/";
    for (const char* c = path; *c; ++c)
        name += *c == '/' ? '.' : *c;
    return name + "." + std::to_string(index) + ".bin";
}

SavedBase readSavedBase(plist::Elem state) {
    SavedBase base;
    if (!state.isValid() || state.getType() != plist::tDict) return base;
    const plist::Elem saved = member(state, "starbase", plist::tDict);
    const plist::Elem builds = member(saved, "builds", plist::tDict);
    const uint32_t entries = readCount(builds, kMaxReadBuildEntries, "builds");
    for (uint32_t i = 0; i < entries && int(base.builds.size()) < kMaxSavedBuildings; ++i) {
        const plist::Elem entry = builds.getElementAt(i);
        gameAPI::builds::BuildingType kind;
        if (entry.getType() != plist::tDict || !gameAPI::builds::buildingTypeByName(entry.getName(), &kind) ||
            !isPlaceableKind(int(kind))) {
            KIV_LOG_WARNING("Offline mode: building entry '%s' skipped\n",
                            entry.getName() ? entry.getName() : "");
            continue;
        }
        addBuildEntry(base, int(kind), entry);
        const plist::Elem others = member(entry, "others", plist::tArray);
        const uint32_t more = readCount(others, uint32_t(kMaxSavedBuildings), "others");
        for (uint32_t j = 0; j < more && int(base.builds.size()) < kMaxSavedBuildings; ++j)
            if (others.getElementAt(j).getType() == plist::tDict)
                addBuildEntry(base, int(kind), others.getElementAt(j));
    }
    const plist::Elem resources = member(saved, "resources", plist::tDict);
    base.crystals = clampedAmount(resources, "crystals", kMaxRestoredCrystals);
    base.titan = clampedAmount(resources, "titan", kMaxRestoredResource);
    base.energy = clampedAmount(resources, "energy", kMaxRestoredResource);
    return base;
}

void setStateKey(uint32_t key) {
    gStateKey = key;
}

uint32_t getStateKey() {
    return gStateKey;
}

void init() {
    gState.active = false;
    Saved fresh = Saved::written;
    if (account_new::isNewAccount()) {
        destroyDocument();
        gState.completed = false;
        applyTutorialProgress();
        fresh = writeStateReplacingOld();
    }
    // A fresh state that could not be written plays from memory; no older file is taken.
    gState.active = fresh == Saved::notWritten ? gState.document != nullptr : loadState();
    if (!gState.active) return;
    gameAPI::Tutorial::setResetHook(&requestSkip);
    gameAPI::accMigration::setAccountReplacedHook(&onAccountReplaced);
    for (uint8_t id : kEvents)
        event::registerCallback(id, &onEvent);
    gState.handlersInstalled = true;
    if (gState.completed) return;
    vary::addVaryHandler(&update, gameAPI::profile::kRootVaryQueue);
    installProxy(true);
}

// Everything installed goes, also after the mode removed itself.
void shutdown() {
    dropPending();
    installProxy(false);
    if (gState.handlersInstalled) {
        for (uint8_t id : kEvents)
            event::unregisterCallback(id, &onEvent);
        vary::removeVaryHandler(&update);
        gameAPI::Tutorial::setResetHook(nullptr);
        gameAPI::accMigration::setAccountReplacedHook(nullptr);
        gState.handlersInstalled = false;
    }
    destroyDocument();
    gState.active = false;
    gState.completed = false;
    gState.skipPending = false;
}

bool isActive() {
    return gState.active;
}

bool isCompleted() {
    return gState.completed;
}

bool loadState() {
    destroyDocument();
    const uint32_t fileSize = file::getFileSize(file::stDocuments, kStateFile);
    if (fileSize == file::kInvalidSize) return false;
    if (fileSize > kMaxStateFileSize) {
        KIV_LOG_ERROR("Offline mode: the state file of %u bytes is refused (%u at most)\n", fileSize,
                      kMaxStateFileSize);
        return false;
    }
    uint32_t size = 0;
    Buffer encrypted(file::readData(file::stDocuments, kStateFile, file::Reader::Document, &size));
    if (!encrypted || size > kMaxStateFileSize) return false; // grown since it was measured
    int32_t plainSize = 0;
    Buffer plain(encryption::xorDecryptCRC32(encrypted.get(), size, getStateKey(), &plainSize));
    if (!plain || plainSize <= 0) return false;
    plist::Element* root = plist::load(plain.get(), uint32_t(plainSize));
    // Only a Dict is a state: any other document is refused whole.
    if (!root || root->getType() != plist::tDict) {
        KIV_LOG_ERROR("Offline mode: the state file holds no state\n");
        plist::Element::release(root);
        return false;
    }
    gState.document = root;
    const plist::Elem completed = member(document(), "completed", plist::tBool);
    gState.completed = completed.isValid() && completed.getBool(false);
    applyTutorialProgress();
    return true;
}

namespace {

// The state written to its file. A document that cannot be made into bytes ends the mode
// (dropped); a write the disk or its ledger refused leaves the file as it was (notWritten).
Saved writeState() {
    if (!gState.document) gState.document = plist::Element::create(plist::tDict, nullptr, nullptr);
    uint32_t size = 0;
    Buffer plain(plist::save(gState.document, true, &size));
    if (!KIV_REPORT_MSG(plain, "decryptedData")) {
        KIV_LOG_ERROR("Fail to serialize plist to binary data!\n");
        onError("decryptedData");
        return Saved::dropped;
    }
    int32_t encryptedSize = 0;
    Buffer encrypted(encryption::xorEncryptCRC32(plain.get(), size, getStateKey(), &encryptedSize));
    plain.reset();
    if (!KIV_REPORT_MSG(encrypted && encryptedSize > 0, "cryptedData")) {
        KIV_LOG_ERROR("Fail to crypt binary data!\n");
        onError("cryptedData");
        return Saved::dropped;
    }
    return file::writeData(file::stDocuments, kStateFile, file::Reader::Document, encrypted.get(),
                           uint32_t(encryptedSize), true, false)
               ? Saved::written
               : Saved::notWritten;
}

// A save after which no older file may stay: a new account's first state (an older file is
// another account's) and the completed one (an older file would put a finished player back into the
// tutorial). Not written, the old file goes and the state in memory carries the run.
Saved writeStateReplacingOld() {
    const Saved saved = writeState();
    if (saved != Saved::notWritten) return saved;
    KIV_LOG_ERROR("Offline mode: the state is not saved; the older '%s' is removed, this run goes on with "
                  "the state it holds\n",
                  kStateFile);
    if (file::isExists(file::stDocuments, kStateFile)) file::remove(file::stDocuments, kStateFile);
    return saved;
}

} // namespace

void saveState() {
    // The running state's older file stays: the next start resumes from that progress.
    if (writeState() == Saved::notWritten)
        KIV_LOG_ERROR("Offline mode: the state is not saved; '%s' keeps the earlier progress\n", kStateFile);
}

void remove() {
    destroyDocument();
    file::remove(file::stDocuments, kStateFile);
    installProxy(false);
    gState.active = false;
    gState.completed = false;
}

void onError(const char* what) {
    platform::trackEvent("offline_tutorial", "on_error", what, "");
    remove();
}

void complete() {
    if (!gState.active) return;
    if (!gState.completed) {
        gState.completed = true;
        document().addBool("completed", true);
        writeStateReplacingOld();
    }
    installProxy(false);
    dropPending();
}

void requestSkip() {
    if (isActive() && !gState.completed) gState.skipPending = true;
}

GSProtocol::Request* proxyCallback(const char* path, GSProtocol::Queue* queue) {
    if (!gState.active || !path) return nullptr;
    int answered = -1;
    for (int i = 0; i < numAnsweredPaths && answered < 0; ++i)
        if (std::strstr(path, kAnsweredPaths[i])) answered = i;
    bool matched = answered >= 0;
    for (const char* empty : kEmptyAnswerPaths)
        matched = matched || std::strstr(path, empty) != nullptr;
    if (!matched) return nullptr;
    FakeRequest request;
    request.url = path;
    request.handle = gState.nextHandle++;
    request.queue = queue;
    if (answered >= 0) {
        const std::string name = answerFile(kAnsweredPaths[answered], gState.answerIndex[answered]);
        // An answer file past the transport's size is never read: the request fails as for a file
        // that cannot be read.
        uint32_t fileSize = file::getFileSize(file::stData, name.c_str());
        bool tooLong = fileSize != file::kInvalidSize && fileSize > answer_caps::kAnswerBytes;
        if (!tooLong)
            request.data.reset(
                file::readData(file::stData, name.c_str(), file::Reader::Document, &request.size));
        if (request.data && request.size > answer_caps::kAnswerBytes) { // grown since it was measured
            request.data.reset();
            fileSize = request.size;
            tooLong = true;
        }
        if (!request.data) {
            if (tooLong)
                KIV_LOG_ERROR(
                    "Offline mode: the answer file '%s' holds %u bytes, past the %u an answer takes\n",
                    name.c_str(), fileSize, answer_caps::kAnswerBytes);
            else
                KIV_LOG_ERROR("Fail to open response data from file at path '%s'\n", name.c_str());
            request.size = 0;
            request.failed = true;
        }
    }
    const uint32_t handle = request.handle;
    gState.pending.push_back(std::move(request));
    // A small number no real request handle takes; requesters only compare it.
    return reinterpret_cast<GSProtocol::Request*>(uintptr_t(handle));
}

bool holdsRequest(const GSProtocol::Request* request) {
    const uintptr_t handle = reinterpret_cast<uintptr_t>(request);
    if (handle == 0 || handle > UINT32_MAX) return false;
    return uint32_t(handle) == gState.announcing || findPending(uint32_t(handle)) >= 0;
}

bool cancelRequest(GSProtocol::Request* request) {
    const uintptr_t handle = reinterpret_cast<uintptr_t>(request);
    const int index = handle && handle <= UINT32_MAX ? findPending(uint32_t(handle)) : -1;
    if (index < 0) {
        if (handle && handle == gState.announcing)
            KIV_LOG_ERROR("Offline mode: a request is not cancelled while its answer is sent\n");
        return handle && handle == gState.announcing;
    }
    FakeRequest cancelled = std::move(gState.pending[size_t(index)]);
    gState.pending.erase(gState.pending.begin() + index);
    announce(cancelled, sCancelled);
    return true;
}

void update(float dt) {
    if (!app::isActive() || gState.pending.empty()) return;
    FakeRequest& front = gState.pending.front();
    front.delay -= dt;
    if (front.delay > 0.0f) return;
    FakeRequest request = std::move(front);
    gState.pending.erase(gState.pending.begin());
    announce(request, request.failed ? sFailed : sCompleted);
    if (request.failed) onError("readData");
}

void onEvent(uint8_t eventId, void* data) {
    StarBase* base =
        eventId == EVENT_ATTACK_FINISHED ? gameAPI::profile::getStarBase() : static_cast<StarBase*>(data);
    if (gState.completed && gState.document) {
        onCompletedEvent(eventId, base);
    } else if (gState.active && gState.document) {
        onRunningEvent(eventId, base);
    }
    if (!gState.skipPending) return;
    if (eventId == game::EVENT_GAME_SCENE_READY && base && base->getMode() == StarBase::modeOwn) {
        gState.skipPending = false;
        if (luaKiv::getLuaState() && luaKiv::isFunctionExists("TutorialManager", "_skipTutorial"))
            luaKiv::callLuaProc("TutorialManager", "_skipTutorial");
    } else if (eventId == EVENT_STAR_BASE_RELEASE) {
        gState.skipPending = false;
        remove();
    }
}

int getOwnerEnterIndex() {
    return gState.answerIndex[apOwnerEnter];
}

int getAttackPreviewIndex() {
    return gState.answerIndex[apAttackPreview];
}

int getPendingCount() {
    return int(gState.pending.size());
}

plist::Elem getState() {
    return document();
}

} // namespace offline_mode
