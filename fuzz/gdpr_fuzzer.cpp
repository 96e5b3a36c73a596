// Fuzzes the agreements over outside input: the downloaded agreement list and the agreement files
// a former run left in the documents storage. The first byte chooses the path; the queries by
// kind then run over kinds from the input, and a loaded set is saved and read back. No assertion
// may stop the run and no sanitizer may report.
#include "sources/gameapi/services/gdpr.h"
#include "tests/support/star_base_engine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

const char* const kFiles[] = {"terms_of_service", "privacy_policy", "opting_out"};

void query(FuzzedDataProvider& in) {
    const int kind = in.ConsumeIntegralInRange(-2, 4);
    gdpr::getAgreementSee(kind);
    gdpr::getAgreementText(kind);
    gdpr::getAgreementName(kind);
    gdpr::getAgreementVersion(kind);
    gdpr::getAgreementEffectiveTimestamp(kind);
    gdpr::hasAgreements();
    gdpr::getAcceptTimestamp();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    test::startStarBaseEngine("/tmp/gdpr_fuzzer_XXXXXX");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    FuzzedDataProvider in(data + 1, size - 1);
    if (data[0] & 1) {
        for (const char* name : kFiles) {
            const std::string bytes = in.ConsumeRandomLengthString(in.remaining_bytes());
            file::writeData(file::stDocuments, name, file::Reader::Document, bytes.data(),
                            uint32_t(bytes.size()), true, false);
        }
        gdpr::init();
    } else {
        gdpr::init();
        const std::string list = in.ConsumeRandomLengthString(in.remaining_bytes());
        gdpr::loadList(list.data(), uint32_t(list.size()));
    }
    query(in);
    gdpr::setAgreementSee(in.ConsumeIntegralInRange(-1, 3));
    gdpr::save();
    gdpr::shutdown();
    for (const char* name : kFiles)
        file::remove(file::stDocuments, name);
    return 0;
}
