#include "native/network/chat/chat.h"

#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/network/chat/chat_filter.h"
#include "native/network/chat/impl/xmpp_native.h"
#include "tests/native/network/chat/chat_test_util.h"
#include "tests/native/network/gsprotocol/gsprotocol_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/game_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/prosody_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace chat_service_test {

namespace {

using chat::Xmpp;
using chat_test::base64;

constexpr const char* kRoom = "lobby@conference.localhost";

test::ProsodyServer* gProsody = nullptr;

test::GameServer& gameServer() {
    static test::GameServer instance;
    return instance;
}

// One chat event as a listener saw it.
struct Seen {
    uint8_t id = 0;
    intptr_t data = 0;
    bool connected = false;
    bool connectionError = false;
    std::string body, userId, userJID, displayName, fromJID, type;
    int chatroomId = -2;
    int32_t time = 0;
    bool history = false;
};
std::vector<Seen> gSeen;

void record(uint8_t id, void* data) {
    Seen s;
    s.id = id;
    s.connected = chat::isConnected();
    s.connectionError = chat::hasConnectionError();
    if (id == EVENT_CHAT_MESSAGE_RECEIVED) {
        const auto& m = *static_cast<chat::AbstractMessageResponse*>(data);
        s.body.assign(m.messageBody.c_str(), m.messageBody.length());
        s.userId = m.userId.c_str();
        s.userJID = m.userJID.c_str();
        s.displayName = m.displayName.c_str();
        s.fromJID = m.fromJID.c_str();
        s.type = m.messageType.c_str();
        s.chatroomId = m.chatroomId;
        s.time = m.messageTime;
        s.history = m.isHistoryMessage;
    } else {
        s.data = reinterpret_cast<intptr_t>(data);
    }
    gSeen.push_back(s);
}

const uint8_t kChatEvents[] = {EVENT_CHAT_MESSAGE_RECEIVED, EVENT_CHAT_CONNECTION_RESULT,
                               EVENT_CHAT_DISCONNECTED, EVENT_CHAT_ROOM_CONNECTED};

std::vector<Seen> seenOf(uint8_t id) {
    std::vector<Seen> out;
    for (const Seen& s : gSeen)
        if (s.id == id) out.push_back(s);
    return out;
}

const Seen* messageWithBody(const std::string& body) {
    for (const Seen& s : gSeen)
        if (s.id == EVENT_CHAT_MESSAGE_RECEIVED && s.body == body) return &s;
    return nullptr;
}

std::string credentialsPlist(int port, const std::string& portText = "", const std::string& timeout = "2") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>jid</key><string>alice@localhost</string>"
           "<key>password</key><string>pw-alice</string>"
           "<key>group_chat_domain</key><string>conference.localhost</string>"
           "<key>client_domain</key><string>localhost</string>"
           "<key>system_chat</key><string>system@localhost</string>"
           "<key>global_chat</key><string>global@conference.localhost</string>"
           "<key>web_socket_connection_url</key><string>wss://unused</string>"
           "<key>custom_port</key><integer>" +
           (portText.empty() ? std::to_string(port) : portText) +
           "</integer><key>chat_runtime_timeout</key><integer>" + timeout + "</integer></dict></plist>\n";
}

struct Sender {
    std::string userId, jid, name;
};
const Sender kBob{"2002", "bob@localhost", "Bob"};

std::string sealed(const std::string& text, const Sender& s) {
    int size = 0;
    char* body = chat::sealMessage(text.c_str(), s.userId.c_str(), s.jid.c_str(), s.name.c_str(), &size,
                                   chat::getMessageKey());
    std::string out(body, size);
    kiv_free(body);
    return out;
}

