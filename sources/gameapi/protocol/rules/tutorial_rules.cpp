#include "sources/gameapi/protocol/rules/tutorial_rules.h"

#include "proto/tutorial.pb.h"

namespace gameAPI {

bool isTutorialRunning(const game_logic::tutorial::Tutorial& tutorial) {
    return !tutorial.tutorial_complete();
}

uint32_t themeCompleteSteps(uint32_t completeSteps) {
    return completeSteps == 0 ? 1 : completeSteps;
}

bool isThemeNameHeld(std::string_view name) {
    return !name.empty() && name.size() <= kTutorialThemeNameMax && name.find('\0') == std::string_view::npos;
}

std::vector<ActionUniParam> readThemeParams(const game_logic::tutorial::TutorialTypeDescriptor& theme,
                                            ActionArgRefusals* refusals) {
    std::vector<ActionUniParam> params;
    params.reserve(theme.args_size());
    for (const game_logic::user_actions::StarBaseUserActionArg& arg : theme.args())
        if (std::optional<ActionUniParam> param = readActionArg(arg, refusals)) params.push_back(*param);
    return params;
}

bool tutorialInfoParams(std::string_view name, bool isComplete, int32_t completeSteps,
                        std::span<const ActionUniParam> params, std::vector<ActionParam>* out) {
    if (!out) return false;
    out->clear();
    out->push_back(ActionParam::ofText("tutorial_name", name));
    out->push_back(ActionParam::ofBool("is_complete", isComplete));
    out->push_back(ActionParam::ofInt("complete_steps", completeSteps));
    for (const ActionUniParam& param : params) {
        std::optional<ActionParam> arg = ActionParam::fromUniParam(param);
        if (!arg) {
            out->clear();
            return false;
        }
        out->push_back(*arg);
    }
    return true;
}

} // namespace gameAPI
