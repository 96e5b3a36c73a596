#include "sources/gameapi/logic/progress/progress_modules.h"

#include "sources/gameapi/logic/starbase/star_base.h"

namespace gameAPI {} // namespace gameAPI