// One history entry whose body names sender (and is sealed by signer).
std::string historyEntry(const std::string& text, const Sender& sender, const Sender& signer,
                         const std::string& type = "text", const std::string& stamp = "1565000000") {
    const std::string data = type == "system" ? text : sealed(text, signer);
    return "<dict><key>body</key><dict><key>#text</key><string>" + base64(data) +
           "</string><key>@type</key><string>" + type +
           "</string><key>@version</key><string>1</string><key>@encode</key><string>base64</string>"
           "<key>@userId</key><string>" +
           sender.userId + "</string><key>@_userJID</key><string>" + sender.jid +
           "</string><key>@displayName</key><string>" + sender.name +
           "</string><key>@targetJID</key><string>lobby@conference.localhost</string>"
           "<key>@utc_timestamp</key><string>" +
           stamp + "</string></dict></dict>";
}

std::string historyPlist(const std::vector<std::string>& entries) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>";
    for (const std::string& e : entries)
        out += e;
    return out + "</array></plist>\n";
}

bool gActive = true;
bool gBackground = false;

class ChatServiceTest : public gs_test::GSProtocolFixture {
protected:
    static void SetUpTestSuite() {
        gProsody = new test::ProsodyServer();
        ASSERT_TRUE(gProsody->addUser("alice", "pw-alice"));
        ASSERT_TRUE(gProsody->addUser("bob", "pw-bob"));
        ASSERT_TRUE(gProsody->start()) << gProsody->logText();
    }
    static void TearDownTestSuite() {
        delete gProsody;
        gProsody = nullptr;
    }

    void SetUp() override {
        prerequisites::init(); // the log lock: chat threads log too
        ASSERT_TRUE(gameServer().running());
        ASSERT_TRUE(gProsody && gProsody->running());
        gameServer().reset();
        gameServer().setHandler("/proto_gs_api/chat/get_credentials", [](const test::GameRequest&) {
            return test::GameAnswer::served(credentialsPlist(gProsody->port()));
        });
        gameServer().setHandler("/proto_gs_api/chat/get_chat_history", [this](const test::GameRequest&) {
            std::lock_guard<std::mutex> lock(historyMutex);
            return test::GameAnswer::served(historyPlist(history));
        });
        startClient(gameServer().baseURL(), gameServer().caFile());
        chat::setXmppCaFile(gProsody->caFile().c_str());
        chat::setXmppServerHost(test::ProsodyServer::kHost);
        gSeen.clear();
        gActive = true;
        gBackground = false;
        chat::AppHooks hooks;
        hooks.isActive = [] { return gActive; };
        hooks.isInBackground = [] { return gBackground; };
        chat::setAppHooks(hooks);
        for (uint8_t id : kChatEvents)
            event::registerCallback(id, &record);
        liveBefore = chat::XMPPImpl_native::getNumLiveInstances();
    }
    void TearDown() override {
        if (bob) bob->destroy();
        chat::_reset();
        EXPECT_TRUE(pumpUntil([&] { return chat::XMPPImpl_native::getNumLiveInstances() == liveBefore; }))
            << "every chat thread ends";
        for (uint8_t id : kChatEvents)
            event::unregisterCallback(id, &record);
        chat::setXmppCaFile(nullptr);
        chat::setXmppServerHost(nullptr);
        gs_test::GSProtocolFixture::TearDown();
        prerequisites::shutdown();
        gameServer().reset(); // its handlers capture this fixture
    }

