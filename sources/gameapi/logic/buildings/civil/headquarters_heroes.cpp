// The headquarters' side of the heroes: the heroes of its record go to the base's inventory, and
// it keeps the heroes' level-up and repair processes until they end.
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/builds.pb.h"
#include "sources/gameapi/logic/buildings/civil/storages.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "sources/gameapi/logic/processes/hero_level_up_process.h"
#include "sources/gameapi/logic/processes/hero_repair_process.h"
#include "sources/gameapi/logic/starbase/star_base.h"

#include <algorithm>
#include <cmath>

namespace gameAPI {

namespace {

bool takeOut(std::vector<Process*>& processes, Process* process) {
    auto it = std::find(processes.begin(), processes.end(), process);
    if (!KIV_REPORT_MSG(it != processes.end(), "processFound")) return false;
    processes.erase(it);
    return true;
}

} // namespace

void Headquarters::onEnd() {
    HeroesInventory* inventory = mStarBase ? mStarBase->getHeroesInventory() : nullptr;
    for (int i = 0; inventory && i < inventory->getHeroesCount(); ++i)
        inventory->getHeroByID(i)->forgetProcesses(mHeroLevelUpProcesses, mHeroRepairProcesses);
    for (std::vector<Process*>* list : {&mHeroLevelUpProcesses, &mHeroRepairProcesses})
        while (!list->empty()) {
            Process* process = list->back();
            list->pop_back();
            Process::destroy(process);
        }
    BaseStorage::onEnd();
}

bool Headquarters::load(const game_logic::builds::Build& info) {
    if (!BaseStorage::load(info)) return false;
    loadHeroes(info);
    return true;
}

void Headquarters::loadHeroes(const game_logic::builds::Build& info) {
    if (!mStarBase) return;
    HeroesInventory* inventory = mStarBase->getHeroesInventory();
    const int64_t now = GSProtocol::getServerTimeCurrent();
    // Hero processes run only where the base can change.
    const bool withProcesses = mStarBase->canChange();
    for (const auto& record : info.heroes()) {
        // Only the heroes this record added are looked at, so the records never rescan the list.
        const int first = inventory->getHeroesCount();
        inventory->loadHero(&record, false);
        for (int i = first; withProcesses && i < inventory->getHeroesCount(); ++i) {
            Hero* hero = inventory->getHeroByID(i);
            if (hero->isRepairInProgress() || now >= hero->getFinishRepairTimestamp()) continue;
            Process* process = Process::create(Process::HeroRepair, mStarBase, this);
            if (!process) continue;
            auto* repair = static_cast<HeroRepairProcess*>(process);
            if (!repair->start(hero->getType(), hero->getFinishRepairTimestamp())) {
                Process::destroy(process);
                continue;
            }
            repair->setHeroId(hero->getCloneUID());
            mHeroRepairProcesses.push_back(process);
            hero->setRepairProcess(repair);
        }
    }
    int heroless = 0; // level-up records of a hero type the inventory lacks, reported once
    for (int i = 0; withProcesses && i < info.research_hero_processes_size(); ++i) {
        const auto& record = info.research_hero_processes(i);
        Process* process = Process::create(Process::HeroLevelUp, mStarBase, this);
        if (!process) continue;
        auto* levelUp = static_cast<HeroLevelUpProcess*>(process);
        if (!levelUp->load(record)) {
            Process::destroy(process);
            continue;
        }
        Hero* hero = inventory->getHeroByType(levelUp->getHeroType());
        if (!hero || heroLevelUpOf(levelUp->getHeroType())) {
            heroless += !hero;
            Process::destroy(process);
            continue;
        }
        mHeroLevelUpProcesses.push_back(process);
        attachHeroLevelUp(levelUp);
    }
    // In the base's load each headquarters with such records counts once.
    if (heroless && !mStarBase->checkLoaded(false, "hero") && !mStarBase->isLoading())
        KIV_LOG_WARNING("Headquarters: %d hero level-up records find no hero and are refused\n", heroless);
}

// A level-up is the hero type's: at most one runs for a type, and every clone of it holds it.
HeroLevelUpProcess* Headquarters::heroLevelUpOf(int heroType) const {
    for (Process* process : mHeroLevelUpProcesses) {
        auto* levelUp = static_cast<HeroLevelUpProcess*>(process);
        if (levelUp->getHeroType() == heroType) return levelUp;
    }
    return nullptr;
}

void Headquarters::attachHeroLevelUp(HeroLevelUpProcess* levelUp) {
    HeroesInventory::HeroList clones;
    mStarBase->getHeroesInventory()->getHeroesByType(clones, levelUp->getHeroType());
    for (const auto& clone : clones)
        if (!clone->isLevelUpInProgress()) clone->setLevelUpProcess(levelUp);
}

std::vector<Hero*> Headquarters::heroesHolding(const HeroLevelUpProcess* levelUp) const {
    HeroesInventory::HeroList clones;
    mStarBase->getHeroesInventory()->getHeroesByType(clones, levelUp->getHeroType());
    std::vector<Hero*> holders;
    for (const auto& clone : clones)
        if (clone->getLevelUpProcess() == levelUp) holders.push_back(clone.get());
    return holders;
}

Process* Headquarters::createHeroLevelUpProcess(int heroType, int level) {
    if (!mStarBase) return nullptr;
    Hero* hero = mStarBase->getHeroesInventory()->getHeroByType(heroType);
    if (!KIV_REPORT(hero) || heroLevelUpOf(heroType)) return nullptr;
    const Watch watch(this);
    Process* process = createOwnProcess(Process::HeroLevelUp, watch);
    if (!process) return nullptr;
    auto* levelUp = static_cast<HeroLevelUpProcess*>(process);
    // The drones' handler of the creation may have started one meanwhile.
    if (heroLevelUpOf(heroType) || !levelUp->start(heroType, level)) {
        Process::destroy(process);
        return nullptr;
    }
    mHeroLevelUpProcesses.push_back(process);
    attachHeroLevelUp(levelUp);
    return process;
}

void Headquarters::discardHeroLevelUpProcess(Process* process) {
    if (!takeOut(mHeroLevelUpProcesses, process)) return;
    for (Hero* hero : heroesHolding(static_cast<HeroLevelUpProcess*>(process)))
        hero->setLevelUpProcess(nullptr);
    Process::destroy(process);
}

// Every clone holding the level-up hears of its end; the script event comes once, with the last.
void Headquarters::onHeroLevelUpProcessEnded(Process* process, bool cancelled) {
    if (!takeOut(mHeroLevelUpProcesses, process)) return;
    const std::vector<Hero*> holders = heroesHolding(static_cast<HeroLevelUpProcess*>(process));
    if (!KIV_REPORT_MSG(!holders.empty(), "hero")) return;
    for (Hero* hero : holders) {
        const bool last = hero == holders.back();
        if (cancelled)
            hero->onLevelUpCanceled(last);
        else
            hero->onLevelUpFinished(last);
    }
}

// The process leaves the list whatever follows: it is destroyed once it has ended. It tells the
// clone it was made for, which it names by a handle: a look-up by type and clone uid would find
// the first of clones sharing a uid.
void Headquarters::onHeroRepairProcessFinished(Process* process) {
    if (!takeOut(mHeroRepairProcesses, process)) return;
    auto* repair = static_cast<HeroRepairProcess*>(process);
    Hero* hero = repair->getHero();
    if (KIV_REPORT(hero) && hero->getRepairProcess() == repair) hero->onRepairFinished();
}

void Headquarters::shortenHeroRepairs(float seconds, int heroType) {
    if (!(seconds > 0.0f)) return;
    for (Process* process : mHeroRepairProcesses) {
        auto* repair = static_cast<HeroRepairProcess*>(process);
        if (repair->getHeroType() == heroType) repair->shorten(seconds);
    }
}

} // namespace gameAPI
