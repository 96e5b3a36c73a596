/*
 * Exercises the account module through its public calls and the account file on disk, against a
 * scripted platform and loopback file and game servers. Helper functions build and decode the
 * stored account file independently of the module, so a fault shared by its saving and loading
 * code would still show. Most tests write a file, run init and authenticate, pump frames until an
 * event arrives, then compare ids, services, events and requests. The account module and the event
 * log outlive a single start, so tests that loop over cases stop the module between starts and
 * clear the log.
 */
#include "native/common/account_new.h"

#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "native/core/plist/serializable.h"
#include "native/tools/tools.h"
#include "tests/native/common/account_harness.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace account_new_test {

namespace {

using account_new::ssConnected;
using account_new::ssDisconnected;
using account_test::events;
using account_test::files;
using account_test::game;
using content_test::Doc;

// Handed to GSProtocol as a plain function, so the id is read when it is asked for. A request
// built after the define answer changed the id therefore carries the new one.
const char* accountIdSource() {
    return account_new::getAccountId().c_str();
}

// The stored form of a plain account file, built here from the file format itself.
std::string scrambled(std::string bytes, uint8_t key = account_new::kAccountFileKey) {
    if (bytes.empty()) return bytes;
    // The key touches just the first byte; each later byte is mixed with the already scrambled
    // byte before it. With key 0x11 the bytes 61 62 become 70 12 in hex: 61^11 is 70, then 62^70
    // is 12.
    bytes[0] = char(uint8_t(bytes[0]) ^ key);
    for (size_t i = 1; i < bytes.size(); ++i)
        bytes[i] = char(uint8_t(bytes[i]) ^ uint8_t(bytes[i - 1]));
    return bytes;
}

// Walks from the end to the front, because each byte needs its predecessor still in scrambled
// form. The condition i-- > 1 makes the last round i = 1 and runs no round for an empty or
// one-byte string.
std::string unscrambled(std::string bytes) {
    for (size_t i = bytes.size(); i-- > 1;)
        bytes[i] = char(uint8_t(bytes[i]) ^ uint8_t(bytes[i - 1]));
    // Comes last, since byte 1 is decoded from the scrambled byte 0. A wrong key would spoil this
    // one byte alone, which is still enough to break the control sum.
    if (!bytes.empty()) bytes[0] = char(uint8_t(bytes[0]) ^ account_new::kAccountFileKey);
    return bytes;
}

// The buffer holds 32 hex digits and a terminating zero. The returned string has the 32 digits
// alone, so callers that need the stored form add the zero themselves.
std::string md5Hex(const std::string& bytes) {
    SimpleString<33> out;
    tools::getMD5Hex(bytes.data(), int32_t(bytes.size()), out);
    return out.c_str();
}

// Control sum text (zero-padded to 33 bytes) and plist bytes.
std::string plainFile(const std::string& digest, const std::string& plistBytes) {
    std::string out = digest;
    // Pads the 32 digits with one zero byte, so the plist starts at offset 33, where stored() cuts
    // the file.
    out.resize(33, '\0');
    return out + plistBytes;
}

// The Services dictionary is written even when no service is connected. A disconnected service is
// left out rather than stored as false, which is the form the save tests expect back.
std::string accountPlist(const std::string& id, const std::vector<std::string>& connected) {
    Doc doc;
    doc.elem().addString("AccountID", id.c_str());
    plist::Elem services = doc.elem().addDict("Services");
    for (const std::string& name : connected)
        services.addBool(name.c_str(), true);
    return doc.bytes();
}

// The sum is taken over the plain plist bytes and the scrambling goes over sum and plist together,
// so a reader has to unscramble before it can check anything.
std::string accountFile(const std::string& id, const std::vector<std::string>& connected = {}) {
    const std::string plistBytes = accountPlist(id, connected);
    return scrambled(plainFile(md5Hex(plistBytes), plistBytes));
}

// A well-formed plist whose root is an array instead of a dictionary. It gets past parsing, so a
// refusal has to come from the check of the root type.
std::string arrayDocument() {
    plist::Element* array = plist::Element::create(plist::tArray, nullptr, nullptr);
    std::string bytes = content_test::documentBytes(array, true);
    plist::Element::release(array);
    return bytes;
}

// Fixture that points the module at the loopback servers and pairs init with shutdown. The module
// is not started in SetUp, because a test has to write its account file, parameters or publisher
// before init reads them.
class AccountTest : public account_test::ServicesFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, as the define address set below is built from its file
        // server.
        ServicesFixture::SetUp();
        GSProtocol::InfoSources sources;
        sources.accountId = &accountIdSource;
        sources.controlParam = &account_new::getControlParam;
        GSProtocol::setInfoSources(sources);
        // A define address with nothing behind it, unless a test serves an answer.
        ASSERT_TRUE(account_new::setDefineServiceURL(files().url("/files/").c_str()));
    }
    void TearDown() override {
        // Shuts the module down while the fixture's servers and documents folder are still there.
        // The flag covers tests that stopped it themselves and tests that failed before starting
        // it.
        if (started) stop();
        ServicesFixture::TearDown();
    }
    void start() {
        account_new::init();
        started = true;
    }
    // Clearing the flag keeps TearDown from shutting down twice and lets a looping test call
    // start() again for its next case.
    void stop() {
        account_new::_setAuthenticatedID("", false); // later suites start without an account
        account_new::shutdown();
        started = false;
    }
    // init, the application core's authenticate, then frames until the define answer was handled.
    void startAndWaitForDefine() {
        start();
        EXPECT_TRUE(account_new::authenticate());
        // This event also comes when the define answer is missing or unusable, so the wait suits
        // those cases too. It looks at the whole log: in a loop the log must be emptied first, or
        // an event from the previous round ends the wait at once.
        ASSERT_TRUE(pumpUntil([] { return !events().of(EVENT_CONTROL_PARAMS_RECEIVED).empty(); }));
    }
    // Returns the result instead of asserting, so that the calling test can stop itself; an ASSERT
    // inside a helper leaves just the helper. The event log must hold no earlier authentication.
    bool pumpUntilAuthenticated() {
        return pumpUntil([] { return !events().of(EVENT_ACCOUNT_AUTHENTICATED).empty(); });
    }
    void writeDocument(const std::string& name, const std::string& bytes) {
        root.write("documents/" + name, bytes);
    }
    std::string document(const std::string& name) const { return root.read("documents/" + name); }
    bool documentExists(const std::string& name) const {
        return std::filesystem::exists(root.file("documents/" + name));
    }
    // The account id and connected services of a stored account file, checked against its sum.
    struct Stored {
        // Tells that the root was a dictionary. It stays false for a file too short to decode, and
        // a wrong sum is reported as a test failure instead.
        bool valid = false;
        std::string id;
        std::vector<std::string> services;
    };
    Stored stored(const std::string& name = "z") const {
        Stored out;
        const std::string plain = unscrambled(document(name));
        // 49 is the 33 bytes of sum plus 16 bytes of plist. The load test draws the line at the
        // same place: 48 bytes count as corrupted, 49 get as far as the sum check.
        if (plain.size() < 49) return out;
        const std::string plistBytes = plain.substr(33);
        // The 33 bytes are compared whole, so the zero after the digits is checked as well. A
        // mismatch is recorded and decoding goes on, which lets the later checks show what the
        // file holds.
        EXPECT_EQ(plain.substr(0, 33), md5Hex(plistBytes) + std::string(1, '\0'));
        plist::Element* rootElem = plist::load(plistBytes.data(), uint32_t(plistBytes.size()));
        plist::Elem doc(rootElem);
        out.valid = doc.getType() == plist::tDict;
        // The fallback text keeps a file without an id apart from one that stores an empty id.
        out.id = doc.getElement("AccountID").getString("<missing>");
        plist::Elem services = doc.getElement("Services");
        // A stored service is expected to be true, so its name alone is collected. Names come in
        // the dictionary's order, which need not be the order in which they were added.
        for (uint32_t i = 0; i < services.getNumElems(); ++i) {
            EXPECT_TRUE(services.getElementAt(i).getBool(false));
            out.services.emplace_back(services.getElementAt(i).getName());
        }
        // The tree can go now because the id and names were copied into strings.
        plist::Element::release(rootElem);
        return out;
    }
    // Builds the server's answer to the start request. A null id leaves the key out, which stands
    // for an answer that does not touch the account. The error dictionary can appear together with
    // an id, so a test can check that one does not suppress the other.
    std::string startAnswer(const char* id, bool existEarlier = false, bool withError = false) {
        Doc doc;
        plist::Elem generate = doc.elem().addDict("generate_account");
        if (id) generate.addString("id", id);
        if (existEarlier) generate.addBool("existEarlier", true);
        if (withError) {
            plist::Elem error = generate.addDict("error");
            error.addInt("code", 12);
            error.addString("message", "id service down");
        }
        doc.elem().addDict("update_configs");
        doc.elem().addDict("update_static_content");
        return doc.bytes();
    }
    // Counts by path, so other requests to the same server do not disturb the number. Loops that
    // expect one request per case reset the game server at the top of each round.
    size_t startRequests() const {
        size_t n = 0;
        for (const test::GameRequest& r : game().requests())
            if (r.path == "/proto_gs_api/application/start") ++n;
        return n;
    }

    // Set by start() and cleared by stop(). A test that calls shutdown and init directly must
    // leave the module running at the end, or the flag no longer matches.
    bool started = false;
};

