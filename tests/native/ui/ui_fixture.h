// Helpers of the interface tests: a tree under a test root on the recording renderer (64 x 64
// screen), synthetic input records, and a listener that records the property events it sees.
#pragma once

#include "native/core/input_event.h"
#include "native/ui/elems/uielement.h"
#include "tests/native/graphics/2d/sprite_fixture.h"
#include "tests/native/graphics/graphics_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

// One input record with a single touch point (the mouse) and its previous position.
inline app::InputEvent input(int type, math::Vec2 point, math::Vec2 previous) {
    app::InputEvent event;
    event.type = type;
    event.numTouches = 1;
    event.touches[0] = point;
    event.prevTouches[0] = previous;
    event.numChangedTouches = 1;
    event.changedTouches[0] = point;
    event.prevChangedTouches[0] = previous;
    return event;
}

inline app::InputEvent input(int type, math::Vec2 point) {
    return input(type, point, point);
}

// A property event as a listener saw it.
struct SeenEvent {
    std::string path;
    int type, code, value;
    bool operator==(const SeenEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SeenEvent& e) {
    return out << "{" << e.path << ", " << e.type << ", " << e.code << ", " << e.value << "}";
}

class EventRecorder : public UIElement::Listener {
public:
    bool onCustomPropEvent(UIElement*, const char* path, int type, int code, int value) override {
        events.push_back({path, type, code, value});
        return handleAll;
    }
    bool onButtonClicked(UIElement* source, const char* path) override {
        clicks.push_back(path);
        if (onClick) onClick(source);
        return handleClicks || handleAll;
    }
    // Codes of the events seen, in order.
    std::vector<int> codes() const {
        std::vector<int> result;
        for (const SeenEvent& e : events)
            result.push_back(e.code);
        return result;
    }

    std::vector<SeenEvent> events;
    std::vector<std::string> clicks;
    bool handleAll = false;
    bool handleClicks = false;
    std::function<void(UIElement*)> onClick;
};

// A root "screen" of the screen's size, detached from the module's root, removed and flushed at
// the end of each case.
class UITree : public DXRenderFixture {
protected:
    void SetUp() override {
        DXRenderFixture::SetUp();
        root = UIElement::create("screen", true);
        root->setSize(render->getScreenSize());
    }
    void TearDown() override {
        UIElement::remove(root);
        UIElement::flushRemoved();
        UIElement::captureInputForElem(nullptr);
        UIElement::setVisibleLock(false);
        scene.clear();
        DXRenderFixture::TearDown();
    }
    UIElement* child(UIElement* parent, const char* name, math::Vec2 position, math::Vec2 size,
                     int layer = 0) {
        UIElement* e = UIElement::create(name, true);
        e->setLayer(layer);
        e->setSize(size);
        e->setPosition(position, true);
        parent->addChild(e);
        return e;
    }

    UIElement* root = nullptr;
    SpriteScene scene;
};

} // namespace test
