// The script class TimeDate: a value copy of kiv_time::TimeDate.
#pragma once

#include "native/core/time.h"
#include "native/lua/binding.h"

KIV_LUA_CLASS(kiv_time::TimeDate, "TimeDate");
