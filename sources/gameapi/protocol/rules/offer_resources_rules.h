// The art of special offers: which URL of a picture or video package the client takes, by
// format, resolution and language, and the full address it is loaded from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace google::protobuf {
template <typename T> class RepeatedPtrField;
} // namespace google::protobuf

namespace game_logic::special_offers {
class ResourceUrl;
class LocalisedBackground;
class LocalisedVideo;
} // namespace game_logic::special_offers

namespace gameAPI {
namespace special_offers {

constexpr size_t kImageUrlCapacity = 255;   // bytes of a chosen image URL
constexpr size_t kPackageUrlCapacity = 511; // bytes of a chosen video package URL
constexpr size_t kFullUrlLimit = 512;       // a full URL must stay below this length

// Image rule: the first "webp"/"WEBP" entry of the chosen list (hd_urls when double-resolution
// textures are preferred), else its first "png"/"PNG" entry. False when none, or when the URL is
// longer than kImageUrlCapacity (a cut URL would load the wrong file).
bool chooseImageUrl(const game_logic::special_offers::ResourceUrl& urls, bool preferHd, std::string* out);
// Package rule: the first entry of hd_urls (high performance) or sd_urls, whatever its format;
// false when the list is empty or the URL is longer than kPackageUrlCapacity.
bool choosePackageUrl(const game_logic::special_offers::ResourceUrl& urls, bool highPerformance,
                      std::string* out);

// The client language a protocol Localisation stands for (value − 1 for 1 to 13); false for 14,
// which matches no language, and for invalid values.
bool languageOfLocalisation(int32_t localisation, int32_t* language);
// Language rule over an offer's backgrounds: the last entry in the client's language wins; an
// entry with Localisation 1 serves while nothing is chosen. A taken entry that gives no image
// empties the choice (a later fallback entry may fill it again). False when nothing is chosen.
bool chooseBackgroundUrl(
    const google::protobuf::RepeatedPtrField<game_logic::special_offers::LocalisedBackground>& list,
    int32_t language, bool preferHd, std::string* out);
// The same rule over an offer's video packages, with the package rule; an entry without a
// package is passed over.
bool chooseVideoUrl(
    const google::protobuf::RepeatedPtrField<game_logic::special_offers::LocalisedVideo>& list,
    int32_t language, bool highPerformance, std::string* out);

// The address a chosen URL is loaded from: as it is when it begins with "http", otherwise the
// server's base address, exactly one slash and the URL. False (logged) when the result would
// reach kFullUrlLimit.
bool fullOfferUrl(std::string_view baseAddress, std::string_view url, std::string* out);

} // namespace special_offers
} // namespace gameAPI