TEST_F(AccountTest, AccountFileRoundTrip) {
    writeDocument("z", accountFile("acc-1", {"Facebook", "VK"}));
    start();
    EXPECT_FALSE(account_new::isNewAccount());
    EXPECT_STREQ(account_new::getAccountId().c_str(), "acc-1");
    EXPECT_EQ(account_new::getServiceState(account_new::svFacebook), ssConnected);
    EXPECT_EQ(account_new::getServiceState(account_new::svVK), ssConnected);
    EXPECT_EQ(account_new::getServiceState(account_new::svOk), ssDisconnected);

    // Saving writes what was loaded; a changed service shows in the next file.
    account_new::_setServiceState(account_new::svVK, ssDisconnected);
    // One service goes and another comes, so the next file must differ in both directions: VK
    // disappears, and svOk appears under its stored name "ok".
    account_new::_setServiceState(account_new::svOk, ssConnected);
    ASSERT_TRUE(account_new::_save());
    const Stored s = stored();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.id, "acc-1");
    EXPECT_EQ(s.services, (std::vector<std::string>{"Facebook", "ok"}));

    // Restarts through the module itself rather than stop(), which would empty the id first. What
    // is read afterwards must have come from the file just saved.
    account_new::shutdown();
    account_new::init();
    EXPECT_STREQ(account_new::getAccountId().c_str(), "acc-1");
    EXPECT_EQ(account_new::getServiceState(account_new::svOk), ssConnected);
    EXPECT_EQ(account_new::getServiceState(account_new::svVK), ssDisconnected);
    // No temporary file may stay beside the account file after a save.
    EXPECT_FALSE(documentExists("z.tmp"));
}

