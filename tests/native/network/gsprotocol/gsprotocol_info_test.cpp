#include "native/network/gsprotocol/gsprotocol_info.h"

#include "native/core/event.h"
#include "native/core/platform.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "tests/support/assert_capture.h"
#include "tests/support/game_server.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace gsprotocol_info_test {

namespace {

std::map<int, std::string> gParams;
std::string gAccountId;
std::map<std::string, std::string> gControl;
std::string gLanguage;
std::string gExtraId;

bool getParamHook(int id, char* buffer, int size) {
    auto it = gParams.find(id);
    if (it == gParams.end() || int(it->second.size()) >= size) return false;
    std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);
    return true;
}

void extraIdHook(platform::DeviceIdString& out) {
    out = gExtraId.c_str();
}

const char* accountIdSource() {
    return gAccountId.c_str();
}
const char* controlParamSource(const char* name) {
    auto it = gControl.find(name);
    return it == gControl.end() ? nullptr : it->second.c_str();
}
const char* languageSource() {
    return gLanguage.c_str();
}

constexpr const char* kBase = "https://gs.test/";
constexpr const char* kDevice = "device-1";

class GSProtocolInfoTest : public testing::Test {
protected:
    void SetUp() override {
        GSProtocol::_resetInfo();
        GSProtocol::detail::resetServerTime();
        gParams = {{0, "PC"},    {1, "Windows"},   {2, "unknown"},  {3, "Europe/Berlin"},
                   {5, "de_DE"}, {6, "no_bundle"}, {7, "Microsoft"}};
        gAccountId.clear();
        gControl.clear();
        gLanguage = "german";
        gExtraId.clear();
        platform::setGetParamCallback(&getParamHook);
        GSProtocol::InfoSources sources;
        sources.accountId = &accountIdSource;
        sources.controlParam = &controlParamSource;
        sources.languageName = &languageSource;
        GSProtocol::setInfoSources(sources);
        GSProtocol::setDeviceIds(kDevice, "second", "third");
        ASSERT_TRUE(GSProtocol::setBaseURL(kBase));
        ASSERT_TRUE(GSProtocol::initClientInfo());
    }
    void TearDown() override {
        platform::reset();
        GSProtocol::_resetInfo();
        GSProtocol::detail::resetServerTime();
    }

    static std::string url(const char* path) {
        GSProtocol::URLString out;
        EXPECT_TRUE(GSProtocol::constructURL(out, path));
        return out.c_str();
    }
    static const gs_protocol::ClientInfo& info() { return GSProtocol::getRequestEnvelope().client_info(); }
    static bool fill(const std::string& fullURL, const char* text = nullptr) {
        gs_protocol::KeyValues none;
        return GSProtocol::fillRequestInfo(fullURL.c_str(), text, none);
    }
};

