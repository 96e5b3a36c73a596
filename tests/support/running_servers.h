// The servers the tests run in their own process register here, so that the test main stops them
// before it returns. A server kept in a function-local static would otherwise serve on after main:
// the test main's working folder is removed first, and static destruction destroys the statics
// made after the server (cpp-httplib's request method table among them) under its running threads.
#pragma once

#include <functional>
#include <string>

namespace test {

// Registers a running server's stop, which must be safe to call again; the server's destructor
// removes it.
void addRunningServer(const void* server, std::function<void()> stop);
void removeRunningServer(const void* server);
// Stops every registered server, the last started first.
void stopRunningServers();

// Sends one request to a cpp-httplib server that has just started and waits for its answer, so that
// the library's request parser builds its method table (a function-local static) here, before any
// test's client connects. Otherwise the first of several concurrent requests builds it and the
// other workers read it past a guard whose fast path, inline in the uninstrumented library, the
// thread sanitizer cannot see.
void answerFirstRequest(int port, const std::string& path);

} // namespace test
