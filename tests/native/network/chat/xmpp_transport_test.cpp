#include "native/network/chat/impl/xmpp_native.h"

#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/task.h"
#include "native/core/vary.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/prosody_server.h"

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace xmpp_transport_test {

namespace {

using chat::Xmpp;

constexpr const char* kRoom = "lobby@conference.localhost";

test::ProsodyServer* gServer = nullptr;

chat::Credentials credentials(const std::string& user, const std::string& userId, int port) {
    chat::Credentials c;
    c.userId = userId.c_str();
    c.displayName = ("Name " + user).c_str();
    c.jid = (user + "@localhost").c_str();
    c.password = ("pw-" + user).c_str();
    c.systemJID = "system@localhost";
    c.customPort = port;
    return c;
}

std::string bodyOf(const chat::AbstractMessageResponse& m) {
    return std::string(m.messageBody.c_str(), m.messageBody.length());
}

class XmppTransportTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        gServer = new test::ProsodyServer();
        for (const char* user : {"alice", "bob"})
            ASSERT_TRUE(gServer->addUser(user, std::string("pw-") + user));
        ASSERT_TRUE(gServer->start()) << gServer->logText();
    }
    static void TearDownTestSuite() {
        delete gServer;
        gServer = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(gServer && gServer->running());
        prerequisites::init(); // the log lock: chat threads log too
        event::init();
        vary::init();
        vary::QueueInfo info = {24, 0.0f, 0.05f, "ENGINE_VARY_APP_QUEUE"};
        ASSERT_TRUE(vary::createQueue(0, info));
        task::init();
        ASSERT_TRUE(GSProtocol::initServerTime()); // received messages read the server's clock
        chat::setXmppCaFile(gServer->caFile().c_str());
        chat::setXmppServerHost(test::ProsodyServer::kHost);
        mLiveBefore = chat::XMPPImpl_native::getNumLiveInstances();
    }
    void TearDown() override {
        for (Xmpp* x : mTransports)
            x->destroy();
        EXPECT_TRUE(waitFor([&] { return chat::XMPPImpl_native::getNumLiveInstances() == mLiveBefore; }))
            << "every chat thread ends after destroy";
        task::shutdown();
        GSProtocol::shutdownServerTime();
        vary::shutdown();
        event::_reset();
        chat::setXmppCaFile(nullptr);
        chat::setXmppServerHost(nullptr);
        prerequisites::shutdown();
    }

    // Frames (task reports) until pred holds or 15 s pass.
    static bool waitFor(const std::function<bool()>& pred, int seconds = 15) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            task::update(0.0f);
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    Xmpp* make() {
        Xmpp* x = Xmpp::create();
        EXPECT_NE(x, nullptr);
        mTransports.push_back(x);
        return x;
    }
    // Destroys a transport made by make() before the test ends.
    void destroy(Xmpp* x) {
        std::erase(mTransports, x);
        x->destroy();
    }
    Xmpp* connected(const std::string& user, const std::string& userId) {
        Xmpp* x = make();
        EXPECT_TRUE(x->connect(credentials(user, userId, gServer->port())));
        EXPECT_TRUE(waitFor([x] { return x->getState() == Xmpp::xsConnected; })) << gServer->logText();
        return x;
    }
    // Joins the room and waits until the transport receives its own room message back.
    void join(Xmpp* x, const std::string& userId) {
        ASSERT_TRUE(x->sendPresence(nullptr, 0));
        ASSERT_TRUE(x->sendPresence(kRoom, 0));
        const std::string ping = "joined " + userId;
        ASSERT_TRUE(x->sendMessage(kRoom, "text", ping.data(), static_cast<int32_t>(ping.size()), false));
        chat::AbstractMessageResponse m;
        ASSERT_TRUE(waitFor([&] { return x->popMessage(m) && bodyOf(m) == ping; }));
    }
    static bool receive(Xmpp* x, chat::AbstractMessageResponse& out, int seconds = 30) {
        return waitFor([&] { return x->popMessage(out); }, seconds);
    }
    // Announces presence and waits until a message to itself comes back: from then on the server
    // delivers private messages to jid.
    static void announce(Xmpp* x, const char* jid) {
        ASSERT_TRUE(x->sendPresence(nullptr, 0));
        ASSERT_TRUE(x->sendMessage(jid, "text", "sync", 4, true));
        chat::AbstractMessageResponse sync;
        ASSERT_TRUE(receive(x, sync));
    }

    std::vector<Xmpp*> mTransports;
    int mLiveBefore = 0;
};

