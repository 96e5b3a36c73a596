// Game-sound test helpers: the engine with the sound device, the game-sound layer, "sounds"
// documents written as XML plists, and a test affector.
#pragma once

#include "native/core/plist/document.h"
#include "native/core/plist/elem.h"
#include "native/core/plist/element.h"
#include "native/game/gamesound/gamesound.h"
#include "native/game/gamesound/gamesoundgroup.h"
#include "native/game/gamesound/gamesoundtemplate.h"
#include "tests/native/media/sound/sound_test_util.h"

#include <map>
#include <string>

namespace gamesound_test {

using namespace sound_test;

// A mono tone of the given length at 22,050 Hz.
inline std::string toneFile(float seconds, float amplitude = 6000.0f) {
    WavLayout s;
    s.rate = 22050;
    s.data = pcm16(sine(int(seconds * 22050.0f), 1, amplitude, 441.0f, 22050));
    return buildWav(s);
}

// An affector that counts its updates and ends after a number of them (never with -1).
struct TestAffector : GameSound::Affector {
    explicit TestAffector(int life) : life(life) {}
    void destroy() override { delete this; }
    bool update(GameSound*, float) override {
        ++updates;
        return life < 0 || updates < life;
    }
    Affector* clone() const override { return new TestAffector(life); }
    int life;
    int updates = 0;
};

// The plist of a "sounds" config: the XML body of its root dictionary.
class SoundsDocument {
public:
    explicit SoundsDocument(const std::string& dictBody) {
        const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" +
                                dictBody + "</dict></plist>";
        mRoot = plist::load(xml.data(), uint32_t(xml.size()));
    }
    ~SoundsDocument() { plist::Element::release(mRoot); }
    plist::Elem root() const { return plist::Elem(mRoot); }
    plist::Elem sounds() const { return root().getElement("sounds"); }
    plist::Elem groups() const { return root().getElement("groups"); }

private:
    plist::Element* mRoot = nullptr;
};

inline std::string key(const std::string& k) {
    return "<key>" + k + "</key>";
}
inline std::string str(const std::string& s) {
    return "<string>" + s + "</string>";
}
inline std::string integer(int v) {
    return "<integer>" + std::to_string(v) + "</integer>";
}
inline std::string dict(const std::string& body) {
    return "<dict>" + body + "</dict>";
}
inline std::string array(const std::string& body) {
    return "<array>" + body + "</array>";
}

inline math::Vec2 gCamera(0.0f, 0.0f);
inline math::Vec2 camera() {
    return gCamera;
}

class GameSoundFixture : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        plist::init();
        gCamera = {0.0f, 0.0f};
        GameSoundGroup::setCameraQuery(&camera);
        GameSoundGroup::setScale(1.0f);
        GameSound::init();
        GameSound::unmute();
        for (const char* name : {"a", "b", "c", "d", "e"})
            writeData(std::string(name) + ".wav", toneFile(0.1f));
        writeData("long.wav", toneFile(0.6f));
    }
    void TearDown() override {
        GameSound::shutdown();
        GameSoundTemplate::unregisterAll();
        GameSoundGroup::setCameraQuery(nullptr);
        GameSoundGroup::updateAll(0.0f); // the listener back to (0, 0)
        DeviceFixture::TearDown();
    }
    bool load(const SoundsDocument& doc) { return GameSound::loadAll(doc.sounds(), doc.groups()); }
    void frames(int count, float dt = 0.01f) {
        for (int i = 0; i < count; ++i)
            vary::update(dt);
    }
};

} // namespace gamesound_test
