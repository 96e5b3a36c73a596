// The game-server stand-in itself, driven by plain libcurl posts and by envelopes the client fills.
#include "tests/support/game_server.h"

#include "native/core/platform.h"
#include "native/network/gsprotocol/gsprotocol_info.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstring>

namespace game_server_test {

namespace {

test::GameServer& server() {
    static test::GameServer instance;
    return instance;
}

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

struct PostResult {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

PostResult post(const std::string& url, const std::string& body, long timeoutSeconds = 10) {
    PostResult result;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, server().caFile().c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeoutSeconds);
    result.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    curl_easy_cleanup(curl);
    return result;
}

gs_protocol::Request signedRequest(const std::string& path, const std::string& salt) {
    gs_protocol::Request request;
    gs_protocol::ClientInfo& info = *request.mutable_client_info();
    test::fillClientInfo(info);
    gs_protocol::KeyValue* param = request.add_params();
    param->set_key("k");
    param->set_value(std::string("v\0w", 3));
    request.set_data("payload");
    request.set_signature(test::GameServer::expectedSignature(path, info, salt));
    return request;
}

class GameServerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server().running());
        server().reset();
    }
    void TearDown() override { server().reset(); }

    static gs_protocol::Response decode(const PostResult& result) {
        gs_protocol::Response response;
        EXPECT_TRUE(response.ParseFromString(result.body));
        return response;
    }
};

TEST_F(GameServerTest, RecordsSignedRequestAndServesIt) {
    server().setServerTime(3000000000u);
    server().setServerTag("tag");
    server().setDebug(true);
    server().setDefaultAnswer(test::GameAnswer::served("answer"));
    const std::string body =
        signedRequest("/proto_gs_api/a", GSProtocol::kDefaultSignatureSalt).SerializeAsString();
    const PostResult result = post(server().url("/proto_gs_api/a"), body);
    ASSERT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, 200);
    const gs_protocol::Response response = decode(result);
    EXPECT_TRUE(response.success());
    EXPECT_EQ(response.data(), "answer");
    EXPECT_EQ(static_cast<uint32_t>(response.server_time()), 3000000000u);
    EXPECT_EQ(response.server_tag(), "tag");
    EXPECT_TRUE(response.debug());

    ASSERT_EQ(server().requestCount(), 1u);
    const test::GameRequest request = server().lastRequest();
    EXPECT_EQ(request.path, "/proto_gs_api/a");
    EXPECT_TRUE(request.signatureValid);
    EXPECT_EQ(request.param("k"), std::string("v\0w", 3));
    EXPECT_FALSE(request.hasParam("x"));
    EXPECT_TRUE(request.hasData);
    EXPECT_EQ(request.data, "payload");
    EXPECT_EQ(request.clientInfo.account().id(), "acc");
    EXPECT_EQ(request.body, body);
}

TEST_F(GameServerTest, RefusesWrongSignature) {
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"other salt", signedRequest("/p", "wrong-salt").SerializeAsString()},
        {"other path", signedRequest("/q", GSProtocol::kDefaultSignatureSalt).SerializeAsString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().reset();
        const PostResult result = post(server().url("/p"), c.body);
        ASSERT_EQ(result.code, CURLE_OK);
        const gs_protocol::Response response = decode(result);
        EXPECT_FALSE(response.success());
        EXPECT_EQ(response.error().code(), test::GameServer::kBadSignatureCode);
        EXPECT_EQ(response.error().name(), "BAD_SIGNATURE");
        EXPECT_FALSE(server().lastRequest().signatureValid);
    }
}

TEST_F(GameServerTest, UndecodableBodyGets400) {
    const PostResult result = post(server().url("/p"), "not a request");
    ASSERT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, 400);
    EXPECT_EQ(server().badBodyCount(), 1u);
    EXPECT_EQ(server().requestCount(), 0u);
}

