// Fixture of the config readers' tests: the file module, the events and the config registry
// started, with small configs installed by the test and assertions captured.
#pragma once

#include "native/common/config.h"
#include "native/core/event.h"
#include "native/core/plist/plist.h"
#include "native/core/task.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/sources/gameapi/logic/heroes/heroes_config.h"
#include "tests/support/assert_capture.h"

#include <memory>

namespace test {

class ConfigFixture : public LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        plist::init();
        event::_reset();
        event::init();
        task::init();
        config::init();
        mAsserts = std::make_unique<AssertCapture>();
        // Every star base loads its module inventory, which needs the highest module levels.
        install(config::getIndexByName("modules")).addInt("module_max_level", 9);
    }
    void TearDown() override {
        mAsserts.reset();
        config::shutdown();
        task::shutdown();
        event::_reset();
        LuaFixture::TearDown();
    }

    // Replaces config index by an empty dict and gives its root to fill.
    plist::Elem install(int index) {
        plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
        EXPECT_TRUE(config::set(index, root, ""));
        return plist::Elem(root);
    }

    // The heroes config of fillHeroesHealth. Each test sets how many may fight at once.
    plist::Elem installHeroes() {
        plist::Elem heroes = install(config::getIndexByName("heroes"));
        fillHeroesHealth(heroes);
        return heroes;
    }

    // The assertions raised since the last call, then forgotten.
    std::vector<std::string> takeAsserts() {
        std::vector<std::string> raised = mAsserts->expressions();
        mAsserts->clear();
        return raised;
    }

    std::unique_ptr<AssertCapture> mAsserts;
};

} // namespace test
