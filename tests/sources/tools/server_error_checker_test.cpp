// The server error checker between the game-server error event, the resources-loaded event and
// the interface scripts' callbacks, which record what they were given.
#include "sources/tools/server_error_checker.h"

#include "native/core/memory.h"
#include "native/core/plist/document.h"
#include "native/core/plist/element.h"
#include "native/core/plist/plist.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/tools/base64.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "tests/native/lua/lua_fixture.h"
#include "native/core/platform.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/support/assert_capture.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace server_error_checker_test {

namespace sec = server_error_checker;

// The Base64 text of a maintenance document with the message text, without its last cut bytes.
std::string maintenanceBody(const char* message, bool binary, uint32_t cut = 0) {
    plist::Elem doc(plist::Element::create(plist::tDict, nullptr, nullptr));
    doc.addString("message", message);
    uint32_t size = 0;
    // The saved bytes belong to this function: they are encoded first and released with kiv_free
    // afterwards.
    void* bytes = plist::save(doc.getElement(), binary, &size);
    doc.destroy();
    // A cut as long as the document or longer gives an empty body; without the test the unsigned
    // subtraction would wrap to a huge size.
    size = cut < size ? size - cut : 0;
    // The string gets its encoded length up front, because the encoder writes straight into its
    // buffer and takes that length as its limit.
    std::string text(base64_encoded_len(size), '\0');
    base64_encode(bytes, int32_t(size), text.data(), uint32_t(text.size()));
    kiv_free(bytes);
    return text;
}

// Runs the checker against a live event system and a script state whose callbacks write into the
// Lua list calls. Tests drive it through serverError and event::send, then read the result with
// calls().
class ServerErrorChecker : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        // Events, plists and the script state with its callbacks are in place before the checker
        // starts; TearDown stops the checker first, while events still exist.
        event::init();
        plist::init();
        createState();
        // Each callback appends one text to calls. The attack callback records its argument count,
        // so 'attack 0' means it was called with no arguments. The global held keeps the document
        // value after the callback has returned, for the test that looks at it later.
        ASSERT_TRUE(run(
            "calls = {} held = nil\n"
            "GUICallbackCenter = {\n"
            "  onServerMaintenace = function(info) held = info\n"
            "    calls[#calls + 1] = 'maintenance ' .. info:getElem('message'):getString() end,\n"
            "  onStarBaseUnderAttack = function(...) calls[#calls + 1] = 'attack ' .. select('#', ...) end,\n"
            "}"))
            << mLastError;
        sec::init();
    }
    void TearDown() override {
        sec::shutdown();
        event::shutdown();
        LuaFixture::TearDown();
    }
    // The callbacks called since the last look, separated by "; ".
    std::string calls() {
        // Reading empties the list, so each look shows what came since the previous one; an empty
        // string means that no callback ran.
        const std::string text = eval("table.concat(calls, '; ')");
        run("calls = {}");
        return text;
    }
    // Sends one failed response through the event. The response lives on this stack frame and its
    // data points into body without a copy, so both hold only until the function returns.
    static void serverError(int code, const std::string& body) {
        GSProtocol::Response response(nullptr, nullptr, "/proto_gs_api/x", 0, nullptr);
        response.status = 1;
        response.errorCode = code;
        // An empty body goes out as a null pointer with size 0, as a response that carries no
        // data.
        response.data = body.empty() ? nullptr : body.data();
        response.dataSize = uint32_t(body.size());
        event::send(EVENT_GAME_SERVER_ERROR, &response);
    }
};