    // alice through the chat service, connected with room 0 ready.
    void connectAlice() {
        chat::init("1001", "Alice", true);
        ASSERT_TRUE(chat::setChatRoom(kRoom, 0, true));
        ASSERT_TRUE(chat::connect("US"));
        EXPECT_TRUE(chat::isConnecting());
        ASSERT_TRUE(pumpUntil([] { return chat::isRoomReady(0); })) << gProsody->logText();
    }
    // bob through a bare transport, joined to the room.
    void connectBob() {
        bob = Xmpp::create();
        chat::Credentials c;
        c.userId = kBob.userId.c_str();
        c.jid = kBob.jid.c_str();
        c.displayName = kBob.name.c_str();
        c.password = "pw-bob";
        c.customPort = gProsody->port();
        ASSERT_TRUE(bob->connect(c));
        ASSERT_TRUE(pumpUntil([&] { return bob->getState() == Xmpp::xsConnected; }));
        ASSERT_TRUE(bob->sendPresence(nullptr, 0));
        ASSERT_TRUE(bob->sendPresence(kRoom, 0));
        bobSays("bob joined", false);
        ASSERT_TRUE(pumpUntil([] { return messageWithBody("bob joined") != nullptr; }));
    }
    void bobSays(const std::string& text, bool privately, const Sender& signer = kBob,
                 const char* type = "text") {
        const std::string body = std::string(type) == "system" ? text : sealed(text, signer);
        ASSERT_TRUE(bob->sendMessage(privately ? "alice@localhost" : kRoom, type, body.data(),
                                     static_cast<int32_t>(body.size()), privately));
    }
    // bob's next message opened with the sender's own fields.
    bool bobHears(std::string& text) {
        chat::AbstractMessageResponse m;
        if (!pumpUntil([&] { return bob->popMessage(m); })) return false;
        if (!chat::decryptMessage(&m, chat::getMessageKey())) return false;
        text.assign(m.messageBody.c_str(), m.messageBody.length());
        return true;
    }

    // Read by the server's threads: the answer reaches the client through a socket, which orders
    // nothing for the thread sanitizer.
    std::mutex historyMutex;
    std::vector<std::string> history;
    Xmpp* bob = nullptr;
    int liveBefore = 0;
};

TEST_F(ChatServiceTest, ConnectsLoadsHistoryAndExchangesMessages) {
    {
        std::lock_guard<std::mutex> historyLock(historyMutex);
        history = {historyEntry("old news", kBob, kBob),
                   historyEntry("forged", {"2002", "bob@localhost", "Bob"}, {"3003", "eve@localhost", "Eve"}),
                   historyEntry("fake system", kBob, kBob, "system")};
    }
    test::LogCapture log;
    connectAlice();
    const auto requests = gameServer().requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/proto_gs_api/chat/get_credentials");
    EXPECT_EQ(requests[0].param("country"), "US");
    EXPECT_EQ(requests[1].path, "/proto_gs_api/chat/get_chat_history");
    EXPECT_EQ(requests[1].param("chat_jid"), kRoom);

    ASSERT_EQ(seenOf(EVENT_CHAT_CONNECTION_RESULT).size(), 1u);
    EXPECT_TRUE(seenOf(EVENT_CHAT_CONNECTION_RESULT)[0].connected);
    ASSERT_EQ(seenOf(EVENT_CHAT_ROOM_CONNECTED).size(), 1u);
    EXPECT_EQ(seenOf(EVENT_CHAT_ROOM_CONNECTED)[0].data, 0);
    EXPECT_STREQ(chat::getUserJID(), "alice@localhost");
    EXPECT_STREQ(chat::getSystemJID(), "system@localhost");
    EXPECT_STREQ(chat::getGlobalChatJID(), "global@conference.localhost");
    EXPECT_STREQ(chat::getGroupChatDomain(), "conference.localhost");
    EXPECT_STREQ(chat::getPrivateChatDomain(), "localhost");
    EXPECT_EQ(chat::getCredentials().runtimeTimeout, 2);
    EXPECT_TRUE(chat::isChatRoomAvailable(0));

    // History: the genuine entry only; the forged one fails its signature, the unverifiable
    // "system" entry has no sender.
    const Seen* old = messageWithBody("old news");
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(old->history);
    EXPECT_EQ(old->chatroomId, 0);
    EXPECT_EQ(old->time, 1565000000);
    EXPECT_EQ(old->userJID, "bob@localhost");
    EXPECT_EQ(messageWithBody("forged"), nullptr);
    EXPECT_EQ(messageWithBody("fake system"), nullptr);
    EXPECT_TRUE(log.contains("Failed to decrypt incoming message! Signature is invalid!"));
    EXPECT_TRUE(log.contains("got system message from non-system jid! sender jid is: ''"));

    connectBob();
    // Room messages both ways; alice's text goes through the filter.
    chat_test::PlistDoc swearing("<dict><key>words</key><array><string>darn</string></array>"
                                 "<key>replaceWith</key><string>*</string></dict>");
    chat::setSwearingFilter(swearing.root());
    ASSERT_TRUE(chat::sendRoomMessage(0, "text", "")) << "nothing left to send";
    ASSERT_TRUE(chat::sendRoomMessage(0, "text", "hello darn alice"));
    std::string heard;
    do {
        ASSERT_TRUE(bobHears(heard)); // after bob's own echo of joining
    } while (heard == "bob joined");
    EXPECT_EQ(heard, "hello **** alice") << "room messages are filtered";
    chat::resetSwearingFilter();
    ASSERT_TRUE(pumpUntil([] { return messageWithBody("hello **** alice") != nullptr; })) << "the room echo";
    EXPECT_EQ(messageWithBody("hello **** alice")->chatroomId, 0);
    EXPECT_EQ(messageWithBody("hello **** alice")->fromJID, std::string(kRoom) + "/1001");

    bobSays("hi room", false);
    ASSERT_TRUE(pumpUntil([] { return messageWithBody("hi room") != nullptr; }));
    EXPECT_EQ(messageWithBody("hi room")->userId, "2002");
    EXPECT_EQ(messageWithBody("hi room")->chatroomId, 0);

    // Private messages both ways; alice sees her own as a local copy.
    ASSERT_TRUE(chat::sendPrivateMessage("bob@localhost", "pm", "psst bob"));
    const Seen* copy = messageWithBody("psst bob");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->chatroomId, -1);
    EXPECT_EQ(copy->fromJID, "");
    EXPECT_EQ(copy->type, "pm");
    do {
        ASSERT_TRUE(bobHears(heard));
    } while (heard != "psst bob");

    bobSays("psst alice", true);
    ASSERT_TRUE(pumpUntil([] { return messageWithBody("psst alice") != nullptr; }));
    EXPECT_EQ(messageWithBody("psst alice")->chatroomId, -1);
    EXPECT_EQ(messageWithBody("psst alice")->userJID, "bob@localhost");
}

