// The root of the per-base modules: each lives exactly as long as its star base and remembers
// whether it has loaded its part of the profile.
#pragma once

namespace gameAPI {

class StarBase;

class StarBaseModule {
public:
    // Watches what the modules are told (the call's name and up to three numbers); one for the program,
    // none by default. Modules whose behaviour comes later still report their calls here.
    typedef void (*CallRecorder)(const StarBase* starBase, const char* call, int first, int second,
                                 int third);
    static void setCallRecorder(CallRecorder recorder) { sRecorder = recorder; }

    explicit StarBaseModule(StarBase* starBase) : mStarBase(starBase) {}
    StarBaseModule(const StarBaseModule&) = delete;
    StarBaseModule& operator=(const StarBaseModule&) = delete;

    StarBase* getStarBase() const { return mStarBase; }
    bool isLoaded() const { return mLoaded; }

protected:
    void markLoaded() { mLoaded = true; }
    void recordCall(const char* call, int first, int second = 0, int third = 0) const {
        if (sRecorder) sRecorder(mStarBase, call, first, second, third);
    }
    static inline CallRecorder sRecorder = nullptr;

    StarBase* mStarBase;
    bool mLoaded = false;
};

} // namespace gameAPI
