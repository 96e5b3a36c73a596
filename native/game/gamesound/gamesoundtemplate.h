// Named templates that make game sounds, registered by kind ("single", "sequence", "random"),
// and the settings they hand to every sound they create. Loaded from the "sounds" config.
#pragma once

#include "native/game/gamesound/gamesound.h"
#include "native/tools/simple_array.h"
#include "native/tools/simple_string.h"

namespace plist {
class Elem;
}

class GameSoundTemplate {
public:
    static constexpr uint32_t kMaxTypes = 16;
    static constexpr uint32_t kMaxTemplates = 128;
    using Name = SimpleString<32>;
    using Creator = GameSoundTemplate* (*)(const char* name);
    using Destroyer = void (*)(GameSoundTemplate* templ);

    struct TemplateType {
        Name name;
        Creator create;
        Destroyer destroy;
    };

    static bool reg(const char* type, Creator create, Destroyer destroy);
    static void registerKinds(); // "single", "sequence", "random"
    static void unregisterAll(); // tests
    static GameSoundTemplate* create(const char* type, const char* name);
    static GameSoundTemplate* get(const char* name);
    static void remove(const char* name);
    static void removeAll();
    static bool loadAll(plist::Elem templates);
    static bool preloadByName(const char* name, bool unload);
    static void preloadGroup(GameSoundGroup* group, bool unload);
    static bool preloadSound(const char* fileName, bool unload);
    static uint32_t getNumTemplates();
    static GameSoundTemplate* getAt(uint32_t index); // in name order; null past the end

    // The registered destroyer of kind T: checks the template's kind (check is the report's text).
    template <class T> static void destroyKind(GameSoundTemplate* templ, const char* check) {
        if (KIV_ASSERT_MSG(dynamic_cast<T*>(templ) != 0, check)) delete templ;
    }

    virtual const char* getType() const = 0;
    virtual GameSound* create(const math::Vec2* position) = 0; // the caller owns the result
    virtual bool preload(bool unload) = 0;                     // unload: asks the resource loader to drop it
    virtual ~GameSoundTemplate();
    virtual bool load(plist::Elem description) = 0;

    const char* getName() const { return mName.c_str(); }
    void setVolume(float volume);
    float getVolume() const { return mVolume; }
    void setSpeed(float speed);
    float getSpeed() const { return mSpeed; }
    void setLoop(bool loop) { mLoop = loop; }
    bool isLoop() const { return mLoop; }
    void setGroup(GameSoundGroup* group) { mGroup = group; }
    GameSoundGroup* getGroup() const { return mGroup; }
    bool addAffector(GameSound::Affector* affector);
    bool addAffectors(GameSound::Affector** affectors, int count);
    bool canPlay(const math::Vec2* position) const;
    void applyTo(GameSound* sound) const;

protected:
    explicit GameSoundTemplate(const char* name);

    Name mName;
    SimpleArray<GameSound::Affector*, GameSound::kMaxAffectors> mAffectors;
    float mVolume = 1.0f;
    float mSpeed = 1.0f;
    bool mLoop = false;
    GameSoundGroup* mGroup = nullptr;
};
