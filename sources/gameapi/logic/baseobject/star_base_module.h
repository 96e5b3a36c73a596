// The root of the per-base modules: each lives exactly as long as its star base and remembers
// whether it has loaded its part of the profile.
#pragma once

namespace gameAPI {

class StarBase;

class StarBaseModule {
public:
    explicit StarBaseModule(StarBase* starBase) : mStarBase(starBase) {}
    StarBaseModule(const StarBaseModule&) = delete;
    StarBaseModule& operator=(const StarBaseModule&) = delete;

    StarBase* getStarBase() const { return mStarBase; }
    bool isLoaded() const { return mLoaded; }

protected:
    void markLoaded() { mLoaded = true; }

    StarBase* mStarBase;
    bool mLoaded = false;
};

} // namespace gameAPI
