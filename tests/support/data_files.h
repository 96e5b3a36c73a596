// The file module with only the data storage, at the given folder (the other roots empty).
#pragma once

#include "native/core/file.h"

namespace test {

inline void startDataFiles(const char* dataRoot) {
    file::Setup setup = {};
    for (int i = 0; i < file::numStorageTypes; ++i)
        setup.roots[i] = "";
    setup.roots[file::stData] = dataRoot;
    setup.mainArchivePath = "";
    setup.patchArchivePath = "";
    file::init(setup);
}

// Every storage but the local one at the given folder.
inline void startFilesAt(const char* root) {
    file::Setup setup = {};
    for (int i = 0; i < file::numStorageTypes; ++i)
        setup.roots[i] = root;
    setup.roots[file::stLocal] = "";
    setup.mainArchivePath = "";
    setup.patchArchivePath = "";
    file::init(setup);
}

} // namespace test
