// The stand-in server program: serves the sample game to the program on this machine until it
// gets SIGTERM or SIGINT. It writes the program's settings, one NAME=value line each, to the
// --env file (and prints them), so a script can start the program against it.
#include "tools/standin/sample_server.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

volatile std::sig_atomic_t gStop = 0;

void onSignal(int) {
    gStop = 1;
}

void usage() {
    std::fprintf(
        stderr,
        "usage: orlq_standin [--answers DIR] [--state DIR] [--env FILE] [--pack NAME DIR ZIP DIGEST]...\n"
        "       [--patch NAME DIR ZIP DIGEST]...\n"
        "  --answers  the generated answer files (default: the build's)\n"
        "  --state    where the saved state is kept (default: the build's standin-state)\n"
        "  --env      a file to write ORLQ_DEFINE_URL, ORLQ_SERVER_URL and ORLQ_CA_FILE to\n"
        "  --pack     a content pack to serve: its name, folder, archive file and content digest\n"
        "  --patch    a patch of an installed pack: its name, folder, archive and the patched digest\n");
}

} // namespace

int main(int argc, char** argv) {
    std::string answers = KIV_STANDIN_ANSWERS;
    std::string state = KIV_STANDIN_STATE;
    std::string envFile;
    std::vector<standin::ServedPack> packs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 < argc && arg == "--answers") {
            answers = argv[++i];
        } else if (i + 1 < argc && arg == "--state") {
            state = argv[++i];
        } else if (i + 1 < argc && arg == "--env") {
            envFile = argv[++i];
        } else if (i + 4 < argc && (arg == "--pack" || arg == "--patch")) {
            standin::ServedPack pack{argv[i + 1], argv[i + 2], "", argv[i + 4], arg == "--patch"};
            std::ifstream in(argv[i + 3], std::ios::binary);
            pack.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (!in || pack.bytes.empty() || !standin::isSafeName(pack.name)) {
                std::fprintf(stderr, "orlq_standin: cannot serve the pack %s\n", argv[i + 3]);
                return 2;
            }
            packs.push_back(pack);
            i += 4;
        } else {
            usage();
            return 2;
        }
    }

    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    standin::SampleServer server(answers, state);
    if (!server.start()) {
        std::fprintf(stderr, "orlq_standin: %s\n", server.error().c_str());
        return 1;
    }
    server.servePacks(packs);
    const std::string settings = "ORLQ_DEFINE_URL=" + server.defineURL() +
                                 "\nORLQ_SERVER_URL=" + server.serverURL() +
                                 "\nORLQ_CA_FILE=" + server.caFile() + "\n";
    if (!envFile.empty()) {
        // Renamed into place: a reader never sees half of it.
        const std::string temporary = envFile + ".tmp";
        std::ofstream(temporary) << settings;
        std::error_code error;
        std::filesystem::rename(temporary, envFile, error);
        if (error) {
            std::fprintf(stderr, "orlq_standin: cannot write %s\n", envFile.c_str());
            return 1;
        }
    }
    std::printf("%sorlq_standin: serving the sample, state in %s\n", settings.c_str(), state.c_str());
    std::fflush(stdout);
    while (!gStop)
        pause();
    std::printf("orlq_standin: stopped\n");
    return 0;
}
