// Fuzzes the "sounds" config: the input is a plist document whose "sounds" and "groups" are
// loaded through GameSound::loadAll; every template then creates sounds (with and without a
// position), plays and updates them, and preloads and unloads its files.
#include "native/core/event.h"
#include "fuzz/fuzz_files.h"
#include "native/core/file.h"
#include "native/core/plist/document.h"
#include "native/core/plist/elem.h"
#include "native/core/plist/element.h"
#include "native/core/vary.h"
#include "native/game/gamesound/gamesound.h"
#include "native/game/gamesound/gamesoundgroup.h"
#include "native/game/gamesound/gamesoundtemplate.h"
#include "native/media/sound/soundloader.h"
#include "native/resources/resource_loader.h"

// Turns one input into a plist tree, builds sound templates from it and drives each template
// through create, play, release and preload. The engine parts are set up once per process, while
// the resource loader is started and shut down for each input. The tree stays alive until the
// templates have been exercised and is released before the lists are emptied. Sounds, groups and
// templates are cleared even when the input does not parse, so the next input starts with none.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    static bool inited = false;
    if (!inited) {
        fuzz::initFilesInWorkingFolder();
        event::init();
        vary::init();
        vary::QueueInfo info = {24, 0.0f, 1.0f, "ENGINE_VARY_APP_QUEUE"};
        vary::createQueue(0, info);
        plist::init();
        SoundLoader::init();
        GameSound::init();
        inited = true;
    }
    resource_loader::init();
    plist::Element* root = plist::load(data, uint32_t(size));
    if (root) {
        const plist::Elem elem(root);
        GameSound::loadAll(elem.getElement("sounds"), elem.getElement("groups"));
        const math::Vec2 position(10.0f, -3.0f);
        for (uint32_t i = 0; i < GameSoundTemplate::getNumTemplates(); ++i) {
            GameSoundTemplate* templ = GameSoundTemplate::getAt(i);
            // Each template is tried first with a null position and then with a fixed one. A
            // create that returns null is skipped, so play and release run only on a real sound.
            for (const math::Vec2* at : {static_cast<const math::Vec2*>(nullptr), &position}) {
                if (GameSound* sound = templ->create(at)) {
                    sound->play();
                    sound->release();
                }
            }
            templ->preload(false);
            templ->preload(true);
        }
        GameSound::updateAll(0.05f);
        GameSound::updateAll(0.05f);
        plist::Element::release(root);
    }
    GameSound::removeAll();
    GameSoundGroup::removeAll();
    GameSoundTemplate::removeAll();
    resource_loader::shutdown();
    return 0;
}
