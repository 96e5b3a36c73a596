/*
 * Feeds hand-built SDL events, and in one test a real focus change and click through the X server,
 * to the window's message handling and checks the resulting engine events, return values and
 * window state. Many tests call onWindowMessage() directly; those about minimising, focus and
 * quitting go through windowProc() or runMessageLoop(). mEvents records engine events in order,
 * and tests clear it between steps to compare each step alone. The started flag, pointer position,
 * wait box and text field live outside the fixture, so SetUp() and TearDown() reset them around
 * each test.
 */
#include "platform/window_messages.h"

#include "platform/controls/kiv_text_field.h"
#include "platform/kiv_win32.h"
#include "platform/loading_window.h"
#include "tests/platform/platform_test_util.h"
#include "tests/platform/window_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace window_messages_test {

namespace {

using platform_test::EventRecorder;

// The event carries the id of the current window, so build it only while the fixture's window
// exists.
SDL_Event windowEvent(Uint8 kind, int data1 = 0, int data2 = 0) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(kiv_window::getWindow());
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// buttons is a mask of held buttons, such as SDL_BUTTON_LMASK, while button() below takes a single
// button's number. With no button held the motion is a hover.
SDL_Event motion(int x, int y, Uint32 buttons = 0) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.state = buttons;
    return event;
}

SDL_Event button(Uint32 type, int x, int y, Uint8 which = SDL_BUTTON_LEFT) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.button.button = which;
    event.button.x = x;
    event.button.y = y;
    return event;
}

// The whole-number field cuts a fraction off: 0.5 notches become 0 there and stay 0.5 in preciseY.
// The half-notch case therefore needs a handler that reads preciseY.
SDL_Event wheel(int x, int y, float notches, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_MOUSEWHEEL;
    event.wheel.mouseX = x;
    event.wheel.mouseY = y;
    event.wheel.y = (Sint32)notches;
    event.wheel.preciseY = notches;
    event.wheel.direction = direction;
    return event;
}

SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    return event;
}

// Hands SDL's events to the window's procedure as they come until done() holds; false when it
// does not within ten seconds.
bool handleEventsUntil(const std::function<bool()>& done) {
    // SDL_TICKS_PASSED compares by difference, so the deadline still works when the 32-bit tick
    // counter wraps round.
    const Uint32 deadline = SDL_GetTicks() + 10000;
    while (!done()) {
        if (SDL_TICKS_PASSED(SDL_GetTicks(), deadline)) return false;
        SDL_Event event;
        // The wait is cut at 100 ms so that done() and the deadline are looked at again even when
        // no event comes.
        if (SDL_WaitEventTimeout(&event, 100)) kiv_window::windowProc(event);
    }
    return true;
}