TEST_F(ChatServiceTest, ForgedSendersAndSystemMessagesFromPlayersAreDropped) {
    connectAlice();
    connectBob();
    test::LogCapture log;
    bobSays("claims eve", false, {"3003", "eve@localhost", "Eve"}); // signed as eve, from bob's nickname
    bobSays("system from bob", true, kBob, "system");
    bobSays("last", true);
    ASSERT_TRUE(pumpUntil([] { return messageWithBody("last") != nullptr; }));
    EXPECT_EQ(messageWithBody("claims eve"), nullptr);
    EXPECT_EQ(messageWithBody("system from bob"), nullptr);
    EXPECT_TRUE(log.contains("got system message from non-system jid! sender jid is: 'bob@localhost/"));
}

TEST_F(ChatServiceTest, DroppedConnectionIsRecovered) {
    connectAlice();
    gProsody->stop();
    ASSERT_TRUE(pumpUntil([] { return !chat::isConnected(); }, 0.05f));
    ASSERT_TRUE(gProsody->start());
    ASSERT_TRUE(pumpUntil([] { return chat::isConnected(); }, 0.05f)) << "reconnects by itself";
    EXPECT_FALSE(chat::hasConnectionError());
    // The new session works: a private message to herself comes back.
    gSeen.clear();
    ASSERT_TRUE(pumpUntil([] { return chat::isRoomReady(0); }, 0.05f));
    ASSERT_TRUE(chat::sendPrivateMessage("alice@localhost", "pm", "still here"));
    ASSERT_TRUE(pumpUntil([] {
        int n = 0;
        for (const Seen& s : gSeen)
            n += s.id == EVENT_CHAT_MESSAGE_RECEIVED && s.body == "still here";
        return n == 2; // the local copy and the delivered message
    }));
}