TEST_F(GSProtocolInfoTest, ConstructsURLsUnderTheBase) {
    struct Case {
        const char* path;
        const char* url;
    };
    const Case cases[] = {
        {"proto_gs_api/a", "https://gs.test/proto_gs_api/a"},
        {"/proto_gs_api/a", "https://gs.test/proto_gs_api/a"},
        {"https://other.test/x", "https://other.test/x"},
        {"http://other.test/x", "http://other.test/x"},
        {"httpish", "httpish"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(url(c.path), c.url);
    }
}

TEST_F(GSProtocolInfoTest, RefusesEmptyAndOverlongPaths) {
    test::LogCapture log;
    GSProtocol::URLString out;
    EXPECT_FALSE(GSProtocol::constructURL(out, ""));
    EXPECT_FALSE(GSProtocol::constructURL(out, nullptr));
    EXPECT_TRUE(log.contains("Fail to construct URL because actionOrURL is invalid!"));

    const size_t room = GSProtocol::kURLSize - 1 - std::strlen(kBase);
    EXPECT_TRUE(GSProtocol::constructURL(out, std::string(room, 'a').c_str()));
    EXPECT_EQ(out.length(), GSProtocol::kURLSize - 1);
    out.clear();
    EXPECT_FALSE(GSProtocol::constructURL(out, std::string(room + 1, 'a').c_str()));
    EXPECT_TRUE(log.contains("Couldn't construct URL because url are too long (>511)!"));
    EXPECT_TRUE(out.empty());
}

TEST_F(GSProtocolInfoTest, FillsClientInformationFromPlatform) {
    EXPECT_EQ(info().env().type(), gs_protocol::ClientInfo_EnvType_ENV_TYPE_DESKTOP);
    EXPECT_EQ(int(info().env().type()), 3);
    EXPECT_EQ(info().env().name(), "win32");
    EXPECT_EQ(info().application().company(), "KIV Games");
    EXPECT_EQ(info().application().name(), "VarnholtGame");
    EXPECT_EQ(info().application().version(), "4.0.1");
    EXPECT_EQ(info().application().bundle_id(), "no_bundle");
    EXPECT_EQ(info().application().platform(), "win32");
    EXPECT_EQ(int(info().device().device_id().type()), 4);
    EXPECT_EQ(info().device().device_id().id(), kDevice);
    EXPECT_EQ(info().device().vendor(), "Microsoft");
    EXPECT_EQ(info().device().model(), "PC");
    EXPECT_EQ(info().device().text5(), "second");
    EXPECT_EQ(info().device().text6(), "third");
    EXPECT_FALSE(info().device().has_text7());
    EXPECT_EQ(int(info().os().type()), 3);
    EXPECT_EQ(info().os().vendor(), "MS");
    EXPECT_EQ(info().os().name(), "Windows");
    EXPECT_EQ(info().os().version(), "unknown");
    EXPECT_EQ(info().location().time_zone(), "Europe/Berlin");
    EXPECT_EQ(info().location().locale(), "de_DE");
    EXPECT_FALSE(info().has_account());
}

TEST_F(GSProtocolInfoTest, ExtraDeviceHookFillsText7) {
    gExtraId = "extra";
    platform::setGetExtraDeviceIdCallback(&extraIdHook);
    ASSERT_TRUE(GSProtocol::initClientInfo());
    EXPECT_EQ(info().device().text7(), "extra");
}

TEST_F(GSProtocolInfoTest, MissingPlatformParamStopsFilling) {
    struct Case {
        int id;
        const char* message;
    };
    const Case cases[] = {
        {0, "fail to get platform 'DeviceModel' param!"}, {7, "fail to get platform 'DeviceVendor' param!"},
        {1, "fail to get platform 'SystemName' param!"},  {2, "fail to get platform 'SystemVersion' param!"},
        {3, "fail to get platform 'TimeZone' param!"},    {5, "fail to get platform 'Locale' param!"},
    };
    const auto all = gParams;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        gParams = all;
        gParams.erase(c.id);
        test::LogCapture log;
        EXPECT_FALSE(GSProtocol::initClientInfo());
        EXPECT_TRUE(log.contains(std::string("Couldn't fill client info: ") + c.message));
        EXPECT_EQ(log.countOf("Couldn't fill client info"), 1u);
    }
    // Without a bundle id the field is present and empty.
    gParams = all;
    gParams.erase(6);
    ASSERT_TRUE(GSProtocol::initClientInfo());
    EXPECT_TRUE(info().application().has_bundle_id());
    EXPECT_EQ(info().application().bundle_id(), "");
}

TEST_F(GSProtocolInfoTest, RequestsAreRefusedUntilAccountIsKnown) {
    EXPECT_FALSE(fill(url("proto_gs_api/a")));
    GSProtocol::onEvent(EVENT_ACCOUNT_ID_CHANGED, nullptr);
    EXPECT_TRUE(fill(url("proto_gs_api/a")));
    EXPECT_EQ(info().account().id(), kDevice);
    EXPECT_EQ(int(info().account().type()), 1);
    EXPECT_EQ(info().account().language(), "german");
}

