// Fuzzes the news over outside input: the state answer as the server sends it and the cache files
// a former run left ("news/last.data", "news/last.info"). The first byte chooses the path, the
// second the split between the two cache files. Every script read of the loaded news runs over
// names and languages from the input. No assertion may stop the run and no sanitizer may report.
#include "sources/gameapi/protocol/news.h"
#include "tests/support/star_base_engine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

namespace news = gameAPI::news;

void readAll(FuzzedDataProvider& in) {
    news::hasNewNews();
    for (int i = -1; i <= news::getNumNews(); ++i)
        news::getNewsName(i);
    std::string name = in.ConsumeRandomLengthString(40);
    if (news::getNumNews() > 0 && in.ConsumeBool()) name = news::getNewsName(0);
    const int language = in.ConsumeIntegralInRange(-1, 15);
    news::getNewsTitle(name.c_str(), language);
    news::getNewsDesc(name.c_str(), language);
    news::getNewsStartTime(name.c_str());
    news::isNewsVoted(name.c_str());
    news::getPrivateMessageTitle(language);
    news::getPrivateMessageDesc(language);
    news::getPrivateMessageForumURL();
    if (news::hasMessageOfTheDay()) news::getMessageOfTheDayText(language);
    news::updateMessageOfTheDayTime();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    test::startStarBaseEngine("/tmp/news_fuzzer_XXXXXX");
    file::createDirectory(file::stDocuments, "news");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    const bool fromCache = data[0] & 1;
    FuzzedDataProvider in(data + 2, size - 2);
    if (fromCache) {
        const size_t split = std::min<size_t>(data[1], in.remaining_bytes());
        const std::string info = in.ConsumeBytesAsString(split);
        const std::string answer = in.ConsumeBytesAsString(in.remaining_bytes() / 2);
        file::writeData(file::stDocuments, "news/last.info", file::Reader::Document, info.data(),
                        uint32_t(info.size()), true, false);
        file::writeData(file::stDocuments, "news/last.data", file::Reader::Document, answer.data(),
                        uint32_t(answer.size()), true, false);
        news::loadCache();
    } else {
        const std::string answer = in.ConsumeBytesAsString(in.remaining_bytes() / 2);
        news::load(answer.data(), uint32_t(answer.size()));
    }
    readAll(in);
    news::shutdown();
    return 0;
}