// SDL updates this flag as it takes in the X server's events, so a change shows only after events
// are pumped; hence its use with handleEventsUntil().
bool windowHasFocus() {
    return (SDL_GetWindowFlags(kiv_window::getWindow()) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

class WindowMessagesTest : public platform_test::WindowTest {
protected:
    // The base class goes first because the steps after it rely on its window. The handler set
    // last is needed only by tests that go through windowProc(); direct calls to onWindowMessage()
    // do without it.
    void SetUp() override {
        WindowTest::SetUp();
        event::init();
        // Until this flag is set the handler turns input away, as the first test shows.
        kiv_win32::_setStarted(true);
        kiv_win32::_resetWindowMessages();
        kiv_win32::_resetLoadingWindow();
        // SDL keeps the modifier state for the whole process, so keys left held by an earlier test
        // would carry over.
        SDL_SetModState(KMOD_NONE);
        kiv_window::setMessageHandler(&kiv_win32::onWindowMessage);
    }
    void TearDown() override {
        // A test's listener is a local and already destroyed here, so tests that open a field must
        // end with it closed. The base class is torn down last, after everything that uses its
        // window.
        kiv_text_field::shutdown();
        kiv_win32::_resetLoadingWindow();
        kiv_win32::_setStarted(false);
        event::_reset();
        WindowTest::TearDown();
    }

    // Only the listed events are recorded, so an empty list says nothing about other kinds. To
    // check a new kind of event, add its id here.
    EventRecorder mEvents{{EVENT_INPUT, EVENT_BACK_PRESSED, EVENT_APP_ACTIVATED, EVENT_APP_DEACTIVATED,
                           EVENT_APP_ENTERED_BACKGROUND, EVENT_APP_ENTERED_FOREGROUND}};
};

TEST_F(WindowMessagesTest, NothingIsHandledBeforeTheStart) {
    // Takes back the start made in SetUp().
    kiv_win32::_setStarted(false);
    EXPECT_FALSE(kiv_win32::onWindowMessage(motion(1, 2)));
    EXPECT_FALSE(kiv_win32::onWindowMessage(key(SDL_KEYDOWN, SDLK_a)));
    EXPECT_TRUE(mEvents.entries().empty());
}

TEST_F(WindowMessagesTest, MovingWithoutAButtonHoversThenMoves) {
    EXPECT_TRUE(kiv_win32::onWindowMessage(motion(100, 50)));
    const auto inputs = mEvents.inputs();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].type, app::iePointerHover);
    // After the reset the last known position is (0, 0). The hover reports the way from there to
    // (100, 50) and the position is then remembered, so the move that follows has (100, 50) as its
    // previous position too.
    EXPECT_EQ(inputs[0].prevTouches[0], math::Vec2(0, 0));
    EXPECT_EQ(inputs[1].type, app::iePointerMoved);
    for (const app::InputEvent& input : inputs) {
        EXPECT_EQ(input.touches[0], math::Vec2(100, 50));
        EXPECT_EQ(input.numTouches, 1);
        EXPECT_EQ(input.changedTouches[0], input.touches[0]);
        EXPECT_EQ(input.numChangedTouches, 1);
    }
    EXPECT_EQ(inputs[1].prevTouches[0], math::Vec2(100, 50))
        << "the second one's previous is its own position";
}

TEST_F(WindowMessagesTest, ALeftDragIsATouch) {
    struct Step {
        SDL_Event event;
        int type;
        math::Vec2 position, previous;
    };
    // The steps build on each other: each position becomes the next step's previous one, while the
    // press starts from its own position. In the third step the right button is held as well, and
    // the drag goes on as long as the left one is down.
    const Step steps[] = {
        {button(SDL_MOUSEBUTTONDOWN, 10, 20), app::ieTouchBegan, {10, 20}, {10, 20}},
        {motion(30, 45, SDL_BUTTON_LMASK), app::ieTouchMoved, {30, 45}, {10, 20}},
        {motion(31, 46, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK), app::ieTouchMoved, {31, 46}, {30, 45}},
        {button(SDL_MOUSEBUTTONUP, 40, 50), app::ieTouchEnded, {40, 50}, {31, 46}},
    };
    for (const Step& step : steps) {
        mEvents.clear();
        EXPECT_TRUE(kiv_win32::onWindowMessage(step.event));
        const auto inputs = mEvents.inputs();
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(inputs[0].type, step.type);
        EXPECT_EQ(inputs[0].touches[0], step.position);
        EXPECT_EQ(inputs[0].prevTouches[0], step.previous);
        // The changed touch must carry the same previous position as the touch itself.
        EXPECT_EQ(inputs[0].prevChangedTouches[0], step.previous);
        EXPECT_EQ(inputs[0].numChangedTouches, 1);
    }
    // Other buttons are not touches.
    mEvents.clear();
    EXPECT_FALSE(kiv_win32::onWindowMessage(button(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT)));
    EXPECT_FALSE(kiv_win32::onWindowMessage(button(SDL_MOUSEBUTTONUP, 5, 5, SDL_BUTTON_MIDDLE)));
    EXPECT_TRUE(mEvents.entries().empty());
}

