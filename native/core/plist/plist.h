// The plist module in one include: element model, documents, the Elem handle and the
// serialisation helpers.
#pragma once

#include "native/core/plist/allocator.h"
#include "native/core/plist/document.h"
#include "native/core/plist/elem.h"
#include "native/core/plist/element.h"
#include "native/core/plist/serializable.h"