TEST_F(XmppTransportTest, ExchangesRoomAndPrivateMessagesOverTls) {
    Xmpp* alice = connected("alice", "1001");
    Xmpp* bob = connected("bob", "2002");
    join(alice, "1001");
    join(bob, "2002");

    const std::string data("room\0bytes", 10);
    ASSERT_TRUE(alice->sendMessage(kRoom, "text", data.data(), static_cast<int32_t>(data.size()), false));
    chat::AbstractMessageResponse m;
    ASSERT_TRUE(receive(bob, m));
    EXPECT_EQ(bodyOf(m), data);
    EXPECT_EQ(m.userId, "1001");
    EXPECT_EQ(m.userJID, "alice@localhost");
    EXPECT_EQ(m.displayName, "Name alice");
    EXPECT_EQ(m.targetJID, kRoom);
    EXPECT_EQ(std::string(m.fromJID.c_str()), std::string(kRoom) + "/1001");
    EXPECT_FALSE(m.isHistoryMessage);

    bob->setDisplayName("Robert");
    bob->setCustomInfo("level=9,");
    ASSERT_TRUE(bob->sendMessage("alice@localhost", "whisper", "psst", 4, true));
    chat::AbstractMessageResponse p;
    ASSERT_TRUE(waitFor([&] { return alice->popMessage(p) && p.messageType == "whisper"; }));
    EXPECT_EQ(bodyOf(p), "psst");
    EXPECT_EQ(p.userJID, "bob@localhost");
    EXPECT_EQ(p.displayName, "Robert");
    EXPECT_EQ(p.customInfo, "level=9,");
    EXPECT_EQ(std::string(p.fromJID.c_str()).substr(0, 14), "bob@localhost/");
}

TEST_F(XmppTransportTest, ForgedSendersAreDropped) {
    Xmpp* alice = connected("alice", "1001");
    Xmpp* bob = connected("bob", "2002");
    join(alice, "1001");
    join(bob, "2002");

    // connect copies the settings in every state: alice's bodies now claim to come from bob.
    test::LogCapture log;
    EXPECT_FALSE(alice->connect(credentials("bob", "2002", gServer->port())));
    ASSERT_TRUE(alice->sendMessage(kRoom, "text", "forged room", 11, false));
    ASSERT_TRUE(alice->sendMessage("bob@localhost", "text", "forged private", 14, true));
    ASSERT_TRUE(waitFor([&] {
        return log.countOf("claims the sender '2002' ('bob@localhost'); dropped") >= 3;
    })) << log.text(); // bob drops both, alice drops her own room echo
    EXPECT_TRUE(log.contains("Message from 'lobby@conference.localhost/1001' claims"));
    EXPECT_TRUE(log.contains("Message from 'alice@localhost/"));

    chat::AbstractMessageResponse m;
    EXPECT_FALSE(bob->popMessage(m));
}

