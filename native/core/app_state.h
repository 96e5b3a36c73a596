// The application's life-cycle facts as the engine's lower layers read them: the number of the
// current start and whether the application runs. The application core sets them; any thread
// may read them.
#pragma once

namespace app {

// Changes with every start (incremented by each init), 0 while stopped. Long loads compare it
// before and after to drop results that outlived a restart.
int getGeneration();
bool isRunning(); // from the start step until shutdown begins

// The application core's start and stop; tests set them directly.
void setRunState(int generation, bool running);

} // namespace app
