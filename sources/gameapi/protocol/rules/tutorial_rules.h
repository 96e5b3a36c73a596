// Tutorial state: whether the tutorial runs, how a theme and its parameters are read, and the
// arguments of the action that reports a theme.
#pragma once

#include "sources/gameapi/protocol/rules/user_actions_rules.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace game_logic::tutorial {
class Tutorial;
class TutorialTypeDescriptor;
} // namespace game_logic::tutorial

namespace gameAPI {

constexpr uint32_t kTutorialThemeNameMax = 31;

// The tutorial runs exactly when the record says it is not complete (absent: complete).
bool isTutorialRunning(const game_logic::tutorial::Tutorial& tutorial);
// Completed steps as the client holds them: 0 reads as 1.
uint32_t themeCompleteSteps(uint32_t completeSteps);
// A theme name the client can hold (1 to 31 bytes); a longer one is refused, not cut, since the
// theme is reported back under its name.
bool isThemeNameHeld(std::string_view name);
// The theme's parameters in order; arguments without a typed value or with a name too long
// are left out, and with refusals, those of a text too long too (counted there, not logged).
std::vector<ActionUniParam> readThemeParams(const game_logic::tutorial::TutorialTypeDescriptor& theme,
                                            ActionArgRefusals* refusals = nullptr);
// The arguments of "set_tutorial_info": "tutorial_name", "is_complete", "complete_steps", then
// the theme's parameters. The arguments view name and params. False (logged) when a parameter
// has no protocol form.
bool tutorialInfoParams(std::string_view name, bool isComplete, int32_t completeSteps,
                        std::span<const ActionUniParam> params, std::vector<ActionParam>* out);

} // namespace gameAPI
