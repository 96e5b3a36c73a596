// The terminal the program was started from, standing in for the console window of the developer
// builds.
#pragma once

namespace kiv_console {

// Clears the terminal on the standard output and moves the cursor home; false when the standard
// output is no terminal (a pipe or a file keeps everything written to it).
bool clear();

} // namespace kiv_console
