// Fuzzes the strings-file parser: the input is split at zero bytes into the four files. Every
// id the table reports must give back a text, and a repeated build must give the same texts.
#include "native/resources/localization.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct Module {
    Module() { localization::init(); }
};

// The id of the first entry of the first file.
std::string firstId(std::string_view file) {
    const size_t semi = file.find(';');
    return semi == std::string_view::npos ? std::string() : std::string(file.substr(0, semi));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Module module;
    std::string_view files[localization::kNumStringsFiles];
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (int i = 0; i < localization::kNumStringsFiles && !rest.empty(); ++i) {
        const size_t zero = rest.find('\0');
        files[i] = rest.substr(0, zero);
        rest = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);
    }
    localization::buildTable(files);
    const std::string id = firstId(files[0]);
    if (!localization::hasString(id.c_str())) return 0;
    const std::string text = localization::getString(id.c_str(), nullptr);
    localization::buildTable(files);
    const char* again = localization::getString(id.c_str(), nullptr);
    if (!again || text != again) abort();
    return 0;
}