TEST_F(GSProtocolInfoTest, SignsPathAccountAndDevice) {
    GSProtocol::onEvent(EVENT_ACCOUNT_ID_CHANGED, nullptr);
    ASSERT_TRUE(fill(url("proto_gs_api/pvp_duel/search")));
    const std::string first = GSProtocol::getRequestEnvelope().signature();
    EXPECT_EQ(first, test::GameServer::expectedSignature("/proto_gs_api/pvp_duel/search", info(),
                                                         GSProtocol::kDefaultSignatureSalt));
    ASSERT_TRUE(fill(url("/proto_gs_api/pvp_duel/search")));
    EXPECT_EQ(GSProtocol::getRequestEnvelope().signature(), first);

    gAccountId = "player-7";
    GSProtocol::onEvent(EVENT_ACCOUNT_ID_CHANGED, nullptr);
    EXPECT_EQ(info().account().id(), "player-7");
    EXPECT_EQ(int(info().account().type()), 2);
    ASSERT_TRUE(fill(url("proto_gs_api/pvp_duel/search")));
    EXPECT_NE(GSProtocol::getRequestEnvelope().signature(), first);
    EXPECT_EQ(GSProtocol::getRequestEnvelope().signature(),
              test::GameServer::expectedSignature("/proto_gs_api/pvp_duel/search", info(),
                                                  GSProtocol::kDefaultSignatureSalt));
}

TEST_F(GSProtocolInfoTest, SaltIsASetting) {
    GSProtocol::onEvent(EVENT_ACCOUNT_ID_CHANGED, nullptr);
    GSProtocol::setSignatureSalt("another-salt");
    ASSERT_TRUE(fill(url("p")));
    EXPECT_EQ(GSProtocol::getRequestEnvelope().signature(),
              test::GameServer::expectedSignature("/p", info(), "another-salt"));
}

TEST_F(GSProtocolInfoTest, FullURLOnAnotherHostIsSignedWhole) {
    GSProtocol::onEvent(EVENT_ACCOUNT_ID_CHANGED, nullptr);
    ASSERT_TRUE(fill("https://other.test/x"));
    EXPECT_EQ(GSProtocol::getRequestEnvelope().signature(),
              test::GameServer::expectedSignature("/https://other.test/x", info(),
                                                  GSProtocol::kDefaultSignatureSalt));
}

TEST_F(GSProtocolInfoTest, FullURLsThatAreNotHttpsGetNoClientInformationOrSignature) {
    GSProtocol::onEvent(EVENT_ACCOUNT_ID_CHANGED, nullptr);
    const char* refused[] = {"http://other.test/x", "http://gs.test/proto_gs_api/a", "httpish", "https:/x"};
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        ASSERT_TRUE(fill(url("proto_gs_api/a"))); // a signature from the request before
        test::LogCapture log;
        EXPECT_FALSE(fill(url(address)));
        EXPECT_TRUE(log.contains("refused: only https addresses get the client information")) << log.text();
        EXPECT_FALSE(GSProtocol::getRequestEnvelope().has_signature());
    }
}

TEST_F(GSProtocolInfoTest, OverlongSignatureTextIsRefusedNotCut) {
    gAccountId = std::string(60, 'p');
    GSProtocol::onEvent(EVENT_ACCOUNT_ID_CHANGED, nullptr);
    test::LogCapture log;
    // 1 + 430 + 5 + 60 + 8 + 16 = 520 characters: more than the 511 that fit.
    const std::string fullURL = "https://other.test/" + std::string(430 - 19, 'x');
    EXPECT_FALSE(fill(fullURL));
    EXPECT_TRUE(log.contains("signature text is too long"));
    EXPECT_FALSE(log.contains(GSProtocol::kDefaultSignatureSalt));
    EXPECT_FALSE(GSProtocol::getRequestEnvelope().has_signature());
    // Just fitting: 1 + 421 + 5 + 60 + 8 + 16 = 511.
    EXPECT_TRUE(fill("https://other.test/" + std::string(421 - 19, 'x')));
}