// The steps share one checker, so their order matters. A resources-loaded event that finds nothing
// waiting lets the next notice through at once, and a delivery uses this up: the attack after the
// third step arrives immediately, while the later ones wait for another 76. One such event hands
// over one notice, maintenance before attack.
TEST_F(ServerErrorChecker, NoticesWaitForTheResourcesAndMaintenanceWins) {
    // The two messages differ, so the recorded text tells which document arrived; between them
    // they cover both the binary and the XML format.
    const std::string binary = maintenanceBody("binary", true);
    const std::string xml = maintenanceBody("xml", false);
    // Each step: 0 a server error (code, body), 76 resources loaded, 148 game shutdown.
    const struct {
        const char* what;
        int event;
        int code;
        std::string body;
        // What this step alone makes the callbacks record, not the total so far.
        const char* calls;
    } steps[] = {
        {"a maintenance notice before the resources", 129, 503, binary, ""},
        {"its hand-over, once", 76, 0, "", "maintenance binary"},
        {"resources loaded again: nothing waits", 76, 0, "", ""},
        {"an attack once the resources are loaded", 129, 4100, "", "attack 0"},
        {"a body that no document decodes from", 129, 4110, "AAAA", ""},
        {"an attack without a body", 129, 4100, "", ""},
        {"an attack", 129, 4110, "", ""},
        {"the attack notice only", 76, 0, "", "attack 0"},
        {"an XML document at 4110 and an attack", 129, 4110, xml, ""},
        {"the attack waits behind it", 129, 4100, "", ""},
        {"maintenance first", 76, 0, "", "maintenance xml"},
        {"then the attack", 76, 0, "", "attack 0"},
        {"a newer notice replaces an older one", 129, 503, xml, ""},
        {"the newer", 129, 503, binary, ""},
        {"given once", 76, 0, "", "maintenance binary"},
        {"a notice before the shutdown", 129, 503, binary, ""},
        {"an attack before the shutdown", 129, 4100, "", ""},
        {"the shutdown drops both", 148, 0, "", ""},
        {"nothing is left", 76, 0, "", ""},
        {"text that is no Base64", 129, 503, "not base64!", ""},
        {"other codes", 129, 500, binary, ""},
        {"nothing kept", 76, 0, "", ""},
    };
    test::AssertCapture asserts;
    for (const auto& step : steps) {
        // Event 129 needs a response record built from code and body; the other numbers are sent
        // without data, and their code and body go unused.
        if (step.event == 129)
            serverError(step.code, step.body);
        else
            event::send(uint8_t(step.event), nullptr);
        EXPECT_EQ(calls(), step.calls) << step.what;
    }
    event::send(EVENT_GAME_SERVER_ERROR, nullptr); // no record: nothing
    // The flags are asked directly, because a notice that is still waiting would leave no trace in
    // calls().
    EXPECT_FALSE(sec::_hasMaintenanceInfo());
    EXPECT_FALSE(sec::_isUnderAttack());
    // Malformed bodies may raise asserts, but none of them may be fatal.
    for (const test::RaisedAssert& raised : asserts.raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
}

// The document handed over goes with the hand-over: the script's value then reads as invalid.
TEST_F(ServerErrorChecker, TheScriptsValueOutlivesNoDocument) {
    // With the resources loaded first, the notice is handed over inside the send, before
    // serverError returns.
    event::send(EVENT_RESOURCES_LOADED, nullptr);
    serverError(503, maintenanceBody("now", true));
    EXPECT_EQ(calls(), "maintenance now");
    // The script still holds its value here, so this shows that a kept value reports the loss of
    // its document.
    EXPECT_EQ(eval("held:isValid()"), "false");
    EXPECT_FALSE(sec::_hasMaintenanceInfo());
}

// Bodies of every padding length are read whole.
TEST_F(ServerErrorChecker, BodiesOfEveryPaddingLength) {
    // Base64 turns three bytes into four characters, so the padding follows the document's size
    // modulo 3, which changes with the length of the message.
    for (const char* message : {"a", "ab", "abc", "a longer maintenance text"}) {
        serverError(503, maintenanceBody(message, true));
        // The previous round's delivery used up its resources-loaded event, so each new notice
        // waits here until the next one.
        EXPECT_TRUE(sec::_hasMaintenanceInfo()) << message;
        event::send(EVENT_RESOURCES_LOADED, nullptr);
        EXPECT_EQ(calls(), std::string("maintenance ") + message);
    }
}

// A document cut short in its long text stays cut: nothing is read beyond the decoded bytes.
TEST_F(ServerErrorChecker, ACutDocumentIsNoNotice) {
    // Twice the largest cut, so a good part of the document is left even when 300 bytes are gone.
    const std::string message(600, 'm');
    event::send(EVENT_RESOURCES_LOADED, nullptr);
    for (uint32_t cut : {1u, 40u, 300u}) {
        // The bytes are cut before encoding, so the body is still well-formed Base64 and it is the
        // document itself that fails to load.
        serverError(503, maintenanceBody(message.c_str(), true, cut));
        // Both checks are needed: the resources are loaded, so an accepted notice would be handed
        // over at once, leave nothing stored and show up in calls() alone.
        EXPECT_FALSE(sec::_hasMaintenanceInfo()) << cut;
        EXPECT_EQ(calls(), "") << cut;
    }
}

// With no script state there is no callback to record anything, so the test asks whether the
// notice is still stored: the hand-over must clear it all the same.
TEST_F(ServerErrorChecker, WithoutScriptsTheNoticeStillGoes) {
    luaKiv::destroy();
    serverError(503, maintenanceBody("x", true));
    event::send(EVENT_RESOURCES_LOADED, nullptr);
    EXPECT_FALSE(sec::_hasMaintenanceInfo());
    // A state exists again before teardown, as it does after the other tests.
    createState();
}

using gameAPI::Building;
namespace pd = game_logic::profile_data;

// A global, because the platform hook is a plain function pointer with no context; SetUp and each
// case set it back to 0.
int gPushRegistrations = 0;
// Counts the request and reports success without calling the callback it was given.
bool recordPushRegistration(platform::PushRegistrationCallback) {
    ++gPushRegistrations;
    return true;
}

class PushRegistration : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        event::init();
        gPushRegistrations = 0;
        platform::setRegisterForPushNotificationsCallback(&recordPushRegistration);
    }
    void TearDown() override {
        // The hook and the profile's star base are global, so both are cleared before the base
        // fixture goes and do not reach the next test.
        platform::setRegisterForPushNotificationsCallback(nullptr);
        gameAPI::profile::setStarBase(nullptr);
        StarBaseFixture::TearDown();
    }
};

