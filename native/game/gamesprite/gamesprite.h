// Game sprites: a life in time for a sprite. A game sprite sits in a vary queue, advances an
// animated sprite when asked, runs up to 12 sprite effects (affectors) and ends when they have
// finished: it tells its listener, then destroys or hides its sprite. Main thread only.
#pragma once

#include "native/core/object_handles.h"
#include "native/core/vary.h"
#include "native/tools/flag_set.h"
#include "native/tools/simple_array.h"

#include <glm/vec2.hpp>

#include <cstddef>
#include <cstdint>

class Sprite;
namespace luaKiv {
class SafeDelete;
}

enum GameSpriteFlags : uint8_t {
    gsfOwnsSprite = 1,  // destroys the sprite when it ends
    gsfHideSprite = 2,  // hides the sprite when it ends
    gsfUpdateAnim = 4,  // the sprite is an animated sprite advanced by every update
    gsfPaused = 8,      // update does nothing
    gsfWaitAnimEnd = 16 // after the effects, waits for the animated sprite's end
};

constexpr unsigned kMaxGameSpriteAffectors = 12;

class GameSprite : public Vary, public FlagSet<uint8_t> {
public:
    // A sprite effect. An effect handed to a script stays reachable from it until it is destroyed;
    // then every script value of it reads as destroyed.
    class Affector {
    public:
        Affector() = default;
        Affector(const Affector&) {} // a copy is neither owned nor known to scripts yet
        Affector& operator=(const Affector&) = delete;
        virtual ~Affector();
        virtual void destroy() { delete this; }
        virtual bool update(GameSprite* sprite, float dt) = 0; // false: finished
        virtual Affector* clone() const = 0;
        // Owned by a game sprite or a template: nobody else may hand it on.
        bool isAdopted() const { return mAdopted; }
        void adopt() {
            mAdopted = true;
            setLoose(false);
        }
        // Counted among the effects a script holds that no one took, from its make for a script
        // until it is adopted or ends: the scripts' cap reads the count without a walk.
        void countAsLoose() { setLoose(!mAdopted); }
        static size_t getLooseCount() { return msLoose; }
        // Makes it reachable from scripts. Done when it is first pushed to a script, so effects only
        // native code sees never touch the handle table.
        luaKiv::ObjectHandle attachToScripts();
        bool isAttachedToScripts() const { return mAttached; }
        // The binding's push (found by argument-dependent lookup).
        friend luaKiv::ObjectHandle attachForScripts(Affector* affector) {
            return affector->attachToScripts();
        }

    private:
        void setLoose(bool loose) {
            if (loose == mLoose) return;
            mLoose = loose;
            loose ? ++msLoose : --msLoose;
        }
        bool mAdopted = false;
        bool mAttached = false;
        bool mLoose = false;
        static inline size_t msLoose = 0;
    };

    // A listener that goes away is cleared from every game sprite that would have told it.
    class Listener {
    public:
        virtual ~Listener();
        virtual void onGameSpriteFinish(GameSprite* sprite) = 0;
    };

    static void init(int defaultQueue); // asserts "defaultQueue >= 0"; templates too
    static void shutdown();             // removes the templates
    static int getDefaultQueue() { return msDefaultQueue; }

    // The game sprite becomes the sprite's owner. Null for a null sprite, a sprite another owner
    // holds (left as it is), a plain sprite asked to animate, or a full queue; a sprite to be
    // destroyed at the end is then destroyed. A negative queue is the default queue.
    static GameSprite* createFromSprite(Sprite* sprite, unsigned flags, Listener* listener, int queue);
    static GameSprite* createFromTemplate(const char* templateName, glm::vec2 position, Listener* listener);
    // Ends it at once without telling the listener; freed after its queue's next run.
    static void remove(GameSprite* gameSprite);

    bool update(float dt) override;
    // Ends it at once (out of its queue, its script handle dead, its listener and effects dropped,
    // its sprite ended as the flags say) and frees it at the safe point: a listener told from its
    // update may clear the queue it runs in. Nothing once called.
    void destroy() override;

    // Runs the effect once with dt 0 and keeps it unless it finished; false (the effect
    // destroyed) for a null effect, a full list or no sprite.
    bool addAffector(Affector* affector);
    void clearAffectors(); // last first
    unsigned getNumAffectors() const { return mAffectors.size(); }

    bool isValid() const { return mGameSpriteIsValid; }
    const glm::vec2& getPosition() const;
    void setPosition(const glm::vec2& position); // moves the sprite's centre by the difference
    Sprite* getSprite() const;
    float getElapsedTime() const;
    bool isPaused() const;
    void pause();
    void play();
    void setListener(Listener* listener);
    Listener* getListener() const { return mListener; }

private:
    friend class luaKiv::SafeDelete;
    GameSprite(Sprite* sprite, Listener* listener);
    ~GameSprite() override; // the object only: destroy has ended it
    void end();             // leaves scripts, listener, effects and sprite; nothing once ended
    void endSprite();       // destroys or hides the sprite as the flags say, and gives it up
    static void forgetListener(const Listener* listener);

    Sprite* mSprite;
    glm::vec2 mPosition;
    float mElapsedTime = 0.0f;
    SimpleArray<Affector*, kMaxGameSpriteAffectors> mAffectors;
    Listener* mListener;
    bool mGameSpriteIsValid = true;  // not ended
    bool mFreeing = false;           // destroyed: freed at the safe point
    GameSprite* mPrevLive = nullptr; // the list of game sprites not yet ended
    GameSprite* mNextLive = nullptr;

    static int msDefaultQueue;
    static GameSprite* msFirstLive;
};
