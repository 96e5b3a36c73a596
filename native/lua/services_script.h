// Script functions of the engine services (account, game center).
#pragma once

namespace services_script {

// Called by the application core: referencing this unit keeps its registrations in the program.
void link();

} // namespace services_script