// The save builds its tree on an arena of its own made current for the build, and gives the
// serialiser back empty: a long id and every service fit, and a save while another build holds
// the serialiser refuses rather than mix its elements into that build.
TEST_F(AccountTest, SaveBuildsItsTreeThroughTheSerialiser) {
    start();
    // 63 characters is the longest id that fits; the load test below refuses one of 64.
    const std::string longId(63, 'L');
    // The id goes first, because setting it disconnects the services. In the other order the file
    // would hold none of them.
    account_new::setAccountId(longId.c_str());
    std::vector<std::string> all;
    for (int i = 0; i < account_new::numServices; ++i) {
        account_new::_setServiceState(i, ssConnected);
        all.emplace_back(account_new::getServiceName(i));
    }
    ASSERT_TRUE(account_new::_save());
    // A serialiser left with an allocator would make the next save refuse, as the second half of
    // this test shows.
    EXPECT_EQ(plist::Serializable::getAllocator(), nullptr);
    Stored full = stored();
    EXPECT_TRUE(full.valid);
    EXPECT_EQ(full.id, longId);
    // The dictionary keeps its keys in its own order.
    std::sort(full.services.begin(), full.services.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(full.services, all);

    const std::string before = document("z");
    // Stands for another build in progress. The test gives up its own reference once the
    // serialiser has the allocator, and sets the serialiser back to null at the end so that later
    // saves work.
    plist::Allocator* other = new plist::Allocator(256);
    plist::Serializable::setAllocator(other);
    other->release();
    test::AssertCapture asserts;
    EXPECT_FALSE(account_new::_save());
    EXPECT_TRUE(asserts.has("plist::Serializable::getAllocator() == 0"));
    EXPECT_EQ(plist::Serializable::getAllocator(), other);
    // A refused save must leave the earlier file byte for byte as it was, not cut short or
    // emptied.
    EXPECT_EQ(document("z"), before);
    plist::Serializable::setAllocator(nullptr);
}

TEST_F(AccountTest, DamagedAndForeignFilesStartANewAccount) {
    const std::string plistBytes = accountPlist("acc-1", {"Facebook"});
    const std::string digest = md5Hex(plistBytes);
    // The same digest in capitals, to show that the sum is compared as text with regard to case.
    std::string upper = digest;
    for (char& c : upper)
        c = char(std::toupper(uint8_t(c)));
    // From here on the documents are sound plists with an unsuitable AccountID. They are stored
    // with a correct sum, so the refusal has to come from the check of the id's type or length.
    Doc numberId;
    numberId.elem().addInt("AccountID", 5);
    Doc boolId;
    boolId.elem().addBool("AccountID", true);
    Doc floatId;
    floatId.elem().addFloat("AccountID", 1.5f);
    Doc dataId;
    dataId.elem().addData("AccountID", "acc-1", 5);
    Doc dictId;
    dictId.elem().addDict("AccountID").addString("id", "acc-1");
    Doc arrayId;
    arrayId.elem().addArray("AccountID");
    Doc longId;
    longId.elem().addString("AccountID", std::string(64, 'L').c_str());
    const std::string notPlist = "this is not a plist document at all, just text";
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 rng(3);
    const std::string arrayBytes = arrayDocument();
    struct Case {
        const char* name;
        std::string bytes;
        const char* log;
    };
    // Ordered by the stage that refuses the file: first the length, then the control sum, then the
    // content. The expected log text tells the stages apart, so a file refused for the wrong
    // reason fails the test.
    const Case cases[] = {
        {"empty", "", "Fail to load Account ID from file, it's corrupted!"},
        {"48 bytes", std::string(48, 'a'), "Fail to load Account ID from file, it's corrupted!"},
        {"49 random bytes", test::randomBytes(rng, 49), "invalid control summ!"},
        {"upper-case digest", scrambled(plainFile(upper, plistBytes)), "invalid control summ!"},
        {"digest without its zero byte", scrambled(std::string(33, 'f') + plistBytes),
         "invalid control summ!"},
        {"plain, not scrambled", plainFile(digest, plistBytes), "invalid control summ!"},
        {"another key", scrambled(plainFile(digest, plistBytes), 0x11), "invalid control summ!"},
        {"one flipped byte",
         [&] {
             std::string b = scrambled(plainFile(digest, plistBytes));
             // Byte 40 lies past the 33 bytes of sum, at plist offset 7. Because of the chaining
             // the flip changes two plain bytes, 40 and 41, while the stored sum stays intact.
             b[40] = char(b[40] ^ 0x40);
             return b;
         }(),
         "invalid control summ!"},
        {"not a plist", scrambled(plainFile(md5Hex(notPlist), notPlist)), "invalid data!"},
        {"array root", scrambled(plainFile(md5Hex(arrayBytes), arrayBytes)), "invalid data!"},
        {"account id a number", scrambled(plainFile(md5Hex(numberId.bytes()), numberId.bytes())),
         "invalid data!"},
        {"account id a bool", scrambled(plainFile(md5Hex(boolId.bytes()), boolId.bytes())), "invalid data!"},
        {"account id a float", scrambled(plainFile(md5Hex(floatId.bytes()), floatId.bytes())),
         "invalid data!"},
        {"account id bytes", scrambled(plainFile(md5Hex(dataId.bytes()), dataId.bytes())), "invalid data!"},
        {"account id a dictionary", scrambled(plainFile(md5Hex(dictId.bytes()), dictId.bytes())),
         "invalid data!"},
        {"account id an array", scrambled(plainFile(md5Hex(arrayId.bytes()), arrayId.bytes())),
         "invalid data!"},
        {"account id too long", scrambled(plainFile(md5Hex(longId.bytes()), longId.bytes())),
         "invalid data!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts a known id in memory before the load, so that a partly accepted file would be
        // noticed by the id changing.
        account_new::_setAuthenticatedID("acc-before", false);
        writeDocument("z", c.bytes);
        test::LogCapture log;
        EXPECT_FALSE(account_new::_load());
        EXPECT_TRUE(log.contains(c.log)) << log.text();
        EXPECT_STREQ(account_new::getAccountId().c_str(), "acc-before"); // nothing of the file is taken
    }
    // The id left by the loop must go before init, or it could be mistaken for one that came from
    // the file.
    account_new::_setAuthenticatedID("", false);

    // A damaged file makes a new account, whose local id replaces the file.
    writeDocument("z", std::string(48, 'a'));
    startAndWaitForDefine();
    EXPECT_TRUE(account_new::isNewAccount());
    ASSERT_TRUE(pumpUntilAuthenticated());
    EXPECT_STREQ(account_new::getAccountId().c_str(), fake->uuid.c_str());
    // The new id is the platform's uuid, taken locally; authentication finishes without a start
    // request to the server.
    EXPECT_EQ(startRequests(), 0u);
    const Stored s = stored();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.id, fake->uuid);
}

TEST_F(AccountTest, FileNameFollowsThePublisher) {
    struct Case {
        int publisher;
        const char* custom; // null: no parameter
        const char* name;
        bool refused;
    };
    // Publisher 4 builds its name from the custom_publisher parameter: "abc" gives z_custom_abc. A
    // value with a slash, dots or a space is dropped with a log line and leaves z_custom_, so it
    // cannot lead out of the folder. A missing or empty value gives the same name without the log
    // line.
    const Case cases[] = {
        {16, nullptr, "z", false},           {0, nullptr, "z_default", false},
        {1, nullptr, "z_kongregate", false}, {15, nullptr, "z_ok", false},
        {4, nullptr, "z_custom_", false},    {4, "", "z_custom_", false},
        {4, "abc", "z_custom_abc", false},   {4, "../../etc/passwd", "z_custom_", true},
        {4, "a/b", "z_custom_", true},       {4, "/abs", "z_custom_", true},
        {4, "sp ace", "z_custom_", true},    {4, "x", "z_custom_x", false},
        {17, nullptr, "z", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->publisher = c.publisher;
        // Without this, a custom name from one row would still be set for a later row that expects
        // none.
        fake->params.clear();
        if (c.custom) fake->params["custom_publisher"] = c.custom;
        test::LogCapture log;
        // The name is worked out during init, so each row needs a start of its own.
        start();
        EXPECT_STREQ(account_new::_getAccountFileName(), c.name);
        EXPECT_TRUE(log.contains(std::string("gAccountFileName = '") + c.name + "'"));
        // Compares in both directions: the message must appear for a refused name and must be
        // absent for the others.
        EXPECT_EQ(log.contains("Custom publisher name is not a valid file name"), c.refused);
        stop();
    }
}

TEST_F(AccountTest, DefaultFileIsCopiedUnderThePublishersName) {
    fake->publisher = 4;
    fake->params["custom_publisher"] = "abc";
    const std::string bytes = accountFile("acc-7");
    // The file sits under the default name while publisher 4 looks for z_custom_abc, so the load
    // has to fall back.
    writeDocument("z", bytes);
    test::LogCapture log;
    start();
    EXPECT_STREQ(account_new::getAccountId().c_str(), "acc-7");
    EXPECT_TRUE(log.contains(
        "Fail to open account file 'z_custom_abc', but open account file default! Resaving it..."));
    // Comparing with the original bytes shows that the new file has the same content down to the
    // last byte.
    EXPECT_EQ(document("z_custom_abc"), bytes);
}

TEST_F(AccountTest, RamblerNeverStoresTheAccountId) {
    fake->publisher = 6;
    writeDocument("z_rambler", accountFile("acc-stored", {"Rambler"}));
    start();
    // The file is valid and does hold an id. The id is left out on load, while the connected
    // service from the same file is taken.
    EXPECT_STREQ(account_new::getAccountId().c_str(), "");
    EXPECT_EQ(account_new::getServiceState(account_new::svRambler), ssConnected);
    account_new::_setAuthenticatedID("acc-new", true);
    // The id is usable in memory for the session even though it does not reach the file.
    EXPECT_STREQ(account_new::getAccountId().c_str(), "acc-new");
    EXPECT_EQ(stored("z_rambler").id, "");
}

TEST_F(AccountTest, SettingTheIdResetsServicesFirst) {
    writeDocument("z", accountFile("acc-1", {"Facebook", "Steam"}));
    start();
    // Drops the events raised by init, so that the exact list below holds just those of
    // setAccountId.
    events() = account_test::EventLog();
    account_new::setAccountId("acc-2");
    // Both connected services fall back, then the id change is announced.
    EXPECT_EQ(events().ids, (std::vector<int>{117, 117, 116}));
    EXPECT_EQ(events().of(117), (std::vector<int>{account_new::svFacebook, account_new::svSteam}));
    // The platform's custom parameter has to follow the id, or it would go on reporting the old
    // account.
    EXPECT_EQ(fake->customParams["kiv_account_id"], "acc-2");
    EXPECT_EQ(stored().id, "acc-2");
    EXPECT_TRUE(stored().services.empty());

    test::AssertCapture asserts;
    // A null id asserts and changes nothing; the id set before stays in place.
    account_new::setAccountId(nullptr);
    EXPECT_TRUE(asserts.has("v"));
    EXPECT_STREQ(account_new::getAccountId().c_str(), "acc-2");
}

TEST_F(AccountTest, ServiceQueriesRefuseInvalidServices) {
    start();
    test::LogCapture log;
    // An invalid service yields numServiceStates, which is one past the valid states, so callers
    // can tell it from connected and disconnected.
    EXPECT_EQ(account_new::getServiceState(14), account_new::numServiceStates);
    EXPECT_EQ(account_new::getServiceState(-1), account_new::numServiceStates);
    EXPECT_TRUE(log.contains("Couldn't get service state, because service is invalid: '14'"));
    EXPECT_FALSE(account_new::getServiceStatusInfo(14).isValid());
    EXPECT_TRUE(log.contains("Couldn't get service info, because service is invalid: '14'"));
    test::AssertCapture asserts;
    // The setter has no return value to signal with, so a bad service or state raises an assert on
    // the pair.
    account_new::_setServiceState(3, 7);
    EXPECT_TRUE(asserts.has("service < numServices && state < numServiceStates"));
}

TEST_F(AccountTest, DefineThenStartAgainstTheLoopbackServer) {
    writeDocument("z", accountFile("acc-1", {"Facebook"}));
    Doc params;
    params.elem().addString("url", game().baseURL().c_str());
    params.elem().addString("create_country_code", "DE");
    params.elem().addString("device_name", "box");
    params.elem().addString("url_static_content", "proto_gs_api/static_content/check_v2");
    // The served file is named after the account id, because the define address ends in the id
    // followed by the query.
    files().setFile("acc-1", params.bytes());
    ASSERT_TRUE(GSProtocol::setBaseURL("https://127.0.0.1:1/")); // only the define answer leads to the server
    const std::string answer = startAnswer("acc-2", true);
    // The answer is captured by value, as the handler is called later, while frames are pumped.
    game().setHandler("/proto_gs_api/application/start",
                      [answer](const test::GameRequest&) { return test::GameAnswer::served(answer); });

    start();
    EXPECT_TRUE(account_new::authenticate()); // the define request is in flight: nothing yet
    EXPECT_EQ(game().requestCount(), 0u);
    ASSERT_TRUE(pumpUntilAuthenticated());

    std::vector<int> order;
    for (int id : events().ids)
        if (id == 32 || id == 38 || id == 106 || id == 116 || id == 118) order.push_back(id);
    // 116 announces an id change and appears twice because the id is set twice: acc-1 from the
    // file, then acc-2 from the start answer. The other ids fix the order around it, with 118
    // before the start answer is applied and 106 at the very end.
    EXPECT_EQ(order, (std::vector<int>{116, 118, 116, 32, 38, 106}));
    EXPECT_STREQ(GSProtocol::getBaseURL(), game().baseURL().c_str());
    EXPECT_STREQ(account_new::getControlParam("device_name"), "box");
    EXPECT_STREQ(content::getCheckPath(), "proto_gs_api/static_content/check_v2");
    EXPECT_EQ(account_new::getControlParam("missing"), nullptr);

    ASSERT_EQ(startRequests(), 1u);
    const test::GameRequest request = game().lastRequest();
    EXPECT_TRUE(request.signatureValid);
    // The request still names acc-1, as the new id arrives with the answer to this very request.
    EXPECT_EQ(request.clientInfo.account().id(), "acc-1");
    // The country comes from create_country_code in the define answer, by way of the control
    // parameter source set in SetUp. This shows that the define answer is in place before the
    // start request is built.
    EXPECT_EQ(request.clientInfo.location().country_code(), "DE");
    // An account that already has an id must not ask the server to make one.
    EXPECT_FALSE(request.hasParam("generate_account_id"));
    ASSERT_EQ(request.params.size(), 2u);
    EXPECT_EQ(request.params[0].first, "configs");
    EXPECT_EQ(request.params[1].first, "static_content_packs");

    EXPECT_STREQ(account_new::getAccountId().c_str(), "acc-2");
    EXPECT_TRUE(account_new::isExistEarlier());
    EXPECT_EQ(stored().id, "acc-2");
    EXPECT_EQ(fake->trackedLabels("start_game"),
              (std::vector<std::string>{"define_service_start", "define_service_finish",
                                        "application_start_start", "application_start_finish"}));
    // rfind with position 0 is a starts-with test: the value must begin with result\|1, and
    // whatever follows is not checked.
    EXPECT_EQ(fake->tracked[3].value.rfind("result|1", 0), 0u) << fake->tracked[3].value;
}

TEST_F(AccountTest, DefineAnswerCanChangeTheAccountId) {
    writeDocument("z", accountFile("acc-1"));
    Doc params;
    params.elem().addString("account_id", "acc-define");
    files().setFile("acc-1", params.bytes());
    // This answer carries no id, so an id seen at the end can have come from the define answer
    // alone.
    game().setDefaultAnswer(test::GameAnswer::served(startAnswer(nullptr)));
    test::LogCapture log;
    startAndWaitForDefine();
    EXPECT_TRUE(log.contains("Account ID changed by define service to 'acc-define'"));
    // Checked before the start answer is awaited: the id from the define answer is saved as soon
    // as it is handled.
    EXPECT_EQ(stored().id, "acc-define");
    ASSERT_TRUE(pumpUntilAuthenticated());
    EXPECT_EQ(game().lastRequest().clientInfo.account().id(), "acc-define");
    EXPECT_STREQ(account_new::getAccountId().c_str(), "acc-define");
}

TEST_F(AccountTest, UnusableDefineAnswersStillStartTheRequest) {
    struct Case {
        const char* name;
        bool serve;
        std::string body;
    };
    const Case cases[] = {
        {"missing", false, ""},
        {"garbage", true, "<html>not a plist</html>"},
        {"array root", true, arrayDocument()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests, events and served files of the previous case are cleared, so the waits and the
        // count of one request apply to this case.
        game().reset();
        events() = account_test::EventLog();
        files().clearFiles();
        if (c.serve) files().setFile("acc-1", c.body);
        game().setDefaultAnswer(test::GameAnswer::served(startAnswer("acc-1")));
        writeDocument("z", accountFile("acc-1"));
        startAndWaitForDefine();
        // An answer that cannot be read, or whose root is not a dictionary, leaves no control
        // parameters behind, and the start request goes out regardless.
        EXPECT_FALSE(account_new::getControlParams().isValid());
        ASSERT_TRUE(pumpUntilAuthenticated());
        EXPECT_EQ(startRequests(), 1u);
        stop();
    }
}

TEST_F(AccountTest, DefineAddressCarriesEncodedIds) {
    writeDocument("z", accountFile("a b/c?d&e"));
    start();
    account_new::PathString url;
    ASSERT_TRUE(account_new::_makeDefineURL(url));
    // The space, slash, question mark and ampersand are percent-encoded, so the id stays one path
    // segment and cannot begin or extend the query.
    EXPECT_EQ(std::string(url.c_str()), files().url("/files/") + "a%20b%2Fc%3Fd%26e?version=4.0.1&env=win32");
    account_new::_setAuthenticatedID("", false);
    ASSERT_TRUE(account_new::_makeDefineURL(url));
    EXPECT_EQ(std::string(url.c_str()), files().url("/files/") + "no_adv_id?version=4.0.1&env=win32");

    // A plain http address to another host and a null are both refused, while the https address
    // after them is accepted and returned by the getter.
    EXPECT_FALSE(account_new::setDefineServiceURL("http://plain.example/api/get/"));
    EXPECT_FALSE(account_new::setDefineServiceURL(nullptr));
    EXPECT_TRUE(account_new::setDefineServiceURL("https://define.example/api/get/"));
    EXPECT_STREQ(account_new::getDefineServiceURL(), "https://define.example/api/get/");
}

// The ids handed over from the start record: the advertising id stands in for a missing account id,
// the device id is appended.
TEST_F(AccountTest, DefineAddressCarriesTheDeviceIdsHandedOver) {
    start();
    const struct {
        const char* name;
        const char* accountId;
        const char* deviceId;
        const char* advertisingId;
        const char* tail;
    } cases[] = {
        {"none", "", "", "", "no_adv_id?version=4.0.1&env=win32"},
        {"null", "", nullptr, nullptr, "no_adv_id?version=4.0.1&env=win32"},
        {"device id", "", "dev 1", "", "no_adv_id?version=4.0.1&env=win32&device_uid=dev%201"},
        {"advertising id", "", "", "adv/2", "adv%2F2?version=4.0.1&env=win32"},
        {"both", "", "d", "a", "a?version=4.0.1&env=win32&device_uid=d"},
        {"account id first", "acc", "d", "a", "acc?version=4.0.1&env=win32&device_uid=d"},
    };
    for (const auto& c : cases) {
        // Set in each row because the id stays in the module. An empty one is what lets the
        // advertising id, or no_adv_id without one, take its place.
        account_new::_setAuthenticatedID(c.accountId, false);
        account_new::setDeviceIds(c.deviceId, c.advertisingId);
        account_new::PathString url;
        EXPECT_TRUE(account_new::_makeDefineURL(url)) << c.name;
        EXPECT_EQ(std::string(url.c_str()), files().url("/files/") + c.tail) << c.name;
    }
    // The ids are kept by the module, so they are emptied here to stay out of addresses built
    // later.
    account_new::setDeviceIds("", "");
}

TEST_F(AccountTest, StartAnswerWithErrorAndIdLogsAndTakesTheId) {
    writeDocument("z", accountFile("acc-1"));
    game().setDefaultAnswer(test::GameAnswer::served(startAnswer("acc-9", false, true)));
    test::LogCapture log;
    startAndWaitForDefine();
    ASSERT_TRUE(pumpUntilAuthenticated());
    // The error is logged with its step, code and message, yet it does not block the id delivered
    // beside it.
    EXPECT_TRUE(log.contains("Error in application start request, step: 'generate_account', code: '12', "
                             "message: 'id service down'"));
    EXPECT_STREQ(account_new::getAccountId().c_str(), "acc-9");
    EXPECT_FALSE(account_new::isExistEarlier());
}

// The services the player connected belong to the account: a start answer confirming the id keeps
// them, one naming another account drops them.
TEST_F(AccountTest, StartAnswerKeepsServicesOnlyForTheSameAccount) {
    struct Case {
        const char* name;
        const char* answerId;
        int facebook;
        std::vector<std::string> saved;
    };
    // The file holds acc-1 with Facebook in both rows. Answering acc-1 keeps the service in memory
    // and on disk; answering acc-2 must clear it in both places.
    const Case cases[] = {
        {"same account", "acc-1", ssConnected, {"Facebook"}},
        {"another account", "acc-2", ssDisconnected, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game().reset();
        events() = account_test::EventLog();
        writeDocument("z", accountFile("acc-1", {"Facebook"}));
        game().setDefaultAnswer(test::GameAnswer::served(startAnswer(c.answerId)));
        startAndWaitForDefine();
        ASSERT_TRUE(pumpUntilAuthenticated());
        EXPECT_STREQ(account_new::getAccountId().c_str(), c.answerId);
        EXPECT_EQ(account_new::getServiceState(account_new::svFacebook), c.facebook);
        EXPECT_EQ(stored().id, c.answerId);
        EXPECT_EQ(stored().services, c.saved);
        stop();
    }
}

TEST_F(AccountTest, NoAccountAsksTheServerToGenerateOne) {
    // A sound file with an empty id differs from a damaged one: here the server is asked to
    // generate the account, whereas a damaged file gets a local id.
    writeDocument("z", accountFile(""));
    game().setDefaultAnswer(test::GameAnswer::served(startAnswer("acc-gen")));
    startAndWaitForDefine();
    ASSERT_TRUE(pumpUntilAuthenticated());
    EXPECT_EQ(game().lastRequest().param("generate_account_id"), "1");
    EXPECT_STREQ(account_new::getAccountId().c_str(), "acc-gen");
}

TEST_F(AccountTest, SecondAuthenticateWhileInFlightOnlyWarns) {
    writeDocument("z", accountFile("acc-1"));
    // The delay keeps the start request unanswered while the second authenticate is made.
    game().setDefaultAnswer(test::GameAnswer::served(startAnswer("acc-1")).after(300));
    startAndWaitForDefine();
    test::LogCapture log;
    // The second call still returns true. It adds neither a request nor an event, as the counts
    // below show.
    EXPECT_TRUE(account_new::authenticate());
    EXPECT_TRUE(log.contains("Authentication already in progress!"));
    ASSERT_TRUE(pumpUntilAuthenticated());
    EXPECT_EQ(startRequests(), 1u);
    EXPECT_EQ(events().of(EVENT_ACCOUNT_AUTHENTICATED).size(), 1u);
}

TEST_F(AccountTest, FailedStartShowsAMessageAndRetriesOnClose) {
    struct Case {
        const char* name;
        test::GameAnswer answer;
        const char* text;
    };
    const Case cases[] = {
        {"505 without address", test::GameAnswer::refused(505, "UPDATE", ""),
         "Couldn't connect to server. Please try again later."},
        {"authenticate error", test::GameAnswer::refused(999006, "AUTH", "no"), "Authenticate error!"},
        {"other server error", test::GameAnswer::refused(42, "OTHER", "no"),
         "Couldn't connect to server. Please try again later."},
        {"service unavailable", test::GameAnswer::status(503),
         "Couldn't connect to server. Please try again later."},
    };
    writeDocument("z", accountFile("acc-1"));
    // Number of start requests expected so far, which equals the number of message boxes shown.
    // After the four cases it is 4, and the final successful retry makes it 5.
    size_t round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queued before the box is closed, so that the retry set off by closing it meets this
        // answer.
        game().queueAnswer(c.answer);
        if (round == 0) {
            startAndWaitForDefine();
        } else {
            fake->closeLastBox(); // the retry waits for the next frame
            EXPECT_EQ(startRequests(), round);
        }
        ++round;
        ASSERT_TRUE(pumpUntil([&] { return fake->boxes.size() == round; }));
        EXPECT_EQ(startRequests(), round);
        EXPECT_EQ(fake->boxes.back().title, "Network error");
        EXPECT_EQ(fake->boxes.back().text, c.text);
        EXPECT_TRUE(events().of(EVENT_ACCOUNT_AUTHENTICATED).empty());
    }
    // Set before the last box is closed, so the retry that follows succeeds and ends the chain.
    game().setDefaultAnswer(test::GameAnswer::served(startAnswer("acc-1")));
    fake->closeLastBox();
    ASSERT_TRUE(pumpUntilAuthenticated());
    EXPECT_EQ(startRequests(), round + 1);
}

TEST_F(AccountTest, CancelledStartAsksToCheckTheConnection) {
    writeDocument("z", accountFile("acc-1"));
    game().setDefaultAnswer(test::GameAnswer::served(startAnswer("acc-1")).after(2000));
    startAndWaitForDefine();
    ASSERT_TRUE(GSProtocol::cancelQueue(account_new::getGSQueue()));
    // The box is there right after the cancel, without another frame. Its text points at the
    // connection, unlike the one for a refusal by the server.
    ASSERT_EQ(fake->boxes.size(), 1u);
    EXPECT_EQ(fake->boxes[0].text, "Couldn't connect to server. Please check your internet connection.");
}

TEST_F(AccountTest, WithoutAMessageBoxTheStartIsRetriedAnyway) {
    // Without a box there is nothing for the player to close, so the retry cannot depend on it.
    // The two requests counted below are the refused one and the served one.
    platform::setShowMessageBoxCallback(nullptr);
    writeDocument("z", accountFile("acc-1"));
    game().queueAnswer(test::GameAnswer::refused(42, "OTHER", "no"));
    game().setDefaultAnswer(test::GameAnswer::served(startAnswer("acc-1")));
    startAndWaitForDefine();
    ASSERT_TRUE(pumpUntilAuthenticated());
    EXPECT_EQ(startRequests(), 2u);
}

TEST_F(AccountTest, UpdateRequiredOffersOnlyASafeAddress) {
    struct Case {
        const char* message;
        std::vector<std::string> opened;
    };
    // The 505 message is used as the address to open. The box appears in all three rows, but only
    // the https address is opened when it is closed.
    const Case cases[] = {
        {"https://store.example/update", {"https://store.example/update"}},
        {"http://store.example/update", {}},
        {"file:///etc/passwd", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        game().reset();
        // The checks below read box 0, so boxes from the previous case must be gone.
        fake->boxes.clear();
        fake->openedURLs.clear();
        events() = account_test::EventLog();
        game().setDefaultAnswer(test::GameAnswer::refused(505, "UPDATE", c.message));
        writeDocument("z", accountFile("acc-1"));
        startAndWaitForDefine();
        ASSERT_TRUE(pumpUntil([&] { return !fake->boxes.empty(); }));
        EXPECT_EQ(fake->boxes[0].title, "New version is available");
        EXPECT_EQ(fake->boxes[0].text, "Please update the game to continue playing!");
        fake->closeLastBox();
        EXPECT_EQ(fake->openedURLs, c.opened);
        // Thirty frames, about half a second of game time, give an unwanted retry the chance to
        // show up.
        for (int i = 0; i < 30; ++i)
            vary::update(0.016f);
        EXPECT_EQ(startRequests(), 1u); // no retry after an update request
        stop();
    }
}

TEST_F(AccountTest, QueueOverrideTakesTheRequests) {
    writeDocument("z", accountFile("acc-1"));
    start();
    GSProtocol::Queue* own = account_new::getGSQueue();
    ASSERT_NE(own, nullptr);
    account_new::setGSQueue(GSProtocol::getDefaultQueue());
    EXPECT_EQ(account_new::getGSQueue(), GSProtocol::getDefaultQueue());
    // Null ends the override and brings back the module's own queue, which has to survive while
    // another one is in use.
    account_new::setGSQueue(nullptr);
    EXPECT_EQ(account_new::getGSQueue(), own);
}

// The game side's restart removes the queue it lent, unanswered requests with it: the start ends
// then without an answer, a later request that may take its address is not the start's, and the
// start can be asked again.
TEST_F(AccountTest, AStartEndedWithItsQueueIsNotTakenForALaterRequest) {
    constexpr const char* kOtherPath = "/proto_gs_api/other";
    constexpr const char* kStartPath = "/proto_gs_api/application/start";
    writeDocument("z", accountFile("acc-1"));
    const test::GameAnswer own = test::GameAnswer::served(startAnswer("acc-1"));
    const test::GameAnswer other = test::GameAnswer::served(startAnswer("acc-2"));
    // The long delay makes sure the start request is still unanswered when its queue is removed.
    game().setHandler(kStartPath,
                      [own](const test::GameRequest&) { return test::GameAnswer(own).after(2000); });
    game().setHandler(kOtherPath, [other](const test::GameRequest&) { return other; });
    start();
    GSProtocol::Queue* lent = GSProtocol::createQueue(4, true, 15, 1, false);
    ASSERT_NE(lent, nullptr);
    account_new::setGSQueue(lent);
    EXPECT_TRUE(account_new::authenticate());
    // The start request joins the queue only after the define answer was handled, so the test
    // waits for it before taking the queue away.
    ASSERT_TRUE(pumpUntil([lent] { return GSProtocol::getQueueNumRequests(lent) == 1; }))
        << "no start request";
    ASSERT_TRUE(GSProtocol::removeQueue(lent));
    // Done before the update that destroys the queue, so the module no longer points at it by
    // then.
    account_new::setGSQueue(nullptr);
    GSProtocol::update(0.0f); // the removed queue goes, the start request with it

    GSProtocol::Queue* queue = account_new::getGSQueue();
    // Its answer looks like a start answer naming acc-2. If the module took it for its own, the id
    // would change from acc-1 and the authenticated event would be raised.
    ASSERT_NE(GSProtocol::makeRequest(kOtherPath, "", queue), nullptr);
    ASSERT_TRUE(pumpUntil([queue] { return GSProtocol::getQueueNumRequests(queue) == 0; }));
    ASSERT_EQ(game().lastRequest().path, kOtherPath);
    EXPECT_TRUE(events().of(EVENT_ACCOUNT_AUTHENTICATED).empty())
        << "another request's answer was the start's";
    EXPECT_STREQ(account_new::getAccountId().c_str(), "acc-1");

    // The same answer without the delay, so the repeated start can finish.
    game().setHandler(kStartPath, [own](const test::GameRequest&) { return own; });
    test::LogCapture log;
    EXPECT_TRUE(account_new::authenticate());
    // The lost request must not leave the module believing that a start is still under way, or it
    // could not authenticate again.
    EXPECT_FALSE(log.contains("Authentication already in progress!"));
    ASSERT_TRUE(pumpUntilAuthenticated());
    EXPECT_STREQ(account_new::getAccountId().c_str(), "acc-1");
}

} // namespace

} // namespace account_new_test