TEST_F(ChatServiceTest, FailedCredentialsAreAConnectionErrorRetriedWhileActive) {
    gameServer().setHandler("/proto_gs_api/chat/get_credentials", [](const test::GameRequest&) {
        return test::GameAnswer::refused(5, "NO", "no chat");
    });
    chat::init("1001", "Alice", true);
    ASSERT_TRUE(chat::connect(nullptr));
    ASSERT_TRUE(pumpUntil([] { return !seenOf(EVENT_CHAT_CONNECTION_RESULT).empty(); }));
    const Seen result = seenOf(EVENT_CHAT_CONNECTION_RESULT)[0];
    EXPECT_FALSE(result.connected);
    EXPECT_TRUE(result.connectionError);
    EXPECT_FALSE(chat::isConnecting());

    gActive = false; // the reconnect timer waits while the app is not active
    pumpFor(300);
    frame(5.0f);
    EXPECT_EQ(gameServer().requestCount(), 1u);
    gActive = true;
    gameServer().setHandler("/proto_gs_api/chat/get_credentials", [](const test::GameRequest&) {
        return test::GameAnswer::served(credentialsPlist(gProsody->port()));
    });
    frame(3.1f);
    EXPECT_FALSE(chat::hasConnectionError());
    ASSERT_TRUE(pumpUntil([] { return chat::isConnected(); }));
    EXPECT_EQ(gameServer().requestCount(), 2u);
}

// Values of the credentials answer that the transport cannot use: a port beyond 16 bits makes
// the answer unusable; a loop wait the chat thread could sleep in for days is not taken.
TEST_F(ChatServiceTest, OutOfRangeCredentialValuesAreRefused) {
    struct Case {
        const char* name;
        std::string port; // empty: the test server's
        std::string timeout;
        bool usable;
        const char* log;
    };
    const Case cases[] = {
        {"wait of 24 days", "", "2147483647", true, "Chat runtime timeout 2147483647 ms refused, kept 1 ms"},
        {"wait of nothing", "", "0", true, "Chat runtime timeout 0 ms refused, kept 1 ms"},
        {"port beyond 16 bits", "70000", "2", false, "custom port 70000 is out of range"},
        {"negative port", "-1", "2", false, "custom port -1 is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gameServer().setHandler("/proto_gs_api/chat/get_credentials", [&c](const test::GameRequest&) {
            return test::GameAnswer::served(credentialsPlist(gProsody->port(), c.port, c.timeout));
        });
        gSeen.clear();
        test::LogCapture log;
        chat::init("1001", "Alice", false);
        ASSERT_TRUE(chat::connect(nullptr));
        if (c.usable) {
            ASSERT_TRUE(pumpUntil([] { return chat::isConnected(); })) << gProsody->logText();
            EXPECT_EQ(chat::getCredentials().runtimeTimeout, 1);
            EXPECT_EQ(chat::getCredentials().customPort, gProsody->port());
        } else {
            ASSERT_TRUE(pumpUntil([] { return !seenOf(EVENT_CHAT_CONNECTION_RESULT).empty(); }));
            EXPECT_TRUE(chat::hasConnectionError());
            EXPECT_FALSE(chat::isConnecting());
            EXPECT_STREQ(chat::getUserJID(), "") << "nothing of a refused answer is kept";
            EXPECT_EQ(chat::getCredentials().customPort, 0);
        }
        EXPECT_TRUE(log.contains(c.log)) << log.text();
        chat::shutdown();
        ASSERT_TRUE(pumpUntil([&] { return chat::XMPPImpl_native::getNumLiveInstances() == liveBefore; }));
    }
}

