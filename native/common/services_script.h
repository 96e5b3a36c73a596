// Script functions of the engine services that live above the script host (account, game center).
#pragma once

namespace services_script {

// Called by the application core: referencing this unit keeps its registrations in the program.
void link();

} // namespace services_script