TEST_F(WindowMessagesTest, WheelScrollsInsideTheClientAreaOnly) {
    struct Case {
        SDL_Event event;
        bool posted;
        float scroll;
    };
    // One notch is -12, so 2 notches give -24 and half a notch -6; a flipped wheel turns the sign
    // round. Pixel (959, 639) is the last one inside the 960 by 640 client area, so x = 960, y =
    // 640 and x = -1 are outside and post nothing.
    const Case cases[] = {
        {wheel(200, 100, 1), true, -12},
        {wheel(200, 100, -1), true, 12},
        {wheel(200, 100, 2), true, -24},
        {wheel(200, 100, 0.5f), true, -6},
        {wheel(200, 100, 1, SDL_MOUSEWHEEL_FLIPPED), true, 12},
        {wheel(959, 639, 1), true, -12},
        {wheel(960, 100, 1), false, 0},
        {wheel(100, 640, 1), false, 0},
        {wheel(-1, 10, 1), false, 0},
    };
    for (const Case& c : cases) {
        mEvents.clear();
        // The result is false even when an engine event was posted, so it cannot be used to tell
        // whether the wheel was inside.
        EXPECT_FALSE(kiv_win32::onWindowMessage(c.event)) << "the wheel goes on to the default handling";
        const auto inputs = mEvents.inputs();
        ASSERT_EQ(inputs.size(), c.posted ? 1u : 0u) << c.event.wheel.mouseX << "," << c.event.wheel.mouseY;
        if (!c.posted) continue;
        EXPECT_EQ(inputs[0].type, app::ieWheel);
        // Both axes get the same amount.
        EXPECT_EQ(inputs[0].scrollDelta, math::Vec2(c.scroll, c.scroll));
        EXPECT_EQ(inputs[0].scrollPos, math::Vec2(c.event.wheel.mouseX, c.event.wheel.mouseY));
        EXPECT_EQ(inputs[0].numTouches, 0);
        EXPECT_EQ(inputs[0].numChangedTouches, 0);
    }
}

TEST_F(WindowMessagesTest, KeysBecomeKeyEventsWithModifiers) {
    struct Case {
        SDL_Event event;
        int type, key, modifiers;
    };
    // Letters arrive as their upper-case code with or without Shift, and left and right modifiers
    // share one flag: right Ctrl with left Shift gives kModCtrl | kModShift. A modifier key
    // pressed alone is a key event too, with its own flag set.
    const Case cases[] = {
        {key(SDL_KEYDOWN, SDLK_a), app::ieKeyDown, 'A', 0},
        {key(SDL_KEYUP, SDLK_a, KMOD_LSHIFT), app::ieKeyUp, 'A', app::kModShift},
        {key(SDL_KEYDOWN, SDLK_F5, KMOD_RCTRL | KMOD_LSHIFT), app::ieKeyDown, 0x74,
         app::kModCtrl | app::kModShift},
        {key(SDL_KEYDOWN, SDLK_q, KMOD_LCTRL | KMOD_RALT), app::ieKeyDown, 'Q', app::kModCtrl | app::kModAlt},
        {key(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT), app::ieKeyDown, 0x10, app::kModShift},
    };
    for (const Case& c : cases) {
        mEvents.clear();
        EXPECT_TRUE(kiv_win32::onWindowMessage(c.event));
        const auto inputs = mEvents.inputs();
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(inputs[0].type, c.type);
        EXPECT_EQ(inputs[0].key, c.key);
        EXPECT_EQ(inputs[0].modifiers, c.modifiers);
        EXPECT_EQ(inputs[0].numTouches, 0);
    }
    // System keys and keys without a code post nothing.
    mEvents.clear();
    // Alt alone makes X a system key, yet Ctrl with Alt and Q was posted above, so the test for
    // system keys has to look at both modifiers.
    for (const SDL_Event& event : {key(SDL_KEYDOWN, SDLK_x, KMOD_LALT), key(SDL_KEYUP, SDLK_F10),
                                   key(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT), key(SDL_KEYDOWN, SDLK_AUDIOPLAY)})
        EXPECT_FALSE(kiv_win32::onWindowMessage(event));
    EXPECT_TRUE(mEvents.entries().empty());
}

