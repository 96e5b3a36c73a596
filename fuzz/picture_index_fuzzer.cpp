// Fuzzes the picture index "il" a former run left in the documents storage: the loader reads it
// at start, keeps entries whose file exists and drops the rest. Some of the paths the index may
// name exist as files. Nothing outside the storage may be touched, no assertion may stop the
// run and no sanitizer may report.
#include "sources/gameapi/protocol/image_loader.h"
#include "tests/support/star_base_engine.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    test::startStarBaseEngine("/tmp/picture_index_fuzzer_XXXXXX");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    file::createDirectory(file::stDocuments, "offers");
    file::writeData(file::stDocuments, "offers/a.png", file::Reader::Document, "A", 1, true, false);
    file::writeData(file::stDocuments, "il", file::Reader::Document, data, uint32_t(size), true, false);
    gameAPI::image_loader::init();
    if (gameAPI::image_loader::isLoaded("a")) gameAPI::image_loader::getPath("a");
    gameAPI::image_loader::remove("a");
    gameAPI::image_loader::shutdown();
    file::remove(file::stDocuments, "il");
    return 0;
}
