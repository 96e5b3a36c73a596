// A success generator over runs of a fixed number of attempts: each run marks exactly numActions
// of its numAttempts slots as successes at shuffled places (drawn from the battle logic's stream,
// math::logicRandom), and each roll takes the next slot. With a delay, a success that comes sooner than the
// delay after the previous success (on the game clock all generators share) moves to the next free slot of
// the run.
#pragma once

#include <vector>

class GameRandom {
public:
    static constexpr int kMaxAttempts = 1 << 16; // a run longer than this is refused

    // False (reported) for no attempts or more than kMaxAttempts: the generator stays empty and
    // every roll fails. More actions than attempts are cut to the attempts.
    bool init(int numActions, int numAttempts, double delay);
    bool roll(); // the next slot; a new run is drawn when the last one is used
    bool isReady() const { return mAttempts > 0; }

    // The game clock: advanced by a handler of the given update queue from startTimer (which sets
    // it to 0) to stopTimer.
    static bool startTimer(int queue);
    static void stopTimer();
    static void advance(double seconds); // moves the game clock on
    static double clock();

private:
    void drawRun();

    std::vector<bool> mSlots;
    int mActions = 0;
    int mAttempts = 0;
    int mNext = 0;
    double mDelay = 0.0;
    double mLastSuccess = 0.0;
    bool mHadSuccess = false;
};