TEST_F(WindowMessagesTest, EscapeReleasedGoesBack) {
    kiv_win32::onWindowMessage(key(SDL_KEYDOWN, SDLK_ESCAPE));
    EXPECT_EQ(mEvents.ids(), (std::vector<uint8_t>{EVENT_INPUT}));
    // Going back happens on the release, and after the key event, so a listener sees the key
    // first.
    kiv_win32::onWindowMessage(key(SDL_KEYUP, SDLK_ESCAPE));
    EXPECT_EQ(mEvents.ids(), (std::vector<uint8_t>{EVENT_INPUT, EVENT_INPUT, EVENT_BACK_PRESSED}));
}

TEST_F(WindowMessagesTest, TheWaitBoxBlocksInput) {
    kiv_win32::showWaitBox(true);
    const SDL_Event events[] = {
        key(SDL_KEYDOWN, SDLK_ESCAPE),     key(SDL_KEYUP, SDLK_ESCAPE),     motion(3, 4),
        button(SDL_MOUSEBUTTONDOWN, 3, 4), button(SDL_MOUSEBUTTONUP, 3, 4), wheel(3, 4, 1)};
    for (const SDL_Event& event : events)
        kiv_win32::onWindowMessage(event);
    EXPECT_TRUE(mEvents.entries().empty()) << "neither input nor the back event";
    kiv_win32::showWaitBox(false);
    // Works without a press since the box was hidden: the back event depends on the release alone.
    kiv_win32::onWindowMessage(key(SDL_KEYUP, SDLK_ESCAPE));
    EXPECT_EQ(mEvents.ids(), (std::vector<uint8_t>{EVENT_INPUT, EVENT_BACK_PRESSED}));
}

// Remembers the engine events seen when the field reports its close.
struct ClosingListener : platform::TextFieldListener {
    // Keeps only a pointer, so the recorder must outlive the listener. Here it is the fixture's
    // member, and the listeners are locals of a test.
    explicit ClosingListener(const EventRecorder& events) : recorder(&events) {}
    void onTextFieldClosed(const char* text, bool byEnter) override {
        // Copied, so the check after the callback does not depend on the field's buffer.
        closedText = text;
        closedByEnter = byEnter;
        // The number of events at this moment shows whether the close came before or after the
        // touch was posted.
        eventsWhenClosed = recorder->entries().size();
    }
    const EventRecorder* recorder;
    std::string closedText;
    bool closedByEnter = true;
    // Not a count these tests would reach, so a close that is never reported cannot pass for one
    // reported before any event.
    size_t eventsWhenClosed = 99;
};

TEST_F(WindowMessagesTest, PressingOutsideTheFieldClosesItBeforeTheTouch) {
    ClosingListener listener(mEvents);
    // The field reaches from (100, 100) to (300, 130), so the press at (150, 110) is inside and
    // the one at (10, 10) outside.
    kiv_text_field::open(100, 100, 200, 30, "Arial", 12, 0, "typed", nullptr, 0, &listener, 0, false, false,
                         false);
    // Over the field the pointer belongs to it.
    EXPECT_TRUE(kiv_win32::onWindowMessage(button(SDL_MOUSEBUTTONDOWN, 150, 110)));
    EXPECT_TRUE(kiv_text_field::isOpen());
    EXPECT_TRUE(mEvents.entries().empty());
    // One press does two things: it closes the field and then goes on as a touch, so the player
    // need not press twice.
    EXPECT_TRUE(kiv_win32::onWindowMessage(button(SDL_MOUSEBUTTONDOWN, 10, 10)));
    EXPECT_FALSE(kiv_text_field::isOpen());
    EXPECT_EQ(listener.closedText, "typed");
    EXPECT_FALSE(listener.closedByEnter);
    EXPECT_EQ(listener.eventsWhenClosed, 0u) << "closed before the touch was posted";
    EXPECT_EQ(mEvents.inputs().size(), 1u);
}

