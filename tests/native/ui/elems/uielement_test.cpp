/*
 * Checks the element tree: placement, sibling order, input, removal and the events sent to
 * listeners. Most tests build small trees under the fixture's root and attach a ProbeProp, which
 * records the layer, alpha, visibility, touches and updates that the tree passes to it and can run
 * a hook in the middle of a dispatch. Table rows share that root, so rows that build elements
 * mostly remove them again. Removed elements stay in memory as retired until a flush, and several
 * tests depend on reading them in between. The last test starts the engine's modules itself.
 */
#include "native/core/object_handles.h"
#include "native/core/vary.h"
#include "native/graphics/2d/sprite.h"
#include "native/ui/elems/props/uipbutton.h"
#include "native/ui/elems/props/uipimage.h"
#include "native/ui/elems/uielement.h"
#include "tests/native/ui/ui_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <string>
#include <vector>

namespace uielement_test {

using math::Vec2;
using test::input;
using test::rgba;

// Walks the sibling links from the first child, so the names come out in the tree's own order,
// lowest layer first.
std::vector<std::string> childNames(const UIElement* parent) {
    std::vector<std::string> names;
    for (const UIElement* c = parent->getFirstChild(); c; c = c->getNext())
        names.push_back(c->getName());
    return names;
}

// Counts the slot calls that reach it and records its input.
class ProbeProp : public UIProp {
public:
    static constexpr int kType = 12; // a kind no engine property uses
    explicit ProbeProp(UIElement* owner) : UIProp(owner) {}
    int getType() const override { return kType; }
    // Receives the sum of the layers down the tree, not the element's own layer.
    void setLayer(int globalLayer) override { layer = globalLayer; }
    void setAlpha(float a) override { alpha = a; }
    void setVisible(bool v) override { visible = v; }
    bool onTouch(const app::InputEvent&) override {
        ++touches;
        // The hook may remove this property's own element. The member read after it is valid only
        // because removal retires objects instead of freeing them at once.
        if (onTouched) onTouched();
        return handles;
    }
    void update(float) override {
        ++updates;
        if (onUpdated) onUpdated();
    }
    void releaseResources() override { released = true; }

