// A success generator over runs of a fixed number of attempts: each run marks exactly numActions
// of its numAttempts slots as successes at shuffled places (drawn with math::random15), and each
// roll takes the next slot. With a delay, a success that comes sooner than the delay after the
// previous success (on the game clock the caller advances) moves to the next free slot of the run.
#pragma once

#include <vector>

class GameRandom {
public:
    // False (reported) for no attempts: the generator stays empty and every roll fails. More
    // actions than attempts are cut to the attempts.
    bool init(int numActions, int numAttempts, double delay);
    bool roll();                  // the next slot; a new run is drawn when the last one is used
    void advance(double seconds); // moves the game clock on
    bool isReady() const { return mAttempts > 0; }

private:
    void drawRun();

    std::vector<bool> mSlots;
    int mActions = 0;
    int mAttempts = 0;
    int mNext = 0;
    double mDelay = 0.0;
    double mClock = 0.0;
    double mLastSuccess = 0.0;
    bool mHadSuccess = false;
};
