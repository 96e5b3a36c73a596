#include "sources/gameapi/protocol/rules/offer_resources_rules.h"

#include "native/core/log.h"
#include "proto/special_offers.pb.h"

namespace gameAPI {
namespace special_offers {

namespace {

namespace wire = game_logic::special_offers;
using UrlList = google::protobuf::RepeatedPtrField<wire::ResourceUrlWithFormat>;

constexpr int32_t kFallbackLocalisation = 1;

const UrlList& chosenList(const wire::ResourceUrl& urls, bool hd) {
    return hd ? urls.hd_urls() : urls.sd_urls();
}

bool firstOfFormat(const UrlList& list, std::string_view lower, std::string_view upper,
                   const std::string** url) {
    for (const wire::ResourceUrlWithFormat& entry : list) {
        if (entry.format() == lower || entry.format() == upper) {
            *url = &entry.url();
            return true;
        }
    }
    return false;
}

bool takeUrl(const std::string& url, size_t capacity, std::string* out) {
    if (url.size() > capacity) {
        KIV_LOG_ERROR("offer url of %zu bytes is longer than %zu\n", url.size(), capacity);
        return false;
    }
    if (out) *out = url;
    return true;
}

// Walks the list once: entries in the client's language replace the choice, fallback-language
// entries fill it while it is empty. A taken entry that gives no URL empties the choice when
// emptyOnMiss is set, and is passed over otherwise.
template <class Entry, class Rule>
bool chooseByLanguage(const google::protobuf::RepeatedPtrField<Entry>& list, int32_t language, Rule rule,
                      bool emptyOnMiss, std::string* out) {
    bool chosen = false;
    std::string choice;
    for (const Entry& entry : list) {
        int32_t entryLanguage = -1;
        const bool matches =
            languageOfLocalisation(entry.localisation(), &entryLanguage) && entryLanguage == language;
        if (!matches && (chosen || entry.localisation() != kFallbackLocalisation)) continue;
        std::string url;
        if (!rule(entry, &url)) {
            if (emptyOnMiss) {
                choice.clear();
                chosen = false;
            }
            continue;
        }
        choice = std::move(url);
        chosen = true;
    }
    if (chosen && out) *out = std::move(choice);
    return chosen;
}

} // namespace

bool chooseImageUrl(const wire::ResourceUrl& urls, bool preferHd, std::string* out) {
    const UrlList& list = chosenList(urls, preferHd);
    const std::string* url = nullptr;
    if (!firstOfFormat(list, "webp", "WEBP", &url) && !firstOfFormat(list, "png", "PNG", &url)) return false;
    return takeUrl(*url, kImageUrlCapacity, out);
}

bool choosePackageUrl(const wire::ResourceUrl& urls, bool highPerformance, std::string* out) {
    const UrlList& list = chosenList(urls, highPerformance);
    if (list.empty()) return false;
    return takeUrl(list.Get(0).url(), kPackageUrlCapacity, out);
}

bool languageOfLocalisation(int32_t localisation, int32_t* language) {
    // 1 to 13 are the client's languages in order; 14 is valid on the wire but matches none.
    if (localisation < 1 || localisation > 13) return false;
    if (language) *language = localisation - 1;
    return true;
}

bool chooseBackgroundUrl(const google::protobuf::RepeatedPtrField<wire::LocalisedBackground>& list,
                         int32_t language, bool preferHd, std::string* out) {
    return chooseByLanguage(
        list, language,
        [preferHd](const wire::LocalisedBackground& entry, std::string* url) {
            return chooseImageUrl(entry.image_url(), preferHd, url);
        },
        true, out);
}

bool chooseVideoUrl(const google::protobuf::RepeatedPtrField<wire::LocalisedVideo>& list, int32_t language,
                    bool highPerformance, std::string* out) {
    return chooseByLanguage(
        list, language,
        [highPerformance](const wire::LocalisedVideo& entry, std::string* url) {
            return choosePackageUrl(entry.zip_url(), highPerformance, url);
        },
        false, out);
}

bool fullOfferUrl(std::string_view baseAddress, std::string_view url, std::string* out) {
    std::string full;
    if (url.substr(0, 4) == "http") {
        full = url;
    } else {
        if (!baseAddress.empty() && baseAddress.back() == '/') baseAddress.remove_suffix(1);
        if (!url.empty() && url.front() == '/') url.remove_prefix(1);
        full.reserve(baseAddress.size() + 1 + url.size());
        full += baseAddress;
        full += '/';
        full += url;
    }
    if (full.size() >= kFullUrlLimit) {
        KIV_LOG_ERROR("Couldn't construct URL because url are too long (>%d)!\n", int(kFullUrlLimit - 1));
        return false;
    }
    if (out) *out = std::move(full);
    return true;
}

} // namespace special_offers
} // namespace gameAPI