TEST_F(ChatServiceTest, RequestedDisconnectIsReportedAndNotUndone) {
    connectAlice();
    ASSERT_TRUE(chat::disconnect());
    EXPECT_FALSE(chat::isChatRoomAvailable(0));
    ASSERT_TRUE(pumpUntil([] { return !seenOf(EVENT_CHAT_DISCONNECTED).empty(); }));
    pumpFor(400);
    EXPECT_FALSE(chat::isConnected());
    test::LogCapture log;
    // Stored credentials: a reconnect skips the game server.
    const size_t before = gameServer().requestCount();
    ASSERT_TRUE(chat::connect(nullptr));
    ASSERT_TRUE(pumpUntil([] { return chat::isConnected(); }));
    EXPECT_TRUE(pumpUntil([&] { return gameServer().requestCount() >= before + 1; }));
    pumpFor(200);
    EXPECT_EQ(gameServer().requestCount(), before + 1) << "only the history request";
    EXPECT_EQ(gameServer().lastRequest().path, "/proto_gs_api/chat/get_chat_history");
    log.clear();
    EXPECT_TRUE(chat::connect(nullptr));
    EXPECT_TRUE(log.contains("is already connected (1) or in connecting (0)!"));
}

// The credentials answer hands the transport its connect only in the next frame; a disconnect
// made in between (here by a listener of the same answer, after the chat's own) must hold.
TEST_F(ChatServiceTest, DisconnectRightAfterTheCredentialsAnswerIsNotUndone) {
    static bool disconnected = false;
    disconnected = false;
    const auto disconnectOnCredentials = [](uint8_t, void* data) {
        const auto* response = static_cast<const GSProtocol::Response*>(data);
        if (disconnected || !response || !std::string(response->url).ends_with("chat/get_credentials"))
            return;
        if (*chat::getUserJID() == 0) return; // the chat has not taken the answer yet
        EXPECT_TRUE(chat::isConnecting());
        chat::disconnect();
        disconnected = true;
    };
    // Registered before the chat's callback, so it runs after it.
    event::registerCallback(EVENT_GS_REQUEST_FINISHED, disconnectOnCredentials);
    chat::init("1001", "Alice", true);
    ASSERT_TRUE(chat::connect("US"));
    ASSERT_TRUE(pumpUntil([] { return disconnected; }));
    event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, disconnectOnCredentials);
    EXPECT_FALSE(chat::isConnecting());
    EXPECT_FALSE(pumpUntil([] { return chat::isConnected() || chat::isConnecting(); }, 0.016f, 2))
        << "the chat stays disconnected";
    EXPECT_STREQ(chat::getUserJID(), "alice@localhost") << "the credentials are kept for a later connect";

    ASSERT_TRUE(chat::connect(nullptr));
    EXPECT_TRUE(pumpUntil([] { return chat::isConnected(); })) << "an explicit connect still works";
}

TEST_F(ChatServiceTest, BackgroundTimeDisconnectsAndForegroundReconnects) {
    connectAlice();
    gBackground = true;
    gActive = false;
    event::send(EVENT_APP_ENTERED_BACKGROUND, nullptr);
    test::LogCapture log;
    frame(0.1f);
    EXPECT_TRUE(chat::isConnected()) << "not yet 5 s in background";
    chat::setAppHooks({[] { return gBackground; }, [] { return gActive; }, nullptr});
    ASSERT_TRUE(pumpUntil([&] { return log.contains("Disconnecting chat in background"); }, 0.1f));
    EXPECT_TRUE(log.contains("Disconnecting chat in background, 5.000000 seconds passed"));
    ASSERT_TRUE(pumpUntil([] { return !seenOf(EVENT_CHAT_DISCONNECTED).empty(); }));
    pumpFor(300);
    EXPECT_FALSE(chat::isConnected()) << "no reconnect while in background";
    EXPECT_EQ(log.countOf("Disconnecting chat in background"), 1u);
    gBackground = false;
    gActive = true;
    ASSERT_TRUE(pumpUntil([] { return chat::isConnected(); }, 0.1f));
}

