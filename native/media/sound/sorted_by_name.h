// The sound registries' name search: the engine's sorted-name helpers.
#pragma once

#include "native/tools/sorted_by_name.h"

namespace sound {

using ::findByName;
using ::lowerBoundByName;

} // namespace sound