TEST_F(GameServerTest, QueuedAnswersThenHandlersThenDefault) {
    server().queueAnswer(test::GameAnswer::refused(7, "NOPE", "no", "trace"));
    server().queueAnswer(test::GameAnswer::status(503));
    server().setHandler(
        "/h", [](const test::GameRequest& r) { return test::GameAnswer::served("h:" + r.param("k")); });
    const std::string body = signedRequest("/h", GSProtocol::kDefaultSignatureSalt).SerializeAsString();

    gs_protocol::Response first = decode(post(server().url("/h"), body));
    EXPECT_FALSE(first.success());
    EXPECT_EQ(first.error().code(), 7);
    EXPECT_EQ(first.error().trace(), "trace");
    EXPECT_EQ(post(server().url("/h"), body).status, 503);
    EXPECT_EQ(decode(post(server().url("/h"), body)).data(), std::string("h:v\0w", 5));
    const std::string other = signedRequest("/d", GSProtocol::kDefaultSignatureSalt).SerializeAsString();
    gs_protocol::Response fallback = decode(post(server().url("/d"), other));
    EXPECT_TRUE(fallback.success());
    EXPECT_FALSE(fallback.has_data());
    EXPECT_EQ(server().requestCount(), 4u);
}

TEST_F(GameServerTest, RawAndIncompleteAnswers) {
    gs_protocol::Response incomplete;
    incomplete.set_success(true);
    server().queueAnswer(test::GameAnswer::exactly(incomplete));
    server().queueAnswer(test::GameAnswer::raw("raw bytes"));
    const std::string body = signedRequest("/p", GSProtocol::kDefaultSignatureSalt).SerializeAsString();
    const PostResult first = post(server().url("/p"), body);
    gs_protocol::Response response;
    EXPECT_FALSE(response.ParseFromString(first.body));
    EXPECT_TRUE(response.ParsePartialFromString(first.body));
    EXPECT_EQ(post(server().url("/p"), body).body, "raw bytes");
}

TEST_F(GameServerTest, DroppedAndDelayedAnswers) {
    const std::string body = signedRequest("/p", GSProtocol::kDefaultSignatureSalt).SerializeAsString();
    server().queueAnswer(test::GameAnswer::dropped());
    const PostResult dropped = post(server().url("/p"), body);
    EXPECT_NE(dropped.code, CURLE_OK);
    EXPECT_NE(dropped.code, CURLE_OPERATION_TIMEDOUT);

    // Delayed far past the client's 10 s: the client gives up first, however slow the machine. The
    // delayed answer is not waited for; its thread ends when the server stops.
    server().queueAnswer(test::GameAnswer::served().after(30000));
    const PostResult late = post(server().url("/p"), body, 10);
    EXPECT_EQ(late.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(server().waitForRequests(2, 15000));
}

// The envelope the client fills is accepted: both sides agree on the signature.
TEST_F(GameServerTest, AcceptsEnvelopeTheClientSigned) {
    GSProtocol::_resetInfo();
    platform::setGetParamCallback([](int, char* buffer, int size) {
        std::snprintf(buffer, size_t(size), "x");
        return true;
    });
    GSProtocol::setDeviceIds("device-9", "", "");
    ASSERT_TRUE(GSProtocol::setBaseURL(server().baseURL().c_str()));
    ASSERT_TRUE(GSProtocol::initClientInfo());
    GSProtocol::updateAccountInfo();
    const struct { const char* path; } cases[] = {{"proto_gs_api/pvp_duel/search"}, {"/proto_gs_api/a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        GSProtocol::URLString url;
        ASSERT_TRUE(GSProtocol::constructURL(url, c.path));
        gs_protocol::KeyValues params("id,5", ',');
        ASSERT_TRUE(GSProtocol::fillRequestInfo(url.c_str(), nullptr, params));
        const PostResult result = post(url.c_str(), GSProtocol::getRequestEnvelope().SerializeAsString());
        ASSERT_EQ(result.code, CURLE_OK);
        EXPECT_TRUE(decode(result).success());
        EXPECT_TRUE(server().lastRequest().signatureValid);
        EXPECT_EQ(server().lastRequest().param("id"), "5");
        EXPECT_EQ(server().lastRequest().clientInfo.account().id(), "device-9");
    }
    platform::reset();
    GSProtocol::_resetInfo();
}

} // namespace

} // namespace game_server_test
