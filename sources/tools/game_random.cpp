/*
 * Deals out successes from a shuffled run of slots, so that their number per run is planned
 * instead of left to independent chances. init stores the sizes, roll draws a run when the current
 * one is used up and then consumes one slot per call, and a success that comes too early is put
 * off to a later slot. The delay is measured on one clock shared by all generators, which moves
 * only through advance, normally called by the timer's handler.
 */
#include "sources/tools/game_random.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/vary.h"
#include "native/math/random.h"

#include <string>
#include <utility>

namespace {

double gClock = 0.0;

void advanceClock(float dt) {
    GameRandom::advance(double(dt));
}

std::string slotsText(const std::vector<bool>& slots) {
    std::string text;
    for (bool slot : slots)
        text += slot ? '1' : '0';
    return text;
}

} // namespace

bool GameRandom::init(int numActions, int numAttempts, double delay) {
    *this = GameRandom();
    if (!KIV_REPORT(numAttempts > 0)) return false;
    if (numAttempts > kMaxAttempts) {
        KIV_LOG_ERROR("GameRandom::init: %d attempts, at most %d\n", numAttempts, kMaxAttempts);
        return false;
    }
    // Negative actions pass this check and become 0 below: such a generator is ready, but its
    // rolls all fail.
    if (!KIV_REPORT(numActions <= numAttempts)) numActions = numAttempts;
    mActions = numActions > 0 ? numActions : 0;
    mAttempts = numAttempts;
    mDelay = delay > 0.0 ? delay : 0.0;
    mNext = mAttempts; // the first roll draws a run
    return true;
}

void GameRandom::drawRun() {
    mSlots.assign(size_t(mAttempts), false);
    for (int i = 0; i < mActions; ++i)
        mSlots[size_t(i)] = true;
    KIV_LOG_INFO("Initial attempts is '%s'\n", slotsText(mSlots).c_str());
    // Walks from the end and swaps slot i with a drawn slot from 0 to i. Swapping keeps the number
    // of successes. Each run takes mAttempts - 1 draws from the shared logic stream, so another
    // loop length would shift everything drawn from it later.
    for (int i = mAttempts - 1; i > 0; --i) {
        const int j = math::logicRandom().next15() % (i + 1);
        const bool held = mSlots[size_t(i)];
        mSlots[size_t(i)] = mSlots[size_t(j)];
        mSlots[size_t(j)] = held;
    }
    KIV_LOG_INFO("Complete attempts is '%s'\n", slotsText(mSlots).c_str());
    mNext = 0;
}

bool GameRandom::roll() {
    if (!KIV_REPORT(mAttempts)) return false;
    if (mNext >= mAttempts) drawRun();
    const int slot = mNext++;
    if (!mSlots[size_t(slot)]) return false;
    // mHadSuccess is needed because the initial mLastSuccess of 0 would otherwise look like a
    // success at time 0.
    if (mDelay > 0.0 && mHadSuccess && gClock - mLastSuccess < mDelay) {
        mSlots[size_t(slot)] = false;
        // With slots 110 and a delay of 5, a success at time 0 and a roll at time 1 turn the run
        // into 101: this roll fails and the next one, at time 6, succeeds. Without a free slot
        // further on, nothing is moved.
        for (int later = mNext; later < mAttempts; ++later)
            if (!mSlots[size_t(later)]) {
                mSlots[size_t(later)] = true;
                break;
            }
        return false;
    }
    mHadSuccess = true;
    mLastSuccess = gClock;
    return true;
}

void GameRandom::advance(double seconds) {
    // Zero, negative and NaN steps are ignored, so the clock never runs backwards here.
    if (seconds > 0.0) gClock += seconds;
}

double GameRandom::clock() {
    return gClock;
}

bool GameRandom::startTimer(int queue) {
    // Removing first keeps a repeated start from registering the handler twice, which would
    // advance the clock twice per update.
    vary::removeVaryHandler(&advanceClock);
    gClock = 0.0;
    if (vary::addVaryHandler(&advanceClock, queue)) return true;
    KIV_LOG_ERROR("GameRandom::startTimer: no update queue %d\n", queue);
    return false;
}

void GameRandom::stopTimer() {
    vary::removeVaryHandler(&advanceClock);
}
