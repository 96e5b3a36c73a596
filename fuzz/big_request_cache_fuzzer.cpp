// Fuzzes the big-request cache's files: the input is split into the index "big_requests_v2.plist"
// and the data file of the name "a". The cache starts over them, answers a query of every name it
// knows, clears one, takes a download's answer for an address it does not know, and stops. No
// assertion may stop the run and no sanitizer may report.
#include "fuzz/fuzz_files.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/plist/plist.h"
#include "native/lua/luakiv.h"
#include "sources/gameapi/protocol/big_request_loader.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace loader = gameAPI::big_request_loader;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initFilesInWorkingFolder();
    plist::init();
    event::init();
    luaKiv::create(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FuzzedDataProvider in(data, size);
    const std::string index = in.ConsumeRandomLengthString(size);
    const std::string document = in.ConsumeRemainingBytesAsString();
    file::writeData(file::stDocuments, "big_requests_v2.plist", file::Reader::Document, index.data(),
                    uint32_t(index.size()), true, false);
    file::writeData(file::stDocuments, "big_req_a.plist", file::Reader::Document, document.data(),
                    uint32_t(document.size()), true, false);
    loader::init();
    for (const char* name : {"a", "b", ""})
        loader::query(name, "t", "f", false);
    loader::clear("a");
    std::string body = document;
    bool keep = false;
    loader::onLoadComplete("https://127.0.0.1/none", reinterpret_cast<uint8_t*>(body.data()),
                           unsigned(body.size()), &keep, true);
    loader::shutdown();
    return 0;
}
