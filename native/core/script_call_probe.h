// The hook through which the log asks whether a call into the scripts' state runs: a line the
// program writes then is the script's doing and takes the scripts' share of the log's sites. The
// script host installs its probe with its state and removes it with it, so the core does not
// depend on the script host.
#pragma once

namespace luaKiv {

typedef bool (*ScriptCallProbe)(); // asked on the main thread only
void setScriptCallProbe(ScriptCallProbe probe);

} // namespace luaKiv

// True on the main thread while the probe says a call into the scripts' state runs; false on any
// other thread (a worker's line is never a script's) and while no state stands.
bool kiv_log_underScriptCall();
