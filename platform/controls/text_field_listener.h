// The listener interface lives in the core, below the user interface that implements it.
#pragma once

#include "native/core/text_field_listener.h"