TEST_F(WindowMessagesTest, TheOpenFieldHasTheKeyboard) {
    ClosingListener listener(mEvents);
    kiv_text_field::open(100, 100, 200, 30, "Arial", 12, 0, nullptr, nullptr, 0, &listener, 0, false, false,
                         false);
    // The result is true though nothing is posted: the field has used up the keys.
    for (const SDL_Event& event :
         {key(SDL_KEYDOWN, SDLK_ESCAPE), key(SDL_KEYUP, SDLK_ESCAPE), key(SDL_KEYDOWN, SDLK_b)})
        EXPECT_TRUE(kiv_win32::onWindowMessage(event));
    EXPECT_TRUE(mEvents.entries().empty()) << "no key events and no back event while editing";
    // The release of Return closes the field; after that Escape goes back again.
    EXPECT_TRUE(kiv_win32::onWindowMessage(key(SDL_KEYUP, SDLK_RETURN)));
    EXPECT_TRUE(listener.closedByEnter);
    kiv_win32::onWindowMessage(key(SDL_KEYUP, SDLK_ESCAPE));
    EXPECT_EQ(mEvents.ids(), (std::vector<uint8_t>{EVENT_INPUT, EVENT_BACK_PRESSED}));
}

TEST_F(WindowMessagesTest, MinimisingAndRestoring) {
    struct Step {
        Uint8 kind;
        std::vector<uint8_t> events;
        bool active;
    };
    // The order matters, as each row starts from the state the one before left. Losing the focus
    // only deactivates, while minimising also enters the background and stops the frames. A
    // repeated minimise or restore posts nothing, and restoring enters the foreground before it
    // activates.
    const Step steps[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, {EVENT_APP_DEACTIVATED}, true}, // no focus keeps the frames running
        {SDL_WINDOWEVENT_FOCUS_GAINED, {EVENT_APP_ACTIVATED}, true},
        {SDL_WINDOWEVENT_MINIMIZED, {EVENT_APP_DEACTIVATED, EVENT_APP_ENTERED_BACKGROUND}, false},
        {SDL_WINDOWEVENT_MINIMIZED, {}, false},
        {SDL_WINDOWEVENT_FOCUS_GAINED, {}, false}, // ignored while minimised
        {SDL_WINDOWEVENT_RESTORED, {EVENT_APP_ENTERED_FOREGROUND, EVENT_APP_ACTIVATED}, true},
        {SDL_WINDOWEVENT_RESTORED, {}, true},
    };
    for (const Step& step : steps) {
        mEvents.clear();
        // Sent through windowProc() and not straight to the handler, because
        // kiv_window::isActive() is checked as well.
        kiv_window::windowProc(windowEvent(step.kind));
        EXPECT_EQ(mEvents.ids(), step.events) << int(step.kind);
        EXPECT_EQ(kiv_window::isActive(), step.active) << int(step.kind);
    }
}

// The click that gives the window the focus is a tap as well, as on the desktop the game was made
// for: it comes right after the focus, and nothing of it is lost.
TEST_F(WindowMessagesTest, TheClickThatFocusesTheWindowIsATap) {
    const pid_t self = getpid();
    // Gaining the focus first gives a known start: otherwise the wait for its loss could end at
    // once, with an older focus event still on its way. The requests use their own connection to
    // the X server, so each one needs a wait until SDL has seen it.
    ASSERT_TRUE(platform_test::focusWindowOf(self));
    ASSERT_TRUE(handleEventsUntil(&windowHasFocus));
    ASSERT_TRUE(platform_test::focusNoWindow());
    ASSERT_TRUE(handleEventsUntil([] { return !windowHasFocus(); }));
    // Drops the activation from the preparation, which would otherwise satisfy the last check.
    mEvents.clear();

    ASSERT_TRUE(platform_test::focusWindowOf(self));
    // Sent with no wait after the focus, so that both reach the window together, as with a real
    // click.
    ASSERT_TRUE(platform_test::clickWindowOf(self, 100, 50));
    const auto tapEnded = [this] {
        const auto inputs = mEvents.inputs();
        return std::any_of(inputs.begin(), inputs.end(),
                           [](const app::InputEvent& input) { return input.type == app::ieTouchEnded; });
    };
    ASSERT_TRUE(handleEventsUntil(tapEnded)) << "the click was lost";
    std::vector<int> touches;
    for (const app::InputEvent& input : mEvents.inputs()) {
        // The pointer's move before the click adds hover and move events, which are not part of
        // the tap.
        if (input.type != app::ieTouchBegan && input.type != app::ieTouchEnded) continue;
        touches.push_back(input.type);
        EXPECT_EQ(input.touches[0], math::Vec2(100, 50));
    }
    EXPECT_EQ(touches, (std::vector<int>{app::ieTouchBegan, app::ieTouchEnded}));
    const auto ids = mEvents.ids();
    // Only the presence of the activation is checked, not its place among the touches.
    EXPECT_NE(std::find(ids.begin(), ids.end(), EVENT_APP_ACTIVATED), ids.end());
}