TEST_F(GSProtocolInfoTest, RequestForTheBaseItselfIsRefused) {
    GSProtocol::onEvent(EVENT_ACCOUNT_ID_CHANGED, nullptr);
    test::AssertCapture asserts;
    EXPECT_FALSE(fill(kBase));
    EXPECT_TRUE(asserts.has("!urlForSignature.empty()"));
}

TEST_F(GSProtocolInfoTest, CopiesArgumentsAndData) {
    GSProtocol::onEvent(EVENT_ACCOUNT_ID_CHANGED, nullptr);
    gs_protocol::KeyValues params;
    params.addString("a", "1");
    params.addRaw("k", 1, nullptr, 0);
    params.mutable_values(0)->set_number3(9);
    ASSERT_TRUE(GSProtocol::fillRequestInfo(url("p").c_str(), "text", params));
    const gs_protocol::Request& envelope = GSProtocol::getRequestEnvelope();
    ASSERT_EQ(envelope.params_size(), 2);
    EXPECT_EQ(envelope.params(0).key(), "a");
    EXPECT_EQ(envelope.params(0).value(), "1");
    EXPECT_FALSE(envelope.params(0).has_number3());
    EXPECT_TRUE(envelope.params(1).has_value());
    EXPECT_EQ(envelope.data(), "text");

    gs_protocol::KeyValues other("b,2", ',');
    ASSERT_TRUE(GSProtocol::fillRequestInfo(url("p").c_str(), nullptr, other));
    ASSERT_EQ(envelope.params_size(), 1);
    EXPECT_EQ(envelope.params(0).key(), "b");
    EXPECT_FALSE(envelope.has_data());
}

TEST_F(GSProtocolInfoTest, DefineServiceReplacesBaseURL) {
    test::LogCapture log;
    gControl["url"] = "https://new.test/api";
    gControl["create_country_code"] = "DE";
    GSProtocol::onEvent(EVENT_CONTROL_PARAMS_RECEIVED, nullptr);
    EXPECT_STREQ(GSProtocol::getBaseURL(), "https://new.test/api/");
    EXPECT_TRUE(log.contains("GSProtocol URL changed by define service to 'https://new.test/api'"));
    EXPECT_EQ(info().location().country_code(), "DE");
    EXPECT_TRUE(info().has_account());
    EXPECT_EQ(url("p"), "https://new.test/api/p");

    log.clear();
    gControl["url"] = "https://new.test/api/";
    GSProtocol::onEvent(EVENT_CONTROL_PARAMS_RECEIVED, nullptr);
    EXPECT_EQ(log.countOf("changed by define service"), 1u);
    EXPECT_STREQ(GSProtocol::getBaseURL(), "https://new.test/api/");

    log.clear();
    gControl["url"] = "";
    GSProtocol::onEvent(EVENT_CONTROL_PARAMS_RECEIVED, nullptr);
    EXPECT_FALSE(log.contains("changed by define service"));
    EXPECT_STREQ(GSProtocol::getBaseURL(), "https://new.test/api/");
}

TEST_F(GSProtocolInfoTest, OnlyHttpsBaseURLsAreTaken) {
    const char* refused[] = {"http://plain.test/",  "https:/x", "HTTPS://upper.test/",
                             " https://lead.test/", "ftp://x/", "https://"};
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        gControl["url"] = address;
        test::LogCapture log;
        GSProtocol::onEvent(EVENT_CONTROL_PARAMS_RECEIVED, nullptr);
        EXPECT_STREQ(GSProtocol::getBaseURL(), kBase);
        EXPECT_TRUE(log.contains("refused"));
    }
    EXPECT_FALSE(GSProtocol::setBaseURL(("https://" + std::string(GSProtocol::kURLSize, 'a')).c_str()));
    EXPECT_STREQ(GSProtocol::getBaseURL(), kBase);
}

