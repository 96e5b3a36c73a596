// The sample's stand-in server in this process, answering from the sample's recorded answers
// (KIV_SAMPLE_ANSWERS), and the program started against it in a working folder of its own.
#pragma once

#include "tests/program/program_driver.h"
#include "tests/support/temp_dir.h"
#include "tools/standin/sample_server.h"

#include <cstdlib>
#include <string>

namespace program_driver {

struct SampleRun {
    test::TempDir state;
    test::TempDir dir;
    test::ScopedChdir inDir{dir.path()};
    test::TempDir answers;
    standin::SampleServer server{answers.path(), state.file("state")};
    SceneEvents events;

    // Starts the server, then the program, and runs frames until its own base's scene is built; ""
    // then, else what failed.
    std::string start(int width, int height) {
        for (const char* name : {"profile.pb", "target.pb"})
            answers.write(name, readAll(std::string(KIV_SAMPLE_ANSWERS) + "/" + name));
        if (!server.start()) return server.error();
        setenv("ORLQ_DEFINE_URL", server.defineURL().c_str(), 1);
        setenv("ORLQ_SERVER_URL", server.serverURL().c_str(), 1);
        setenv("ORLQ_CA_FILE", server.caFile().c_str(), 1);
        event::registerListener(game::EVENT_GAME_SCENE_READY, &events);
        if (!startProgram(width, height)) return "the program did not start";
        if (!runUntil([this] { return events.scenes >= 1; })) return "the own base's scene was not built";
        return "";
    }
    void stop() { stopProgram(&events); }
};

} // namespace program_driver