// The registrator looks once, at the first input of the own base, for a building above level 1.
TEST_F(PushRegistration, AskedOnceForAGrownOwnBase) {
    const struct {
        const char* what;
        int mode; // -1: no star base
        uint32_t headquarters, mine;
        // One request when the own base has either building above level 1: levels 1 and 2 give 1,
        // levels 1 and 1 give 0.
        int registrations;
        // The state after two inputs. Without a base, or on a visit, the registrator keeps
        // listening; once it has seen the own base it stops, even if it asked for nothing.
        bool subscribed;
    } cases[] = {
        {"no star base", -1, 0, 0, 0, true},
        {"a guest visit", pd::MODE_GUEST, 3, 3, 0, true},
        {"all at level 1", pd::MODE_OWN, 1, 1, 0, false},
        {"a grown mine", pd::MODE_OWN, 1, 2, 1, false},
        {"a grown headquarters", pd::MODE_OWN, 4, 1, 1, false},
    };
    for (const auto& c : cases) {
        gPushRegistrations = 0;
        if (c.mode < 0) {
            gameAPI::profile::setStarBase(nullptr);
        } else {
            gameAPI::profile::setStarBase(make(test::ProfileBuilder(pd::ModeType(c.mode))
                                                   .building(1, Building::btHeadquarters, c.headquarters)
                                                   .building(2, Building::btTitanMine, c.mine)
                                                   .build()));
        }
        RegistratorForPushNotifications registrator;
        registrator.subscribe();
        // A second subscription must not double the request: the grown cases still expect exactly
        // 1.
        registrator.subscribe();
        event::send(EVENT_STAR_BASE_READY, nullptr); // other events do not count
        EXPECT_EQ(gPushRegistrations, 0) << c.what;
        event::send(EVENT_GAME_START_LISTEN_INPUT, nullptr);
        // The second input shows that the request is not repeated.
        event::send(EVENT_GAME_START_LISTEN_INPUT, nullptr);
        EXPECT_EQ(gPushRegistrations, c.registrations) << c.what;
        EXPECT_EQ(registrator.isSubscribed(), c.subscribed) << c.what;
        gameAPI::profile::setStarBase(nullptr);
    }
    // The destructor stops listening: no event reaches a destroyed registrator.
    event::send(EVENT_GAME_START_LISTEN_INPUT, nullptr);
}

} // namespace server_error_checker_test
