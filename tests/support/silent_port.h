// A TCP port on 127.0.0.1 (ephemeral) that takes connections and never answers: a request sent to
// it stays in flight until its client gives up or stops, and reaches no other address. For tests
// that start the engine without wanting its start-up requests answered.
#pragma once

#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace test {

class SilentPort {
public:
    SilentPort() {
        mFd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The kernel completes connections into the backlog; nothing ever accepts them.
        if (mFd < 0 || bind(mFd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(mFd, 64) != 0 || getsockname(mFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        mPort = ntohs(address.sin_port);
    }
    ~SilentPort() {
        if (mFd >= 0) close(mFd);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    bool ready() const { return mPort > 0; }
    int port() const { return mPort; }
    // "https://127.0.0.1:<port><path>"
    std::string url(const std::string& path = "/") const {
        return "https://127.0.0.1:" + std::to_string(mPort) + path;
    }

private:
    int mFd = -1;
    int mPort = 0;
};

} // namespace test
