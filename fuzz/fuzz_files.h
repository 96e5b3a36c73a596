// The file module of a fuzz target: every storage rooted at the working folder, no archives.
#pragma once

#include "native/core/file.h"

namespace fuzz {

inline void initFilesInWorkingFolder() {
    file::Setup setup = {};
    for (int i = 0; i < file::numStorageTypes; ++i)
        setup.roots[i] = ".";
    setup.mainArchivePath = "";
    setup.patchArchivePath = "";
    file::init(setup);
}

} // namespace fuzz
