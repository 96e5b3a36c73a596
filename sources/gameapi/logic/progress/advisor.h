// Kept for includes written before the class moved to its own folder.
#pragma once

#include "sources/gameapi/logic/advisors/advisor.h"