TEST_F(XmppTransportTest, RefusesServersWithoutTlsOrWithAnUntrustedCertificate) {
    test::ProsodyServer plain(test::ProsodyServer::Tls::none);
    ASSERT_TRUE(plain.addUser("alice", "pw-alice"));
    ASSERT_TRUE(plain.start()) << plain.logText();
    struct Case {
        const char* name;
        int port;
        const char* caFile;
    };
    const Case cases[] = {
        {"server offers no TLS", plain.port(), gServer->caFile().c_str()},
        {"certificate not trusted", gServer->port(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chat::setXmppCaFile(c.caFile);
        Xmpp* x = make();
        ASSERT_TRUE(x->connect(credentials("alice", "1001", c.port)));
        bool everConnected = false;
        EXPECT_TRUE(waitFor([&] {
            everConnected = everConnected || x->getState() == Xmpp::xsConnected;
            return x->getState() == Xmpp::xsError || x->getState() == Xmpp::xsDisconnected;
        }));
        EXPECT_FALSE(everConnected);
        EXPECT_FALSE(x->sendMessage(kRoom, "text", "x", 1, false));
    }
    EXPECT_EQ(plain.logText().find("Authenticated as alice"), std::string::npos);
}

TEST_F(XmppTransportTest, RefusesSendsWhileNotConnected) {
    Xmpp* x = make();
    test::LogCapture log;
    EXPECT_FALSE(x->sendMessage(kRoom, "text", "x", 1, false));
    EXPECT_FALSE(x->sendPresence(kRoom, 0));
    EXPECT_TRUE(log.contains("trying to send a message when chat is not yet ready (state = 0)!"));
    EXPECT_TRUE(log.contains("trying to send a presense when chat is not yet ready (state = 0)!"));
    chat::AbstractMessageResponse m;
    EXPECT_FALSE(x->popMessage(m));
}

TEST_F(XmppTransportTest, ConnectAnswersByState) {
    Xmpp* x = make();
    ASSERT_TRUE(x->connect(credentials("alice", "1001", gServer->port())));
    {
        test::LogCapture log;
        // The chat thread has not acted yet, or is still initialising or connecting.
        const int32_t state = x->getState();
        if (state != Xmpp::xsConnected) {
            EXPECT_FALSE(x->connect(credentials("alice", "1001", gServer->port())));
            EXPECT_TRUE(log.contains("Fail to connect xmpp, because it in invalid state")) << log.text();
        }
    }
    ASSERT_TRUE(waitFor([x] { return x->getState() == Xmpp::xsConnected; }));
    test::LogCapture log;
    EXPECT_FALSE(x->connect(credentials("alice", "1001", gServer->port())));
    EXPECT_TRUE(log.contains("Fail to connect xmpp, because it's already connected!"));

    EXPECT_TRUE(x->disconnect());
    ASSERT_TRUE(waitFor([x] { return x->getState() == Xmpp::xsDisconnected; }));
    EXPECT_TRUE(x->disconnect()) << "nothing to do when disconnected";
    EXPECT_TRUE(x->connect(credentials("alice", "1001", gServer->port())));
    ASSERT_TRUE(waitFor([x] { return x->getState() == Xmpp::xsConnected; })) << "a new connection";
}

TEST_F(XmppTransportTest, MessagesReceivedBeforeADisconnectAreKept) {
    Xmpp* alice = connected("alice", "1001");
    Xmpp* bob = connected("bob", "2002");
    ASSERT_NO_FATAL_FAILURE(announce(bob, "bob@localhost"));
    ASSERT_TRUE(alice->sendMessage("bob@localhost", "text", "keep me", 7, true));
    // Wait until the chat thread has queued it, without taking it.
    ASSERT_TRUE(waitFor([&] {
        chat::AbstractMessageResponse m;
        if (!bob->popMessage(m)) return false;
        EXPECT_EQ(bodyOf(m), "keep me");
        return true;
    }));
    ASSERT_TRUE(alice->sendMessage("bob@localhost", "text", "and me", 6, true));
    auto* bobImpl = dynamic_cast<chat::XMPPImpl_native*>(bob);
    ASSERT_NE(bobImpl, nullptr);
    ASSERT_TRUE(waitFor([bobImpl] { return bobImpl->_countIncomingMessages() == 1; }));
    ASSERT_TRUE(bob->disconnect());
    ASSERT_TRUE(waitFor([bob] { return bob->getState() == Xmpp::xsDisconnected; }));
    chat::AbstractMessageResponse m;
    ASSERT_TRUE(bob->popMessage(m));
    EXPECT_EQ(bodyOf(m), "and me");
}

// Nobody takes messages while the app is minimised: the queue keeps the newest ones.
TEST_F(XmppTransportTest, FullIncomingQueueDropsTheOldestMessages) {
    Xmpp* alice = connected("alice", "1001");
    Xmpp* bob = connected("bob", "2002");
    ASSERT_NO_FATAL_FAILURE(announce(alice, "alice@localhost"));

    constexpr int kCap = int(chat::XMPPImpl_native::kMaxIncomingMessages);
    constexpr int kExtra = 5;
    test::LogCapture log;
    for (int i = 0; i < kCap + kExtra; ++i) {
        const std::string text = "m" + std::to_string(i);
        ASSERT_TRUE(bob->sendMessage("alice@localhost", "text", text.data(), int32_t(text.size()), true));
    }
    // The last drop happens when the last message arrives.
    ASSERT_TRUE(waitFor([&] { return log.countOf("the oldest message dropped") >= size_t(kExtra); }, 30))
        << log.text().substr(0, 2000);
    EXPECT_EQ(log.countOf("Chat incoming queue is full (256 messages), the oldest message dropped"),
              size_t(kExtra));
    std::vector<std::string> kept;
    chat::AbstractMessageResponse m;
    while (alice->popMessage(m))
        kept.push_back(bodyOf(m));
    ASSERT_EQ(kept.size(), size_t(kCap));
    EXPECT_EQ(kept.front(), "m" + std::to_string(kExtra));
    EXPECT_EQ(kept.back(), "m" + std::to_string(kCap + kExtra - 1));
}

TEST_F(XmppTransportTest, WrongPasswordIsAnError) {
    Xmpp* x = make();
    chat::Credentials c = credentials("alice", "1001", gServer->port());
    c.password = "wrong";
    ASSERT_TRUE(x->connect(c));
    EXPECT_TRUE(waitFor([x] { return x->getState() == Xmpp::xsError; }));
    test::LogCapture log;
    EXPECT_FALSE(x->connect(c));
    EXPECT_TRUE(log.contains("Fail to connect xmpp, some error occured!"));
}

// A listening socket that never answers: a connection to it stays in the connecting state.
class SilentListener {
public:
    SilentListener() {
        mFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        if (bind(mFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && listen(mFd, 4) == 0 &&
            getsockname(mFd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            mPort = ntohs(addr.sin_port);
    }
    ~SilentListener() { close(mFd); }
    int port() const { return mPort; }

private:
    int mFd = -1;
    int mPort = 0;
};

TEST_F(XmppTransportTest, DestroyEndsTheThreadInEveryState) {
    SilentListener silent;
    ASSERT_GT(silent.port(), 0);
    struct Case {
        const char* name;
        std::function<void(Xmpp*)> reach; // brings a fresh transport into the state
    };
    const int port = gServer->port();
    const Case cases[] = {
        {"never connected", [](Xmpp*) {}},
        {"right after connect", [port](Xmpp* x) { x->connect(credentials("alice", "1001", port)); }},
        {"connecting",
         [&silent](Xmpp* x) {
             x->connect(credentials("alice", "1001", silent.port()));
             waitFor([x] { return x->getState() == Xmpp::xsConnecting; });
         }},
        {"connected",
         [port](Xmpp* x) {
             x->connect(credentials("alice", "1001", port));
             waitFor([x] { return x->getState() == Xmpp::xsConnected; });
         }},
        {"disconnecting",
         [port](Xmpp* x) {
             x->connect(credentials("alice", "1001", port));
             waitFor([x] { return x->getState() == Xmpp::xsConnected; });
             x->disconnect();
         }},
        {"disconnected",
         [port](Xmpp* x) {
             x->connect(credentials("alice", "1001", port));
             waitFor([x] { return x->getState() == Xmpp::xsConnected; });
             x->disconnect();
             waitFor([x] { return x->getState() == Xmpp::xsDisconnected; });
         }},
        {"error",
         [port](Xmpp* x) {
             chat::Credentials c = credentials("alice", "1001", port);
             c.password = "wrong";
             x->connect(c);
             waitFor([x] { return x->getState() == Xmpp::xsError; });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AssertCapture asserts;
        Xmpp* x = make();
        c.reach(x);
        destroy(x);
        EXPECT_TRUE(waitFor([&] { return chat::XMPPImpl_native::getNumLiveInstances() == mLiveBefore; }));
        EXPECT_EQ(asserts.count(), 0u);
    }
}

} // namespace

} // namespace xmpp_transport_test
