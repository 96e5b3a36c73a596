// A prosody XMPP server for tests, started as a child process from a generated config in a
// temporary folder: virtual host "localhost" with a certificate made by the openssl command,
// a multi-user chat component "conference.localhost" without server-side room history, and
// client connections on a free port of 127.0.0.1 with encryption required (or, for tests of
// the refusal, a server that offers no encryption at all).
#pragma once

#include "tests/support/temp_dir.h"

#include <string>
#include <sys/types.h>

namespace test {

class ProsodyServer {
public:
    enum class Tls { required, none };

    explicit ProsodyServer(Tls tls = Tls::required);
    ~ProsodyServer(); // stops the server
    ProsodyServer(const ProsodyServer&) = delete;
    ProsodyServer& operator=(const ProsodyServer&) = delete;

    bool addUser(const std::string& user, const std::string& password); // user@localhost
    bool start(); // true once the port accepts connections
    void stop();  // SIGTERM and wait; every connection ends
    bool running() const { return mPid > 0; }

    static constexpr const char* kDomain = "localhost";
    static constexpr const char* kRoomDomain = "conference.localhost";
    static constexpr const char* kHost = "127.0.0.1";
    int port() const { return mPort; }
    const std::string& caFile() const { return mCaFile; } // the certificate (self-signed) as CA
    std::string logText() const;                          // the server's log so far

private:
    bool writeConfig();

    Tls mTls;
    TempDir mDir;
    std::string mConfig;
    std::string mCaFile;
    int mPort = 0;
    pid_t mPid = -1;
    bool mReady = false; // config written
};

} // namespace test