    // The starting values of layer and alpha are ones no test expects, so a call that failed to
    // arrive shows up as a wrong number.
    int layer = -1000;
    float alpha = -1.0f;
    bool visible = true;
    int touches = 0;
    int updates = 0;
    // What onTouch answers; true ends the dispatch, so elements further down the order are not
    // asked.
    bool handles = false;
    bool released = false;
    std::function<void()> onTouched;
    std::function<void()> onUpdated;
};

using UITree = test::UITree;

// Align picks the side of the parent that the position is measured from, and anchor picks the
// point of the element placed there. From the right or bottom the offset runs inwards. Second row:
// the parent's right edge is at 150, minus 10 is 140, and a right anchor with width 20 puts the
// left edge at 120. Fifth row: 150 - 30 = 120 is the left edge itself, as the anchor is left.
TEST_F(UITree, PlacementByAlignAndAnchor) {
    struct Case {
        const char* name;
        int alignH, alignV, anchorH, anchorV;
        Vec2 position, size;
        Vec2 globalLT;
    } cases[] = {
        // Parent: at (50, 10), 100 x 60.
        {"left top", 0, 0, 0, 0, {5, 7}, {20, 10}, {55, 17}},
        {"right edge at 140", 2, 0, 2, 0, {10, 0}, {20, 10}, {120, 10}},
        {"centred on the parent's centre", 1, 1, 1, 1, {0, 0}, {20, 10}, {90, 35}},
        {"bottom aligned, anchored at its bottom", 0, 2, 0, 2, {0, 5}, {20, 10}, {50, 55}},
        {"right aligned, left anchor", 2, 2, 0, 0, {30, 20}, {20, 10}, {120, 50}},
        {"centre anchor from the left top", 0, 0, 1, 1, {10, 10}, {20, 10}, {50, 15}},
    };
    UIElement* parent = child(root, "parent", {50, 10}, {100, 60});
    for (const Case& c : cases) {
        UIElement* e = child(parent, c.name, c.position, c.size);
        e->setAlign(c.alignH, c.alignV);
        e->setAnchor(c.anchorH, c.anchorV);
        EXPECT_EQ(e->getGlobalPositionLT(), c.globalLT) << c.name;
        // The anchor point (0, 0) is the left top corner, so both getters must agree for every
        // row.
        EXPECT_EQ(e->getGlobalPositionByAnchor(0, 0), c.globalLT) << c.name;
        EXPECT_EQ(e->getGlobalPositionCenter(), c.globalLT + c.size * 0.5f) << c.name;
    }
}

TEST_F(UITree, ChildrenFollowTheirParent) {
    UIElement* parent = child(root, "parent", {0, 0}, {100, 100});
    UIElement* right = child(parent, "right", {10, 0}, {20, 20});
    right->setAlign(UIElement::ahRight, UIElement::avTop);
    right->setAnchor(UIElement::anhRight, UIElement::anvTop);
    UIElement* plain = child(parent, "plain", {5, 5}, {10, 10});

    // The right-aligned child started at 100 - 10 - 20 = 70, so the move by 20 takes it to 90.
    parent->setPosition({20, 30}, true);
    EXPECT_EQ(right->getGlobalPositionLT(), Vec2(90, 30));
    EXPECT_EQ(plain->getGlobalPositionLT(), Vec2(25, 35));

    // The new right edge is at 20 + 200 = 220; less the offset of 10 and the width of 20 this
    // gives 190.
    parent->setSize({200, 100}); // the right-aligned child follows the new width
    EXPECT_EQ(right->getGlobalPositionLT(), Vec2(190, 30));

    // With false, the children's own positions are rewritten to make up for the parent's move.
    parent->setPosition({0, 0}, false); // children keep their screen places
    EXPECT_EQ(parent->getGlobalPositionLT(), Vec2(0, 0));
    EXPECT_EQ(plain->getGlobalPositionLT(), Vec2(25, 35));

    parent->setGlobalPosition({10, 10}, true);
    EXPECT_EQ(parent->getPosition(), Vec2(10, 10));
    right->setGlobalPosition({200, 20}, true); // right alignment mirrors the x move
    EXPECT_EQ(right->getGlobalPositionLT(), Vec2(200, 20));
}

// The factor is new size over old size, for each axis apart, and applies to the positions and
// sizes of the children. In the first row it is (2, 1): a child at (10, 10) sized (50, 50) goes to
// (20, 10) and (100, 50). An old size of zero cannot be divided by, so the new size serves as the
// factor: 1 * 30 and 1 * 40 for the position, 2 * 30 and 2 * 40 for the size.
TEST_F(UITree, ScaledSizeScalesTheSubtree) {
    struct Case {
        const char* name;
        Vec2 size, newSize;
        Vec2 childLT, childSize;
        Vec2 expectLT, expectSize;
    } cases[] = {
        {"double width", {100, 100}, {200, 100}, {10, 10}, {50, 50}, {20, 10}, {100, 50}},
        {"zero size uses the new size as the coefficient",
         {0, 0},
         {30, 40},
         {1, 1},
         {2, 2},
         {30, 40},
         {60, 80}},
        {"half", {100, 100}, {50, 50}, {20, 40}, {10, 10}, {10, 20}, {5, 5}},
    };
    for (const Case& c : cases) {
        UIElement* e = child(root, c.name, {0, 0}, c.size);
        UIElement* inner = child(e, "inner", c.childLT, c.childSize);
        e->setScaledSize(c.newSize, false);
        EXPECT_EQ(e->getSize(), c.newSize) << c.name;
        EXPECT_EQ(inner->getSize(), c.expectSize) << c.name;
        EXPECT_EQ(inner->getPositionLT(), c.expectLT) << c.name;
        UIElement::remove(e);
    }
    // With true the centre stays put: (10, 10) plus half of 20 is (20, 20), so the left top corner
    // has to move to (0, 0).
    UIElement* centred = child(root, "centred", {10, 10}, {20, 20});
    centred->setScaledSize({40, 40}, true);
    EXPECT_EQ(centred->getGlobalPositionCenter(), Vec2(20, 20));
}

// Siblings are kept in ascending layer order, and an element that joins a layer goes behind those
// already on it.
TEST_F(UITree, LayersOrderSiblingsAndReachProperties) {
    UIElement* a = child(root, "a", {0, 0}, {10, 10}, 5);
    UIElement* b = child(root, "b", {0, 0}, {10, 10}, 1);
    UIElement* c = child(root, "c", {0, 0}, {10, 10}, 5);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(root->getLastChild(), c);
    EXPECT_EQ(c->getPrev(), a);

    ProbeProp* probe = a->obtainProp<ProbeProp>();
    // A change at the root reaches the properties below as a sum: 100 + 5 = 105.
    root->setLayer(100);
    EXPECT_EQ(probe->layer, 105);
    struct Case {
        const char* name;
        int layer;
        std::vector<std::string> order;
        int globalLayer;
    } cases[] = {
        {"same layer changes nothing", 5, {"b", "a", "c"}, 105},
        {"lowered below b", 0, {"a", "b", "c"}, 100},
        {"raised to the top", 9, {"b", "c", "a"}, 109},
        {"equal to c lands after it", 5, {"b", "c", "a"}, 105},
    };
    // The rows build on each other, since "a" keeps the layer of the row before. Setting the layer
    // it already has leaves it ahead of "c", while coming back to 5 from 9 inserts it anew, behind
    // "c".
    for (const Case& k : cases) {
        a->setLayer(k.layer);
        EXPECT_EQ(childNames(root), k.order) << k.name;
        EXPECT_EQ(probe->layer, k.globalLayer) << k.name;
        EXPECT_EQ(a->getGlobalLayer(), k.globalLayer) << k.name;
    }
    (void)b;
}

// Input runs through the sibling order backwards. The order is other, low, high, as "high" joined
// layer 5 last, so "high" is asked first.
TEST_F(UITree, InputReachesTheHighestLayerFirst) {
    UIElement* low = child(root, "low", {0, 0}, {10, 10}, 5);
    UIElement* other = child(root, "other", {0, 0}, {10, 10}, 1);
    UIElement* high = child(root, "high", {0, 0}, {10, 10}, 5);
    std::vector<std::string> order;
    for (UIElement* e : {low, other, high}) {
        ProbeProp* p = e->obtainProp<ProbeProp>();
        // The element is captured by value because the loop variable changes; the list is captured
        // by reference so that the probes write to the same one.
        p->onTouched = [&order, e] { order.push_back(e->getName()); };
    }
    EXPECT_FALSE(root->handleInput(input(app::ieTouchBegan, {1, 1})));
    EXPECT_EQ(order, (std::vector<std::string>{"high", "low", "other"}));

    order.clear();
    // "low" now handles the touch, so "other", next in line, is not asked.
    low->obtainProp<ProbeProp>()->handles = true;
    EXPECT_TRUE(root->handleInput(input(app::ieTouchBegan, {1, 1})));
    EXPECT_EQ(order, (std::vector<std::string>{"high", "low"}));

    order.clear();
    high->setVisible(false); // a hidden subtree is not asked
    root->handleInput(input(app::ieTouchBegan, {1, 1}));
    // "low" still handles touches from the step above, which is why "other" is missing here too.
    EXPECT_EQ(order, (std::vector<std::string>{"low"}));
}

// Disabling takes input from the element's own properties but not from its children. A capture
// limits input to the captured element, apart from elements set to ignore it. The probes answer
// false, so both elements get their turn wherever the flags allow it.
TEST_F(UITree, DisabledForcedAndCapturedInput) {
    struct Case {
        const char* name;
        bool disabled, force, capture, ignoreCapture;
        int parentTouches, childTouches;
    } cases[] = {
        {"plain", false, false, false, false, 1, 1},
        {"disabled parent still passes input to its child", true, false, false, false, 0, 1},
        {"forced input reaches a disabled element", true, true, false, false, 1, 1},
        {"capture by the child silences the parent", false, false, true, false, 0, 1},
        {"an element ignoring the capture still gets input", false, false, true, true, 1, 1},
    };
    for (const Case& c : cases) {
        UIElement* parent = child(root, "parent", {0, 0}, {20, 20});
        UIElement* inner = child(parent, "inner", {0, 0}, {20, 20});
        ProbeProp* pp = parent->obtainProp<ProbeProp>();
        ProbeProp* cp = inner->obtainProp<ProbeProp>();
        parent->setDisabled(c.disabled, false);
        parent->setForceHandleInput(c.force);
        parent->setIgnoreCaptureInputElement(c.ignoreCapture);
        if (c.capture) UIElement::captureInputForElem(inner);
        root->handleInput(input(app::ieTouchBegan, {1, 1}));
        EXPECT_EQ(pp->touches, c.parentTouches) << c.name;
        EXPECT_EQ(cp->touches, c.childTouches) << c.name;
        // The capture is shared by the whole UI, so one left on a dead element would silence the
        // next row. Removing the parent has to release a capture held by its child.
        UIElement::remove(parent);
        EXPECT_EQ(UIElement::getCapturedInputElem(), nullptr) << c.name; // removal releases the capture
    }
    UIElement* kept = child(root, "kept", {0, 0}, {1, 1});
    UIElement::captureInputForElem(kept);
    // A reset names the element it is meant for, so one element cannot drop a capture held by
    // another.
    UIElement::resetCapturedInputFromElem(root); // not the captured one
    EXPECT_EQ(UIElement::getCapturedInputElem(), kept);
    UIElement::resetCapturedInputFromElem(kept);
    EXPECT_EQ(UIElement::getCapturedInputElem(), nullptr);
}

// Each part between the dots must match a child's name exactly, including case. Empty parts match
// nothing, whether at the start, in the middle or at the end.
TEST_F(UITree, ChildByPath) {
    UIElement* a = child(root, "a", {0, 0}, {1, 1});
    UIElement* b = child(a, "b", {0, 0}, {1, 1});
    UIElement* c = child(b, "c", {0, 0}, {1, 1});
    const std::string longName(40, 'x');
    struct Case {
        const char* path;
        UIElement* expected;
        bool reported;
    } cases[] = {
        {"a.b.c", c, false},      {"a.b", b, false},       {"a", a, false},
        {"a..c", nullptr, false}, {".a", nullptr, false},  {"a.", nullptr, false},
        {"", nullptr, false},     {"a.x", nullptr, false}, {"A", nullptr, false},
    };
    for (const Case& k : cases) {
        test::AssertCapture asserts;
        EXPECT_EQ(root->getChildByPath(k.path), k.expected) << k.path;
        // A path that leads nowhere is an ordinary answer of null and raises no report.
        EXPECT_EQ(asserts.count(), 0u) << k.path;
    }
    test::AssertCapture asserts;
    // The 40-letter part is too long for the buffer a part is copied into, so this miss is
    // reported.
    EXPECT_EQ(root->getChildByPath((longName + ".b").c_str()), nullptr);
    EXPECT_TRUE(asserts.has("dotPos-parsePos < (sizeof(elemName)/sizeof(elemName[0]))"));

    UIElement::Path path;
    // A path relative to an ancestor leaves that ancestor out, while the full path begins with the
    // root's own name.
    c->getPath(path, a);
    EXPECT_STREQ(path.c_str(), "b.c");
    path.clear();
    c->getFullPath(path);
    EXPECT_STREQ(path.c_str(), "screen.a.b.c");
}

// "b" already lies under "a", so adopting "a" would close a loop. The child leaves its old parent
// before the check, so a refused add ends with "a" and its subtree detached rather than back under
// the root.
TEST_F(UITree, AddChildRefusesCycles) {
    UIElement* a = child(root, "a", {0, 0}, {1, 1});
    UIElement* b = child(a, "b", {0, 0}, {1, 1});
    test::AssertCapture asserts;
    b->addChild(a);
    EXPECT_TRUE(asserts.has("parent != child"));
    EXPECT_EQ(a->getParent(), nullptr); // taken out of its former parent all the same
    EXPECT_EQ(b->getParent(), a);
    a->addChild(nullptr);
    EXPECT_TRUE(asserts.has("child"));
    // "b" is a child of "a", not of the root, so the call is refused.
    root->removeChild(b);
    EXPECT_TRUE(asserts.has("child && child->mParent == this"));
    root->addChild(a); // a detached element is adopted again
    EXPECT_EQ(a->getParent(), root);
}

TEST_F(UITree, TreesNestUpToTheDepthLimitBuiltEitherWay) {
    constexpr int kLimit = UIElement::kMaxTreeDepth;
    test::LogCapture capture;
    // Top-down from the root: the limit is reached, one more level is refused.
    UIElement* deepest = root;
    UIElement* down = nullptr;
    for (int level = 1; level <= kLimit; ++level) {
        UIElement* e = UIElement::create("down", false);
        deepest->addChild(e);
        // Stops the test at the first refused level, since the next pass would build on an element
        // that is not in the chain.
        ASSERT_EQ(e->getParent(), deepest) << "level " << level;
        deepest = e;
        if (!down) down = e;
    }
    // "deepest" is now at the limit, so this child would be one level beyond it.
    UIElement* extra = UIElement::create("extra", false);
    deepest->addChild(extra);
    EXPECT_EQ(extra->getParent(), nullptr);
    EXPECT_EQ(deepest->getFirstChild(), nullptr);
    EXPECT_TRUE(capture.contains("levels deep at most"));
    // Bottom-up, away from the root: a chain one level taller than the limit is refused whole;
    // its lower part, at the limit, is taken.
    UIElement* top = UIElement::create("up", false);
    // Each pass puts a new parent above the chain. After kLimit passes it has kLimit + 1 elements,
    // which is allowed while its top has no parent; under the root, its lowest element would be
    // one level too deep.
    for (int level = 1; level <= kLimit; ++level) {
        UIElement* parent = UIElement::create("up", false);
        parent->addChild(top);
        ASSERT_EQ(top->getParent(), parent) << "level " << level;
        top = parent;
    }
    root->addChild(top);
    EXPECT_EQ(top->getParent(), nullptr);
    UIElement* lower = top->getFirstChild();
    // Without its top element the chain has kLimit elements and just fits. The add also takes it
    // away from its old parent.
    root->addChild(lower);
    EXPECT_EQ(lower->getParent(), root);
    // The refused elements hang under no parent, so they are removed by hand.
    for (UIElement* e : {down, extra, top, lower})
        UIElement::remove(e);
    UIElement::flushRemoved();
}

// An element takes children up to its cap, each on a lower layer than the last (every add walks
// back over all its siblings); one more is refused and stays where it was, while a child of the
// full element still changes its layer.
TEST_F(UITree, AnElementHoldsNoMoreThanItsCapOfChildren) {
    constexpr int kCap = UIElement::kMaxChildren;
    test::LogCapture capture;
    UIElement* full = child(root, "full", {0, 0}, {1, 1});
    // The layers run from kCap down to 1, so every new child goes in at the front of the list.
    for (int i = 0; i < kCap; ++i)
        UIElement::createChild("c", full, kCap - i, false);
    EXPECT_EQ(full->getNumChildren(), kCap);
    EXPECT_FALSE(capture.contains("children at most"));
    // The element is still created and returned when the parent is full; it merely has no parent.
    UIElement* extra = UIElement::createChild("extra", full, 0, false);
    EXPECT_EQ(extra->getParent(), nullptr);
    UIElement* other = child(root, "other", {0, 0}, {1, 1});
    UIElement* moved = child(other, "moved", {0, 0}, {1, 1});
    full->addChild(moved);
    EXPECT_EQ(moved->getParent(), other);
    EXPECT_EQ(full->getNumChildren(), kCap);
    EXPECT_TRUE(capture.contains("an element holds 4096 children at most"));
    UIElement* first = full->getFirstChild();
    // A layer change moves the child within a list that is already full, so the cap must not count
    // it as a new one. Its layer is now above all the others, which makes it the last child.
    first->setLayer(kCap + 1);
    EXPECT_EQ(first->getParent(), full);
    EXPECT_EQ(full->getLastChild(), first);
    EXPECT_EQ(full->getNumChildren(), kCap);
    // One place becomes free, and the element refused before is accepted.
    full->removeChild(first);
    full->addChild(extra);
    EXPECT_EQ(extra->getParent(), full);
    for (UIElement* e : {full, extra, other, first})
        UIElement::remove(e);
    UIElement::flushRemoved();
}

// Removal does its visible work at once: it detaches, renames, releases resources and kills script
// handles for the whole subtree. The memory stays until flushRemoved, which is why the removed
// pointers can be read here.
TEST_F(UITree, RemovalRetiresUntilTheFlush) {
    Material* m = scene.fill("m", rgba(255, 0, 0));
    UIElement* panel = child(root, "panel", {0, 0}, {10, 10});
    UIElement* ok = child(panel, "okButton", {0, 0}, {10, 10});
    ok->image()->setImageMaterial(m, false);
    const int spritesBefore = Sprite::getNumObtained();
    luaKiv::ObjectHandle panelHandle = luaKiv::attachObject(panel);
    luaKiv::ObjectHandle propHandle = luaKiv::attachObject(ok->image());
    ASSERT_EQ(luaKiv::resolveHandle(panelHandle), panel);

    UIElement::remove(panel);
    EXPECT_TRUE(panel->isRemoved());
    EXPECT_TRUE(ok->isRemoved());
    EXPECT_STREQ(panel->getName(), "panel__deleted");
    EXPECT_STREQ(ok->getName(), "okButton__deleted");
    EXPECT_TRUE(childNames(root).empty());
    EXPECT_EQ(Sprite::getNumObtained(), spritesBefore - 1); // the image released its sprite
    // Script handles are dead from the removal on, before the memory goes.
    EXPECT_EQ(luaKiv::resolveHandle(panelHandle), nullptr);
    EXPECT_EQ(luaKiv::resolveHandle(propHandle), nullptr);
    // The panel, the button element and its image property.
    EXPECT_EQ(UIElement::getNumRetired(), 3);

    {
        test::AssertCapture asserts;
        // A second removal is reported instead of retiring the element again.
        UIElement::remove(panel);
        EXPECT_TRUE(asserts.has("!mAlreadyRemoved"));
        panel->setPosition({5, 5}, true); // changes nothing on a retired element
        EXPECT_EQ(panel->getPosition(), Vec2(0, 0));
    }
    // From here on the pointers to the panel and its child must not be used.
    UIElement::flushRemoved();
    EXPECT_EQ(UIElement::getNumRetired(), 0);
}

TEST_F(UITree, RemovalInsideHandlersFreesNothingUntilTheyReturn) {
    // Each case removes something while a dispatch is on the stack and flushes from inside it: the
    // flush waits, so the dispatch never touches freed memory (ASan would report it).
    struct Case {
        const char* name;
        int phase; // 0 input, 1 update, 2 click listener
        const char* victim;
    } cases[] = {
        {"input handler removes its own element", 0, "self"},
        {"input handler removes its parent", 0, "parent"},
        {"input handler removes the next sibling to ask", 0, "sibling"},
        {"update removes its own element", 1, "self"},
        {"update removes the next sibling", 1, "sibling"},
        {"click listener removes the button's parent", 2, "parent"},
    };
    Material* m = scene.fill("m", rgba(255, 0, 0));
    for (const Case& c : cases) {
        UIElement* parent = child(root, "parent", {0, 0}, {20, 20});
        UIElement* sibling = child(parent, "sibling", {0, 0}, {20, 20}, 0);
        UIElement* self = child(parent, "self", {0, 0}, {20, 20}, 1);
        UIElement* victim = std::string(c.victim) == "self"     ? self
                            : std::string(c.victim) == "parent" ? parent
                                                                : sibling;
        ProbeProp* siblingProbe = sibling->obtainProp<ProbeProp>();
        test::EventRecorder listener;
        // Stays at -1 if the handler did not run. A value above 0 shows that the flush inside the
        // handler freed nothing yet.
        int retiredInside = -1;
        // Removes and flushes at the worst moment, while the dispatch that called it still holds
        // pointers into the tree.
        auto strike = [&] {
            UIElement::remove(victim);
            UIElement::flushRemoved();
            retiredInside = UIElement::getNumRetired();
        };
        if (c.phase == 0) {
            // Input asks the highest layer first, so "self" on layer 1 comes before its sibling on
            // layer 0.
            self->obtainProp<ProbeProp>()->onTouched = strike;
            root->handleInput(input(app::ieTouchBegan, {1, 1}));
        } else if (c.phase == 1) {
            self->obtainProp<ProbeProp>()->onUpdated = strike;
            // The sibling comes first in updates: put self first.
            self->setLayer(-1);
            root->update(0.1f);
        } else {
            self->button()->setStateInfo(0, "m", {0, 0}, {1, 1}, 0xFFFFFFFF);
            root->addListener(&listener);
            listener.onClick = [&](UIElement*) { strike(); };
            root->handleInput(input(app::ieTouchBegan, {1, 1}));
            // A click takes both a press and a release on the button, so the removal happens
            // during the second call.
            root->handleInput(input(app::ieTouchEnded, {1, 1}));
            root->removeListener(&listener);
            EXPECT_EQ(listener.clicks.size(), 1u) << c.name;
        }
        EXPECT_GT(retiredInside, 0) << c.name;
        EXPECT_TRUE(victim->isRemoved()) << c.name;
        if (victim == sibling) {
            // The dispatch had the sibling next in line and must skip it once it is removed. The
            // probe may be read because it is retired but not yet freed.
            EXPECT_EQ(siblingProbe->touches + siblingProbe->updates, 0) << c.name;
        }
        // In the rows that struck the parent it is already removed, and null is passed instead,
        // which remove() has to accept.
        UIElement::remove(parent->isRemoved() ? nullptr : parent);
        // No dispatch is running any more, so this flush does free what the handler retired.
        UIElement::flushRemoved();
        EXPECT_EQ(UIElement::getNumRetired(), 0) << c.name;
    }
    (void)m;
}

// Showing or hiding writes the same flag into the whole subtree, so a child's own earlier state is
// lost.
TEST_F(UITree, VisibilityCopiesDownAndHonoursTheLock) {
    UIElement* parent = child(root, "parent", {0, 0}, {1, 1});
    UIElement* a = child(parent, "a", {0, 0}, {1, 1});
    UIElement* b = child(a, "b", {0, 0}, {1, 1});
    ProbeProp* probe = b->obtainProp<ProbeProp>();
    b->setVisible(false);
    parent->setVisible(false);
    EXPECT_FALSE(a->isVisible());
    parent->setVisible(true);
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(b->isVisible()); // shown again though it was hidden before
    EXPECT_TRUE(probe->visible);
    UIElement::setVisibleLock(true);
    // While the lock is on, the call is ignored and the parent stays visible.
    parent->setVisible(false);
    EXPECT_TRUE(parent->isVisible());
    EXPECT_TRUE(UIElement::isVisibleLock());
}

// A property receives alpha times alpha rate: 1 * 0.5 = 0.5 at first, then 0.5 * 0.5 = 0.25. The
// flag decides whether the children are given the value as well.
TEST_F(UITree, AlphaAndAlphaRate) {
    UIElement* e = child(root, "e", {0, 0}, {1, 1});
    UIElement* inner = child(e, "inner", {0, 0}, {1, 1});
    ProbeProp* probe = e->obtainProp<ProbeProp>();
    e->setAlphaRate(0.5f, false);
    EXPECT_FLOAT_EQ(probe->alpha, 0.5f);
    e->setAlpha(0.5f, false);
    EXPECT_FLOAT_EQ(probe->alpha, 0.25f);
    EXPECT_FLOAT_EQ(inner->getAlpha(), 1.0f);
    e->setAlpha(0.2f, true);
    EXPECT_FLOAT_EQ(inner->getAlpha(), 0.2f); // the same value, not a product
}

// The true result does not mean that something changed: the call within the tolerance returns true
// as well, and leaves both elements unadjusted.
TEST_F(UITree, ColourAdjustment) {
    UIElement* e = child(root, "e", {0, 0}, {1, 1});
    UIElement* inner = child(e, "inner", {0, 0}, {1, 1});
    EXPECT_FALSE(e->isColorAdjusted());
    EXPECT_TRUE(e->adjustColor(0.0005f, -1.0f, 0.0f, true)); // within 0.001: nothing
    EXPECT_FALSE(e->isColorAdjusted());
    EXPECT_FALSE(inner->isColorAdjusted());
    EXPECT_TRUE(e->setHue(1.0f, true));
    EXPECT_TRUE(inner->isColorAdjusted());
    EXPECT_FLOAT_EQ(inner->getHue(), 1.0f);
    // Makes the child differ from its parent, so that the next call shows whether an unchanged
    // parent still passes its value down.
    inner->setHue(2.0f, false);
    e->setHue(1.0f, true); // unchanged here, still visits the child
    EXPECT_FLOAT_EQ(inner->getHue(), 1.0f);
}

// An event goes first to the callback of its source, then to the listeners from the nearest
// ancestor up to the root, and stops at the first that handles it. A press and release on the
// button gives three events and one click, and the click stops in the same places.
TEST_F(UITree, PropertyEventsBubbleToListeners) {
    Material* m = scene.fill("m", rgba(255, 0, 0));
    (void)m;
    UIElement* page = child(root, "page", {0, 0}, {64, 64});
    UIElement* panel = child(page, "panel", {0, 0}, {64, 64});
    UIElement* ok = child(panel, "ok", {0, 0}, {20, 20});
    ok->button()->setStateInfo(0, "m", {0, 0}, {1, 1}, 0xFFFFFFFF);
    struct Case {
        const char* name;
        bool pageHandles, rootHandles, callbackHandles;
        int pageEvents, rootEvents, pageClicks, rootClicks;
    } cases[] = {
        {"nobody handles: every listener up to the root", false, false, false, 3, 3, 1, 1},
        {"the page handles everything", true, false, false, 3, 0, 1, 0},
        {"the callback of the source handles first", false, false, true, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        test::EventRecorder onPage, onRoot;
        onPage.handleAll = c.pageHandles;
        onRoot.handleAll = c.rootHandles;
        page->addListener(&onPage);
        root->addListener(&onRoot);
        ok->setPropEventCallback([&c](int, int, int) { return c.callbackHandles; });
        root->handleInput(input(app::ieTouchBegan, {1, 1}));
        root->handleInput(input(app::ieTouchEnded, {1, 1}));
        EXPECT_EQ(int(onPage.events.size()), c.pageEvents) << c.name;
        EXPECT_EQ(int(onRoot.events.size()), c.rootEvents) << c.name;
        EXPECT_EQ(int(onPage.clicks.size()), c.pageClicks) << c.name;
        EXPECT_EQ(int(onRoot.clicks.size()), c.rootClicks) << c.name;
        if (!onPage.events.empty()) {
            // Paths are relative to the element being listened on: the page hears "panel.ok", and
            // the root hears the same event as "page.panel.ok".
            EXPECT_EQ(onPage.events.back(), (test::SeenEvent{"panel.ok", 3, 1, 0})) << c.name;
            EXPECT_EQ(onPage.clicks.back(), "panel.ok") << c.name;
        }
        if (!onRoot.events.empty()) {
            EXPECT_EQ(onRoot.events.back().path, "page.panel.ok") << c.name;
        }
        page->removeListener(&onPage);
        root->removeListener(&onRoot);
    }
}

// An element takes two listeners. Adding one twice or adding a third is reported and leaves the
// list as it was.
TEST_F(UITree, ListenersAtMostTwoAndOnce) {
    test::EventRecorder a, b, c;
    test::AssertCapture asserts;
    root->addListener(&a);
    root->addListener(&a);
    EXPECT_TRUE(asserts.has("index < 0"));
    root->addListener(&b);
    root->addListener(&c);
    EXPECT_TRUE(asserts.has("canAdd()"));
    EXPECT_EQ(root->getNumListeners(), 2);
    root->removeListener(&c); // not registered: nothing
    root->removeListener(&a);
    EXPECT_EQ(root->getNumListeners(), 1);
    root->removeListener(&b);
}

// Goes away inside its own call, before the click that would follow.
struct GoesOnEvent : test::EventRecorder {
    bool onCustomPropEvent(UIElement*, const char*, int, int, int) override {
        // Valid only for an object made with new. After this, neither the rest of this function
        // nor the dispatch that called it may touch the listener.
        delete this;
        return false;
    }
};

// The same listener sits on the panel and on the root, and its destruction must take it off both
// lists, even while one of them is being walked.
TEST_F(UITree, AListenerThatGoesAwayLeavesEveryElementsList) {
    Material* m = scene.fill("m", rgba(255, 0, 0));
    (void)m;
    UIElement* panel = child(root, "panel", {0, 0}, {64, 64});
    UIElement* ok = child(panel, "ok", {0, 0}, {20, 20});
    ok->button()->setStateInfo(0, "m", {0, 0}, {1, 1}, 0xFFFFFFFF);
    const struct {
        const char* name;
        bool insideItsCall;
    } cases[] = {{"deleted between events", false}, {"deleted inside its own call", true}};
    for (const auto& c : cases) {
        // Both kinds come from the heap, because one is deleted below and the other deletes itself
        // during the press.
        test::EventRecorder* listener = c.insideItsCall ? new GoesOnEvent : new test::EventRecorder;
        test::EventRecorder after; // listens after it on the same element
        panel->addListener(listener);
        panel->addListener(&after);
        root->addListener(listener);
        if (!c.insideItsCall) delete listener;
        root->handleInput(input(app::ieTouchBegan, {1, 1}));
        root->handleInput(input(app::ieTouchEnded, {1, 1}));
        // What remains is "after", and its one click shows that the walk went on past the vanished
        // listener.
        EXPECT_EQ(panel->getNumListeners(), 1) << c.name;
        EXPECT_EQ(root->getNumListeners(), 0) << c.name;
        EXPECT_EQ(after.clicks, std::vector<std::string>{"ok"})
            << c.name << ": the next listener still hears it";
        panel->removeListener(&after);
    }
}

// The accessors create a property on first use and return the same one later; new ones go to the
// end of the element's list.
TEST_F(UITree, ObtainPropCreatesOncePerKindInOrder) {
    UIElement* e = child(root, "e", {0, 0}, {1, 1});
    UIPButton* button = e->button();
    UIPImage* image = e->image();
    EXPECT_EQ(e->button(), button);
    EXPECT_EQ(e->getFirstProp(), button);
    EXPECT_EQ(button->getNext(), image);
    EXPECT_TRUE(e->hasProp<UIPImage>());
    // hasProp only looks and, unlike the accessors, creates nothing.
    EXPECT_FALSE(e->hasProp<ProbeProp>());
}

// A value out of range is reported but kept. Placement then treats it as left top: 50 + 5 and 10 +
// 7 give (55, 17).
TEST_F(UITree, OutOfRangeAlignmentsAndLongNames) {
    UIElement* parent = child(root, "parent", {50, 10}, {100, 60});
    UIElement* e = child(parent, "e", {5, 7}, {20, 10});
    test::AssertCapture asserts;
    e->setAlign(3, 0);
    EXPECT_TRUE(asserts.has("alignH < numAlignesH"));
    e->setAnchor(0, 7);
    EXPECT_TRUE(asserts.has("anchorV < numAnchorsV"));
    EXPECT_EQ(e->getAlignH(), 3); // stored all the same, placed like the first value
    EXPECT_EQ(e->getGlobalPositionLT(), Vec2(55, 17));

    const std::string longName(70, 'n');
    UIElement* named = UIElement::create(longName.c_str(), true);
    // A name holds 63 characters at most, and the rest is dropped.
    EXPECT_EQ(std::string(named->getName()), longName.substr(0, 63));
    root->addChild(named);
    UIElement::remove(named);
    EXPECT_EQ(std::string(named->getName()).size(), 63u); // the suffix is cut too
    UIElement* unnamed = UIElement::create(nullptr, true);
    EXPECT_STREQ(unnamed->getName(), "");
    UIElement::remove(unnamed);
}

// Runs without the fixture because it checks the start and stop of the UI module itself. The queue
// and the renderer are up before initUI, and everything is shut down in the reverse order.
TEST(UIModule, RootFollowsTheScreenAndFlushRunsEachFrame) {
    test::startEngine();
    vary::init();
    vary::QueueInfo info{100, 0.0f, 1.0f, "app"};
    ASSERT_TRUE(vary::createQueue(0, info));
    ASSERT_TRUE(Render::init(raDirectX9));
    UIElement::initUI();
    ASSERT_NE(UIElement::getRoot(), nullptr);
    EXPECT_STREQ(UIElement::getRoot()->getName(), "screen");
    // The root takes the size of the viewport without a call to the UI.
    Render::getInstance()->setViewport(320, 200);
    EXPECT_EQ(UIElement::getRoot()->getSize(), Vec2(320, 200));
    {
        test::AssertCapture asserts;
        UIElement::remove(UIElement::getRoot()); // refused
        EXPECT_FALSE(UIElement::getRoot()->isRemoved());
    }
    UIElement* e = UIElement::createChild("e", UIElement::getRoot(), 3, true);
    UIElement::remove(e);
    EXPECT_EQ(UIElement::getNumRetired(), 1);
    // No flushRemoved is called here; the update of the queue has to run it, so a removed element
    // lives until the next frame at the latest.
    vary::update(0.1f);
    EXPECT_EQ(UIElement::getNumRetired(), 0);
    // Left in the tree on purpose: shutdownUI has to remove and free it, so that nothing stays
    // retired afterwards.
    UIElement::createChild("left", UIElement::getRoot(), 0, true);
    UIElement::shutdownUI();
    EXPECT_EQ(UIElement::getRoot(), nullptr);
    EXPECT_EQ(UIElement::getNumRetired(), 0);
    Render::shutdown();
    vary::shutdown();
    test::stopEngine();
}

} // namespace uielement_test
