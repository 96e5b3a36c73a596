#include "sources/gameapi/protocol/rules/news_rules.h"

#include "native/tools/simple_string.h"
#include "proto/news.pb.h"
#include "sources/gameapi/protocol/rules/localisations_rules.h"

#include <algorithm>

namespace gameAPI {

namespace {

using namespace game_logic::news;

// The text of the last entry that names the language, else the fallback.
template <class Entry>
std::string_view localized(const std::string& fallback,
                           const google::protobuf::RepeatedPtrField<Entry>& entries, int32_t language) {
    const std::string* text = &fallback;
    for (const Entry& entry : entries) {
        int32_t entryLanguage = kLanguageCount;
        if (!entry.has_localisation() || !languageFromName(entry.localisation(), &entryLanguage)) continue;
        if (entryLanguage == language) text = &entry.text();
    }
    return *text;
}

// Whether the text came from a per-language entry rather than the default.
template <class Entry>
bool fromEntry(std::string_view chosen, const google::protobuf::RepeatedPtrField<Entry>& entries) {
    for (const Entry& entry : entries)
        if (chosen.data() == entry.text().data()) return true;
    return false;
}

} // namespace

std::string_view newsTitle(const News& news, int32_t language) {
    return localized(news.title().text(), news.localized_titles(), language);
}

std::string_view newsMessage(const News& news, int32_t language) {
    return localized(news.message().text(), news.localized_messages(), language);
}

std::string_view privateMessageTitle(const PrivateMessage& message, int32_t language) {
    return localized(message.title().text(), message.localized_titles(), language);
}

std::string privateMessageText(const PrivateMessage& message, int32_t language, std::string_view playerName) {
    const std::string_view chosen =
        localized(message.message().text(), message.localized_messages(), language);
    std::string text(chosen);
    if (playerName.empty() || !fromEntry(chosen, message.localized_messages())) return text;
    static constexpr std::string_view kPattern = "%player_name%";
    for (size_t at = text.find(kPattern); at != std::string::npos;
         at = text.find(kPattern, at + playerName.size()))
        text.replace(at, kPattern.size(), playerName);
    return text;
}

std::string_view messageOfTheDayText(const MessageOfTheDay& motd, int32_t language) {
    return localized(motd.message().text(), motd.localized_messages(), language);
}

std::string_view heldText(std::string_view text, uint32_t max) {
    if (text.size() <= max) return text;
    return text.substr(0, simple_string::fitLength(text.data(), max));
}

bool isNewsListed(const News& news, int64_t now) {
    if (news.news_id().empty() || news.news_id().size() > kNewsIdMax) return false;
    return int64_t(news.publish_time()) <= now && now < int64_t(news.expire_time());
}

std::vector<const News*> listedNews(const NewsServiceResponse& answer, int64_t now) {
    std::vector<const News*> listed;
    for (const News& news : answer.news())
        if (isNewsListed(news, now)) listed.push_back(&news);
    std::stable_sort(listed.begin(), listed.end(),
                     [](const News* a, const News* b) { return a->publish_time() > b->publish_time(); });
    return listed;
}

const Image* newsImage(const News& news, bool doubleResolution) {
    const ImageType wanted = doubleResolution ? DOUBLE_RESOLUTION : NORMAL_RESOLUTION;
    for (const Image& image : news.images()) {
        if (image.image_type() != wanted) continue;
        // A cut address would download another file: skip it and look further.
        if (image.url().empty() || image.url().size() > kNewsUrlMax) continue;
        return &image;
    }
    return nullptr;
}

std::string_view forumLink(std::string_view forumUrl, int32_t language, std::string_view russianPage,
                           std::string_view otherPage) {
    if (!forumUrl.empty() && forumUrl.size() <= kNewsUrlMax) return forumUrl;
    int32_t russian = 0;
    languageFromName("russian", &russian);
    return language == russian ? russianPage : otherPage;
}

bool messageOfTheDayExists(uint32_t showInterval) {
    return showInterval >= 1 && showInterval <= uint32_t(INT32_MAX);
}

bool isMessageOfTheDayDue(uint32_t showInterval, int64_t lastShown, bool everShown, int64_t now) {
    if (!messageOfTheDayExists(showInterval)) return false;
    return !everShown || now - lastShown >= int64_t(showInterval);
}

} // namespace gameAPI
