#include "platform/controls/kiv_text_field.h"

#include "native/core/platform.h"
#include "platform/kiv_win32.h"
#include "tests/platform/platform_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kiv_text_field_test {

namespace {

struct Call {
    std::string kind; // "changed" or "closed"
    std::string text;
    bool byEnter;
    bool operator==(const Call& other) const {
        return kind == other.kind && text == other.text && byEnter == other.byEnter;
    }
};

std::ostream& operator<<(std::ostream& out, const Call& call) {
    return out << call.kind << "('" << call.text << "'"
               << (call.kind == "closed" ? (call.byEnter ? ", enter" : ", no enter") : "") << ")";
}

class Listener : public platform::TextFieldListener {
public:
    void onTextFieldClosed(const char* text, bool byEnter) override {
        calls.push_back({"closed", text, byEnter});
    }
    void onTextFieldChanged(const char* text) override { calls.push_back({"changed", text, false}); }
    std::vector<Call> calls;
};

SDL_Event textInput(const char* text) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_TEXTINPUT;
    strncpy(event.text.text, text, sizeof event.text.text - 1);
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

SDL_Event button(Uint32 type, int x, int y) {
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    return event;
}

class TextFieldTest : public ::testing::Test {
protected:
    void TearDown() override { kiv_text_field::shutdown(); }

    void open(const char* text = nullptr, int keyboardType = kiv_text_field::ktDefault, int maxLength = 0,
              bool capitalize = false) {
        ASSERT_TRUE(kiv_text_field::open(10, 20, 300, 40, "Arial", 12, maxLength, text, "name", 0xFF00FF00,
                                         &mListener, keyboardType, false, false, capitalize));
    }
    void type(const char* text) { EXPECT_TRUE(kiv_text_field::handleEvent(textInput(text))); }
    // A key pressed and released.
    void press(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        EXPECT_TRUE(kiv_text_field::handleEvent(key(SDL_KEYDOWN, sym, mod)));
        EXPECT_TRUE(kiv_text_field::handleEvent(key(SDL_KEYUP, sym, mod)));
    }
    std::string selection() {
        int start = -1, end = -1;
        kiv_text_field::getSelection(&start, &end);
        return std::string(kiv_text_field::getText()).substr(start, end - start);
    }

