#include "tests/support/prosody_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace test {

namespace {

// A port that was free on 127.0.0.1 a moment ago.
int freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

bool portAccepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}

// Runs a program with arguments (no shell), its output into logFile; returns its pid or -1.
pid_t spawn(const std::vector<std::string>& args, const std::string& logFile) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int runToEnd(const std::vector<std::string>& args, const std::string& logFile) {
    const pid_t pid = spawn(args, logFile);
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

ProsodyServer::ProsodyServer(Tls tls) : mTls(tls) {
    mReady = writeConfig();
}

ProsodyServer::~ProsodyServer() {
    stop();
}

bool ProsodyServer::writeConfig() {
    if (mDir.path().empty()) return false;
    mPort = freeLoopbackPort();
    if (!mPort) return false;
    const std::string dir = mDir.path();
    std::filesystem::create_directories(dir + "/data");
    std::filesystem::create_directories(dir + "/certs");
    std::string host = "VirtualHost \"localhost\"\n";
    if (mTls == Tls::required) {
        const int rc = runToEnd({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                 "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                                 "/CN=localhost", "-addext", "subjectAltName=DNS:localhost", "-keyout",
                                 dir + "/localhost.key", "-out", dir + "/localhost.crt"},
                                dir + "/openssl.txt");
        if (rc != 0) return false;
        mCaFile = dir + "/localhost.crt";
        host += "    ssl = { certificate = \"" + dir + "/localhost.crt\", key = \"" + dir +
                "/localhost.key\" }\n";
    }
    const std::string tlsModule = mTls == Tls::required ? "\"tls\"; " : "";
    std::string config;
    config += "pidfile = \"" + dir + "/prosody.pid\"\n";
    config += "data_path = \"" + dir + "/data\"\n";
    config += "certificates = \"" + dir + "/certs\"\n";
    config += "run_as_root = true\n";
    config += "daemonize = false\n";
    config += "interfaces = { \"127.0.0.1\" }\n";
    config += "c2s_interfaces = { \"127.0.0.1\" }\n";
    config += "c2s_ports = { " + std::to_string(mPort) + " }\n";
    config += "s2s_ports = { }\n";
    config += "c2s_direct_tls_ports = { }\n";
    config += std::string("c2s_require_encryption = ") + (mTls == Tls::required ? "true" : "false") + "\n";
    config += "authentication = \"internal_hashed\"\n";
    config += "modules_enabled = { " + tlsModule + "\"roster\"; \"saslauth\"; \"disco\"; \"ping\" }\n";
    config += "modules_disabled = { \"s2s\"; \"offline\" }\n";
    config +=
        "log = { { levels = { min = \"info\" }, to = \"file\", filename = \"" + dir + "/prosody.log\" } }\n";
    config += host;
    config += "Component \"conference.localhost\" \"muc\"\n";
    config += "    muc_room_default_history_length = 0\n";
    config += "    max_history_messages = 0\n";
    config += "    muc_room_locking = false\n";
    mConfig = dir + "/prosody.cfg.lua";
    mDir.write("prosody.cfg.lua", config);
    return true;
}

bool ProsodyServer::addUser(const std::string& user, const std::string& password) {
    if (!mReady) return false;
    return runToEnd({"prosodyctl", "--config", mConfig, "register", user, kDomain, password},
                    mDir.file("prosodyctl.txt")) == 0;
}

bool ProsodyServer::start() {
    if (!mReady) return false;
    if (mPid > 0) return true;
    mPid = spawn({"prosody", "--config", mConfig, "-F"}, mDir.file("prosody-out.txt"));
    if (mPid < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (portAccepts(mPort)) return true;
        int status = 0;
        if (waitpid(mPid, &status, WNOHANG) == mPid) {
            mPid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop();
    return false;
}

void ProsodyServer::stop() {
    if (mPid <= 0) return;
    kill(mPid, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(mPid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(mPid, SIGKILL);
            waitpid(mPid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    mPid = -1;
}

std::string ProsodyServer::logText() const {
    return mDir.read("prosody.log") + mDir.read("prosody-out.txt");
}

} // namespace test
