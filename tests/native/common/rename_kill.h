// A kill at a rename: this test program's rename, which every caller in it reaches (the file
// module's and libzip's alike), ends the process with SIGKILL just before a rename the armed test
// names, leaving what a crash at that point leaves. Disarmed, it renames.
#pragma once

namespace test {

using RenameMatch = bool (*)(const char* from, const char* to);
// Arms (or with null disarms) the kill; meant for a forked child.
void killAtRename(RenameMatch match);

} // namespace test