    Listener mListener;
};

TEST_F(TextFieldTest, OpenStoresTheFieldAndSelectsTheInitialText) {
    open("Hello");
    EXPECT_TRUE(kiv_text_field::isOpen());
    EXPECT_STREQ(kiv_text_field::getText(), "Hello");
    EXPECT_EQ(selection(), "Hello");
    EXPECT_STREQ(kiv_text_field::getHolder(), "name");
    EXPECT_STREQ(kiv_text_field::getFontName(), "Arial");
    EXPECT_GT(kiv_text_field::getFontHeight(), 0);
    EXPECT_EQ(kiv_text_field::getTextColor(), (int32_t)0xFF00FF00);
    const SDL_Rect rect = kiv_text_field::getRect();
    EXPECT_EQ((std::vector<int>{rect.x, rect.y, rect.w, rect.h}), (std::vector<int>{10, 20, 300, 40}));
    EXPECT_TRUE(mListener.calls.empty()) << "opening is no change";
    type("W");
    EXPECT_STREQ(kiv_text_field::getText(), "W") << "typing replaces the selection";
    EXPECT_EQ(mListener.calls, (std::vector<Call>{{"changed", "W", false}}));
}

TEST_F(TextFieldTest, EditingKeys) {
    struct Step {
        std::vector<SDL_Event> events;
        const char* text;
        const char* selected;
        int caret;
    };
    open();
    const Step steps[] = {
        {{textInput("abc"), textInput("def")}, "abcdef", "", 6},
        {{key(SDL_KEYDOWN, SDLK_BACKSPACE)}, "abcde", "", 5},
        {{key(SDL_KEYDOWN, SDLK_LEFT), key(SDL_KEYDOWN, SDLK_LEFT)}, "abcde", "", 3},
        {{key(SDL_KEYDOWN, SDLK_DELETE)}, "abce", "", 3},
        {{key(SDL_KEYDOWN, SDLK_LEFT, KMOD_LSHIFT), key(SDL_KEYDOWN, SDLK_LEFT, KMOD_LSHIFT)},
         "abce",
         "bc",
         1},
        {{textInput("X")}, "aXe", "", 2},
        {{key(SDL_KEYDOWN, SDLK_HOME)}, "aXe", "", 0},
        {{key(SDL_KEYDOWN, SDLK_END, KMOD_RSHIFT)}, "aXe", "aXe", 3},
        {{key(SDL_KEYDOWN, SDLK_LEFT)}, "aXe", "", 0}, // collapses to the start
        {{key(SDL_KEYDOWN, SDLK_RIGHT, KMOD_LSHIFT)}, "aXe", "a", 1},
        {{key(SDL_KEYDOWN, SDLK_DELETE)}, "Xe", "", 0},
        {{key(SDL_KEYDOWN, SDLK_BACKSPACE)}, "Xe", "", 0}, // nothing before the caret
        {{key(SDL_KEYDOWN, SDLK_a, KMOD_LCTRL)}, "Xe", "Xe", 2},
        {{key(SDL_KEYDOWN, SDLK_BACKSPACE)}, "", "", 0},
    };
    for (const Step& step : steps) {
        for (const SDL_Event& event : step.events)
            EXPECT_TRUE(kiv_text_field::handleEvent(event));
        EXPECT_STREQ(kiv_text_field::getText(), step.text);
        EXPECT_EQ(selection(), step.selected) << step.text;
        EXPECT_EQ(kiv_text_field::getCaret(), step.caret) << step.text;
    }
    // Every change told the listener, moves did not.
    std::vector<std::string> changes;
    for (const Call& call : mListener.calls)
        changes.push_back(call.text);
    EXPECT_EQ(changes, (std::vector<std::string>{"abc", "abcdef", "abcde", "abce", "aXe", "Xe", ""}));
}

TEST_F(TextFieldTest, EnterConfirmsAndClosesWithTheKeyUp) {
    open("old");
    type("new text");
    EXPECT_TRUE(kiv_text_field::handleEvent(key(SDL_KEYDOWN, SDLK_RETURN)));
    EXPECT_TRUE(kiv_text_field::isOpen()) << "the key-down does not close";
    EXPECT_TRUE(kiv_text_field::handleEvent(key(SDL_KEYUP, SDLK_RETURN)));
    EXPECT_FALSE(kiv_text_field::isOpen());
    EXPECT_EQ(mListener.calls.back(), (Call{"closed", "new text", true}));
    EXPECT_FALSE(kiv_text_field::handleEvent(key(SDL_KEYUP, SDLK_RETURN))) << "a closed field takes nothing";
    EXPECT_FALSE(kiv_text_field::close());
}

TEST_F(TextFieldTest, KeyUpsStayWithTheFieldAndSystemKeysPass) {
    open();
    for (SDL_Keycode sym : {SDLK_ESCAPE, SDLK_a, SDLK_TAB, SDLK_F1})
        EXPECT_TRUE(kiv_text_field::handleEvent(key(SDL_KEYUP, sym))) << sym;
    EXPECT_FALSE(kiv_text_field::handleEvent(key(SDL_KEYUP, SDLK_RETURN, KMOD_LALT)));
    EXPECT_FALSE(kiv_text_field::handleEvent(key(SDL_KEYDOWN, SDLK_F10)));
    EXPECT_TRUE(kiv_text_field::isOpen());
    EXPECT_TRUE(mListener.calls.empty());
}

TEST_F(TextFieldTest, OpeningAnotherFieldClosesTheFirstWithoutEnter) {
    open("first");
    Listener second;
    ASSERT_TRUE(kiv_text_field::open(0, 0, 50, 20, "Arial", 10, 0, "second", nullptr, 0, &second, 0, true,
                                     false, false));
    EXPECT_EQ(mListener.calls, (std::vector<Call>{{"closed", "first", false}}));
    EXPECT_STREQ(kiv_text_field::getText(), "second");
    EXPECT_TRUE(kiv_text_field::isCentered());
    EXPECT_TRUE(kiv_text_field::close());
    EXPECT_EQ(second.calls, (std::vector<Call>{{"closed", "second", false}}));
}

// A listener that opens a new field when told the old one closed.
class Reopener : public Listener {
public:
    void onTextFieldClosed(const char* text, bool byEnter) override {
        Listener::onTextFieldClosed(text, byEnter);
        if (calls.size() == 1)
            kiv_text_field::open(0, 0, 10, 10, "", 10, 0, "again", nullptr, 0, this, 0, 0, 0, 0);
    }
};

TEST_F(TextFieldTest, TheListenerMayOpenANewFieldWhenClosed) {
    Reopener listener;
    kiv_text_field::open(0, 0, 10, 10, "", 10, 0, "once", nullptr, 0, &listener, 0, false, false, false);
    kiv_text_field::close();
    EXPECT_TRUE(kiv_text_field::isOpen());
    EXPECT_STREQ(kiv_text_field::getText(), "again");
    kiv_text_field::close();
    EXPECT_EQ(listener.calls, (std::vector<Call>{{"closed", "once", false}, {"closed", "again", false}}));
}

TEST_F(TextFieldTest, KeyboardKindsFilterAndMask) {
    struct Case {
        int keyboardType;
        bool capitalize;
        const char* typed;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {kiv_text_field::ktDefault, false, "ab 1", "ab 1", "ab 1"},
        {kiv_text_field::ktNumber, false, "a1b2-3.", "123", "123"},
        {kiv_text_field::ktNumber, false, "abc", "", ""},
        {kiv_text_field::ktPassword, false, "pa\xC3\xA9", "pa\xC3\xA9",
         "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F"},
        {kiv_text_field::ktEmail, true, "a\xC3\xA9z@x", "A\xC3\x89Z@X", "A\xC3\x89Z@X"},
    };
    for (const Case& c : cases) {
        open(nullptr, c.keyboardType, 0, c.capitalize);
        type(c.typed);
        EXPECT_STREQ(kiv_text_field::getText(), c.text) << c.typed;
        EXPECT_STREQ(kiv_text_field::getDisplayText(), c.shown) << c.typed;
        kiv_text_field::close();
    }
}

TEST_F(TextFieldTest, MaxLengthLimitsTheText) {
    open(nullptr, kiv_text_field::ktDefault, 5);
    type("abcdefg");
    EXPECT_STREQ(kiv_text_field::getText(), "abcde");
    mListener.calls.clear();
    type("h");
    EXPECT_STREQ(kiv_text_field::getText(), "abcde");
    EXPECT_TRUE(mListener.calls.empty()) << "a full field does not change";
    press(SDLK_LEFT, KMOD_LSHIFT);
    type("XY");
    EXPECT_STREQ(kiv_text_field::getText(), "abcdX") << "the selection makes room";
    kiv_text_field::close();

    // Without a limit the field takes the default amount.
    open();
    const std::string many(kiv_text_field::kDefaultTextLimit + 10, 'q');
    for (size_t at = 0; at < many.size(); at += 30)
        type(many.substr(at, 30).c_str());
    EXPECT_EQ(strlen(kiv_text_field::getText()), (size_t)kiv_text_field::kDefaultTextLimit);
}

TEST_F(TextFieldTest, ReportedTextIsCutTo1023Units) {
    std::string text(1030, 'a');
    open(text.c_str());
    kiv_text_field::close();
    EXPECT_EQ(mListener.calls.back().text, std::string(1023, 'a'));

    // A pair of surrogates is not split: U+1F600 would straddle the cut.
    mListener.calls.clear();
    text = std::string(1022, 'b') + "\xF0\x9F\x98\x80" + "c";
    open(text.c_str());
    press(SDLK_END);
    type("!");
    EXPECT_EQ(mListener.calls.back().text, std::string(1022, 'b'));
    kiv_text_field::close();
}

TEST_F(TextFieldTest, CharactersOutsideTheBasicPlaneAreEditedWhole) {
    open();
    type("a\xF0\x9F\x98\x80");
    EXPECT_EQ(kiv_text_field::getCaret(), 3) << "one code unit and a pair";
    press(SDLK_LEFT);
    EXPECT_EQ(kiv_text_field::getCaret(), 1);
    press(SDLK_RIGHT);
    press(SDLK_BACKSPACE);
    EXPECT_STREQ(kiv_text_field::getText(), "a");
}

TEST_F(TextFieldTest, PointerEventsOverTheFieldStayWithIt) {
    open("x");
    EXPECT_TRUE(kiv_text_field::handleEvent(button(SDL_MOUSEBUTTONDOWN, 15, 25)));
    EXPECT_TRUE(kiv_text_field::handleEvent(button(SDL_MOUSEBUTTONUP, 309, 59)));
    EXPECT_FALSE(kiv_text_field::handleEvent(button(SDL_MOUSEBUTTONDOWN, 310, 25)));
    EXPECT_FALSE(kiv_text_field::handleEvent(button(SDL_MOUSEBUTTONDOWN, 5, 25)));
    SDL_Event wheel;
    SDL_zero(wheel);
    wheel.type = SDL_MOUSEWHEEL;
    EXPECT_FALSE(kiv_text_field::handleEvent(wheel));
}

TEST_F(TextFieldTest, TheHooksOpenAndHideTheField) {
    kiv_win32::installHooks();
    EXPECT_TRUE(platform::showTextField(1, 2, 3, 4, "Arial", 12, 0, "hooked", nullptr, 0, &mListener, 0,
                                        false, false, false, true));
    EXPECT_STREQ(kiv_text_field::getText(), "hooked");
    EXPECT_TRUE(platform::hideTextField());
    EXPECT_FALSE(platform::hideTextField());
    platform::reset();
    EXPECT_EQ(mListener.calls, (std::vector<Call>{{"closed", "hooked", false}}));
}

class TextFieldClipboardTest : public platform_test::WindowTest {
protected:
    void TearDown() override {
        kiv_text_field::shutdown();
        WindowTest::TearDown();
    }
    Listener mListener;
};

TEST_F(TextFieldClipboardTest, CopyCutAndPaste) {
    kiv_text_field::open(0, 0, 100, 20, "Arial", 12, 0, "hello world", nullptr, 0, &mListener, 0, false,
                         false, false);
    auto down = [](SDL_Keycode sym, Uint16 mod) { kiv_text_field::handleEvent(key(SDL_KEYDOWN, sym, mod)); };
    down(SDLK_HOME, 0);
    for (int i = 0; i < 5; ++i)
        down(SDLK_RIGHT, KMOD_LSHIFT);
    down(SDLK_c, KMOD_LCTRL);
    char* copied = SDL_GetClipboardText();
    EXPECT_STREQ(copied, "hello");
    SDL_free(copied);
    down(SDLK_x, KMOD_RCTRL);
    EXPECT_STREQ(kiv_text_field::getText(), " world");
    down(SDLK_END, 0);
    down(SDLK_v, KMOD_LCTRL);
    EXPECT_STREQ(kiv_text_field::getText(), " worldhello");
    // Only the first line of a pasted text goes into the field.
    SDL_SetClipboardText("one\ntwo");
    down(SDLK_v, KMOD_LCTRL);
    EXPECT_STREQ(kiv_text_field::getText(), " worldhelloone");
    kiv_text_field::close();

    // A password is never copied out.
    SDL_SetClipboardText("kept");
    kiv_text_field::open(0, 0, 100, 20, "Arial", 12, 0, "secret", nullptr, 0, &mListener, 3, false, false,
                         false);
    down(SDLK_c, KMOD_LCTRL);
    down(SDLK_x, KMOD_LCTRL);
    copied = SDL_GetClipboardText();
    EXPECT_STREQ(copied, "kept");
    SDL_free(copied);
    EXPECT_STREQ(kiv_text_field::getText(), "secret");
}

} // namespace

} // namespace kiv_text_field_test