TEST_F(ChatServiceTest, SettingsComeFromConfigThree) {
    static chat_test::PlistDoc* config = nullptr;
    chat_test::PlistDoc doc("<dict><key>network</key><dict>"
                            "<key>chat_reconnect_on_error_timeout</key><integer>1</integer>"
                            "</dict></dict>");
    config = &doc;
    chat::AppHooks hooks;
    hooks.getConfig = [](int index) { return index == 3 ? config->root() : plist::Elem(); };
    chat::setAppHooks(hooks);
    gameServer().setHandler("/proto_gs_api/chat/get_credentials", [](const test::GameRequest&) {
        return test::GameAnswer::refused(5, "NO", "no chat");
    });
    chat::init("1001", "Alice", true);
    ASSERT_TRUE(chat::connect("DE"));
    ASSERT_TRUE(pumpUntil([] { return chat::hasConnectionError(); }));
    EXPECT_EQ(gameServer().requestCount(), 1u);
    frame(1.05f); // the error delay read from the config, not the default 3 s
    ASSERT_TRUE(pumpUntil([] { return gameServer().requestCount() == 2u; }));
    EXPECT_EQ(gameServer().lastRequest().param("country"), "DE") << "the country is kept";
    chat::shutdown();
    config = nullptr;
}

TEST_F(ChatServiceTest, FailedHistoryIsRetriedAndAwayLeavesTheRooms) {
    std::atomic<int> historyCalls{0};
    gameServer().setHandler("/proto_gs_api/chat/get_chat_history", [&](const test::GameRequest&) {
        return ++historyCalls == 1 ? test::GameAnswer::refused(1, "BUSY", "try later")
                                   : test::GameAnswer::served(historyPlist({}));
    });
    chat::init("1001", "Alice", true);
    ASSERT_TRUE(chat::setChatRoom(kRoom, 0, true));
    ASSERT_TRUE(chat::connect(nullptr));
    // The refused history arms the retry, 3 s of frames later; only its answer readies the room.
    ASSERT_TRUE(pumpUntil([] { return chat::isRoomReady(0); }));
    EXPECT_EQ(historyCalls, 2);
    EXPECT_EQ(seenOf(EVENT_CHAT_ROOM_CONNECTED).size(), 1u);
    EXPECT_TRUE(chat::isChatRoomAvailable(0));
    EXPECT_FALSE(chat::isBusy());

    chat::setAway();
    EXPECT_FALSE(chat::isChatRoomAvailable(0));
    chat::setAvailable(); // asks for the history again and rejoins when it arrives
    EXPECT_TRUE(chat::isChatRoomAvailable(0));
    ASSERT_TRUE(pumpUntil([] { return seenOf(EVENT_CHAT_ROOM_CONNECTED).size() == 2u; }));
    EXPECT_EQ(historyCalls, 3);
}

// A scene's teardown pauses the joined rooms: each is left, the chat stays connected and the own
// presence available, and a room the player never joined is not touched. Without a connection a
// pause does nothing.
TEST_F(ChatServiceTest, PausedRoomsAreLeftWhileTheChatStaysConnected) {
    gameServer().setHandler("/proto_gs_api/chat/get_chat_history", [](const test::GameRequest&) {
        return test::GameAnswer::served(historyPlist({}));
    });
    chat::init("1001", "Alice", true);
    chat::pauseRooms();
    ASSERT_TRUE(chat::setChatRoom(kRoom, 0, true));
    ASSERT_TRUE(chat::connect(nullptr));
    ASSERT_TRUE(pumpUntil([] { return chat::isRoomReady(0); }));
    ASSERT_TRUE(chat::isChatRoomAvailable(0));
    EXPECT_FALSE(chat::isChatRoomAvailable(1));
    chat::pauseRooms();
    EXPECT_FALSE(chat::isChatRoomAvailable(0));
    EXPECT_FALSE(chat::isChatRoomAvailable(1));
    EXPECT_TRUE(chat::isConnected());
    // A room made available again is joined again.
    chat::setRoomAvailable(0, false);
    EXPECT_TRUE(chat::isChatRoomAvailable(0));
    chat::shutdown();
}