// Every URL is the base followed by a request path: the define service's address is taken only
// when the longest path the client makes still fits behind it.
TEST_F(GSProtocolInfoTest, BaseURLLeavesRoomForTheLongestRequestPath) {
    const size_t maxBase = GSProtocol::kMaxBaseURLLength; // the closing "/" included
    ASSERT_EQ(maxBase + std::strlen(GSProtocol::kLongestRequestPath), GSProtocol::kURLSize - 1);
    struct Case {
        size_t length; // of the address as given
        bool slash;    // it ends with "/"
        bool taken;
    };
    const Case cases[] = {
        {maxBase, true, true},   {maxBase - 1, false, true}, {maxBase + 1, true, false},
        {maxBase, false, false}, {482, false, false},        {510, false, false},
    };
    for (const Case& c : cases) {
        const std::string address =
            "https://" + std::string(c.length - 8 - (c.slash ? 1 : 0), 'a') + (c.slash ? "/" : "");
        SCOPED_TRACE(std::to_string(c.length) + (c.slash ? " with /" : " without /"));
        ASSERT_EQ(address.size(), c.length);
        ASSERT_TRUE(GSProtocol::setBaseURL(kBase));
        gControl["url"] = address;
        test::LogCapture log;
        GSProtocol::onEvent(EVENT_CONTROL_PARAMS_RECEIVED, nullptr);
        if (c.taken) {
            EXPECT_EQ(std::strlen(GSProtocol::getBaseURL()), maxBase);
            EXPECT_EQ(url(GSProtocol::kLongestRequestPath).size(), GSProtocol::kURLSize - 1);
            EXPECT_EQ(url("/proto_gs_api/application/start").substr(maxBase),
                      "proto_gs_api/application/start");
        } else {
            EXPECT_STREQ(GSProtocol::getBaseURL(), kBase);
            EXPECT_TRUE(log.contains("refused: only https addresses up to 449 characters")) << log.text();
        }
    }
}

TEST_F(GSProtocolInfoTest, LockedBaseURLStillTakesCountryCode) {
    GSProtocol::lockBaseURL(true);
    gControl["url"] = "https://new.test/";
    gControl["create_country_code"] = "FR";
    GSProtocol::onEvent(EVENT_CONTROL_PARAMS_RECEIVED, nullptr);
    EXPECT_STREQ(GSProtocol::getBaseURL(), kBase);
    EXPECT_EQ(info().location().country_code(), "FR");
    EXPECT_FALSE(info().has_account());
}

TEST_F(GSProtocolInfoTest, BaseURLChangeEmptiesServerTag) {
    ASSERT_TRUE(GSProtocol::initServerTime());
    gs_protocol::Response response;
    response.set_server_tag("tag");
    GSProtocol::updateFromResponse(response, 0);
    ASSERT_STREQ(GSProtocol::getServerTag(), "tag");
    ASSERT_TRUE(GSProtocol::setBaseURL(kBase));
    EXPECT_STREQ(GSProtocol::getServerTag(), "tag");
    ASSERT_TRUE(GSProtocol::setBaseURL("https://moved.test/"));
    EXPECT_STREQ(GSProtocol::getServerTag(), "");
}

TEST_F(GSProtocolInfoTest, LanguageAndProfileFlagFollowTheirSources) {
    gAccountId = "player-7";
    GSProtocol::onEvent(EVENT_ACCOUNT_ID_CHANGED, nullptr);
    gLanguage = "french";
    GSProtocol::onEvent(120, nullptr);
    EXPECT_EQ(info().account().language(), "french");
    GSProtocol::setAccountProfileFlag(true);
    EXPECT_TRUE(info().account().profile_flag());
    // The same account keeps its flag; another account starts without it.
    GSProtocol::onEvent(EVENT_ACCOUNT_ID_CHANGED, nullptr);
    EXPECT_TRUE(info().account().profile_flag());
    gAccountId = "player-8";
    GSProtocol::onEvent(EVENT_ACCOUNT_ID_CHANGED, nullptr);
    EXPECT_FALSE(info().account().profile_flag());
}

} // namespace

} // namespace gsprotocol_info_test
