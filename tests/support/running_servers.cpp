#include "tests/support/running_servers.h"

#include <httplib.h>

#include <mutex>
#include <utility>
#include <vector>

namespace test {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::pair<const void*, std::function<void()>>> servers;
};

// Never destroyed: servers may still unregister during static destruction.
Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

} // namespace

void addRunningServer(const void* server, std::function<void()> stop) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.servers.emplace_back(server, std::move(stop));
}

void removeRunningServer(const void* server) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::erase_if(r.servers, [server](const auto& entry) { return entry.first == server; });
}

void stopRunningServers() {
    Registry& r = registry();
    std::vector<std::pair<const void*, std::function<void()>>> servers;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        servers = r.servers;
    }
    for (auto it = servers.rbegin(); it != servers.rend(); ++it)
        it->second();
}

void answerFirstRequest(int port, const std::string& path) {
    httplib::SSLClient client("127.0.0.1", port);
    client.enable_server_certificate_verification(false);
    client.Get(path);
}

} // namespace test