TEST_F(ChatServiceTest, ShutdownEndsTheChatThreadInEveryState) {
    struct Case {
        const char* name;
        std::function<void()> reach;
    };
    const Case cases[] = {
        {"initialised", [] { chat::init("1001", "Alice", true); }},
        {"credentials pending",
         [] {
             chat::init("1001", "Alice", true);
             chat::connect("US");
         }},
        {"connected", [this] { connectAlice(); }},
        {"transport connecting",
         [this] {
             chat::init("1001", "Alice", true);
             chat::connect("US");
             pumpUntil([] { return chat::getCredentials().jid.length() > 0; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.reach();
        chat::shutdown();
        EXPECT_TRUE(pumpUntil([&] { return chat::XMPPImpl_native::getNumLiveInstances() == liveBefore; }));
        EXPECT_FALSE(chat::isConnected());
    }
}

TEST_F(ChatServiceTest, RoomSlotsCheckTheirIndex) {
    chat::init("1001", "Alice", true);
    test::AssertCapture asserts;
    for (int index : {-1, 4}) {
        EXPECT_EQ(chat::getChatRoom(index), nullptr);
        EXPECT_FALSE(chat::setChatRoom(kRoom, index, true));
        EXPECT_FALSE(chat::isChatRoomAvailable(index));
        EXPECT_FALSE(chat::isRoomReady(index));
        EXPECT_FALSE(chat::getChatRoomHistory(index));
        EXPECT_FALSE(chat::sendRoomMessage(index, "text", "x"));
        chat::setRoomAvailable(index, true);
    }
    EXPECT_TRUE(asserts.has("index >= 0 && index < gChatRooms.size()"));
    EXPECT_TRUE(asserts.has("roomIndex >= 0 && roomIndex < gChatRooms.size()"));
    EXPECT_TRUE(asserts.has("roomId >= 0 && roomId < gChatRooms.size()"));
    EXPECT_TRUE(asserts.has("roomId >= 0 && roomId < gChatRooms.size() && gXmpp"));
    EXPECT_FALSE(chat::getChatRoomHistory(1)) << "a free slot";
    EXPECT_TRUE(chat::setChatRoom(kRoom, 1, false));
    EXPECT_TRUE(chat::setChatRoom(kRoom, 1, false)) << "same JID: nothing changes";
    EXPECT_STREQ(chat::getChatRoom(1), kRoom);
}

TEST_F(ChatServiceTest, CustomInfoMatchesWholeKeys) {
    chat::init("1001", "Alice", true);
    struct Step {
        const char* key;
        const char* value;
        const char* list;
    };
    const Step steps[] = {
        {"maxlevel", "9", "maxlevel=9,"},
        {"level", "3", "maxlevel=9,level=3,"},
        {"corpId", "77", "maxlevel=9,level=3,corpId=77,"},
        {"level", "4", "maxlevel=9,corpId=77,level=4,"},
        {"corpId", "", "maxlevel=9,level=4,"},
        {"vel", "", "maxlevel=9,level=4,"},
        {"maxlevel", "", "level=4,"},
        {"level", "", ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.key) + "=" + s.value);
        chat::setCustomInfoValue(s.key, s.value);
        EXPECT_STREQ(chat::getCredentials().customInfo.c_str(), s.list);
    }
}

TEST_F(ChatServiceTest, RoomOfASenderIsMatchedByWholeJID) {
    chat::init("1001", "Alice", true);
    ASSERT_TRUE(chat::setChatRoom("room1@conference.localhost", 0, false));
    ASSERT_TRUE(chat::setChatRoom("room10@conference.localhost", 2, false));
    struct Case {
        const char* from;
        int index;
    };
    const Case cases[] = {
        {"room1@conference.localhost/1001", 0},
        {"room10@conference.localhost/7", 2},
        {"room1@conference.localhost", 0},
        {"room100@conference.localhost/7", -1},
        {"room1@conference.localhost.evil", -1},
        {"bob@localhost/res", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        chat::AbstractMessageResponse m;
        m.fromJID = c.from;
        EXPECT_EQ(chat::getChatRoomIndexByJID(m), c.index);
    }
}

} // namespace

} // namespace chat_service_test