TEST_F(WindowMessagesTest, ResizingReplacesTheChildrenAndClosesTheField) {
    kiv_win32::showLoadingWindow();
    kiv_win32::showWaitBox(true);
    ClosingListener listener(mEvents);
    kiv_text_field::open(1, 1, 10, 10, "Arial", 12, 0, nullptr, nullptr, 0, &listener, 0, false, false,
                         false);
    // Only the event has the new size; the window itself is not resized here. The new places must
    // therefore come from data1 and data2.
    EXPECT_FALSE(kiv_win32::onWindowMessage(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1136, 640)));
    const kiv_win32::ChildBox label = kiv_win32::getLoadingLabel();
    // The 100 by 30 label keeps 30 pixels to the right edge, 1136 - 1006 - 100, and 20 to the
    // bottom, 640 - 590 - 30.
    EXPECT_EQ((std::vector<int>{label.x, label.y, label.width, label.height}),
              (std::vector<int>{1006, 590, 100, 30}));
    const kiv_win32::ChildBox waitBox = kiv_win32::getWaitBox();
    // This is where a 200 by 50 box is centred: (1136 - 200) / 2 = 468 and (640 - 50) / 2 = 295.
    EXPECT_EQ((std::vector<int>{waitBox.x, waitBox.y}), (std::vector<int>{468, 295}));
    EXPECT_FALSE(kiv_text_field::isOpen());
}

TEST_F(WindowMessagesTest, ClosingTheWindowEndsTheRunLoopWithCodeZero) {
    // Static so that the lambda can use it without a capture. It is set to 0 separately because a
    // static's initialiser would run only once if the test is repeated in one process.
    static int frames;
    frames = 0;
    auto frame = [] {
        // Closed from the third frame on; a repeated close posts no second quit.
        SDL_Event close = windowEvent(SDL_WINDOWEVENT_CLOSE);
        if (++frames >= 3) SDL_PushEvent(&close);
    };
    EXPECT_EQ(kiv_window::runMessageLoop(frame, &kiv_win32::onWindowMessage), 0);
    // Not an exact count: the loop may run further frames before it handles the close.
    EXPECT_GE(frames, 3);
    // The termination signal's event is a close as well.
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(kiv_window::runMessageLoop([] {}, &kiv_win32::onWindowMessage), 0);
}

TEST_F(WindowMessagesTest, QuitCarriesItsExitCodeOnce) {
    kiv_window::postQuitMessage(7);
    // The first code wins, so the loop returns 7. Were 8 kept, the second loop would return it in
    // place of 9.
    kiv_window::postQuitMessage(8); // already on its way
    EXPECT_EQ(kiv_window::runMessageLoop([] {}, &kiv_win32::onWindowMessage), 7);
    // A loop that has returned its code leaves nothing pending, so a new quit is accepted again.
    kiv_window::postQuitMessage(9);
    EXPECT_EQ(kiv_window::runMessageLoop([] {}, &kiv_win32::onWindowMessage), 9);
}

} // namespace

} // namespace window_messages_test
