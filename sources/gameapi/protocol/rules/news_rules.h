// News, private messages and the message of the day: which texts, pictures and links the
// player sees, which items are listed and when the message of the day is due.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game_logic::news {
class News;
class PrivateMessage;
class MessageOfTheDay;
class Image;
class NewsServiceResponse;
} // namespace game_logic::news

namespace gameAPI {

// Sizes the client holds, in bytes without the terminator.
constexpr uint32_t kNewsIdMax = 31;
constexpr uint32_t kNewsTitleMax = 511;
constexpr uint32_t kNewsMessageMax = 4099;
constexpr uint32_t kNewsUrlMax = 511;

// Texts in a language: the default text unless a per-language entry names that language
// exactly; of several such entries the later one counts.
std::string_view newsTitle(const game_logic::news::News& news, int32_t language);
std::string_view newsMessage(const game_logic::news::News& news, int32_t language);
std::string_view privateMessageTitle(const game_logic::news::PrivateMessage& message, int32_t language);
// The body, with every "%player_name%" of a per-language text replaced by playerName once known
// (empty playerName: unknown, left as it stands). The default text is never changed.
std::string privateMessageText(const game_logic::news::PrivateMessage& message, int32_t language,
                               std::string_view playerName);
std::string_view messageOfTheDayText(const game_logic::news::MessageOfTheDay& motd, int32_t language);
// Cuts a text to what the client holds, on a UTF-8 boundary.
std::string_view heldText(std::string_view text, uint32_t max);

// An item is listed while publish_time <= now < expire_time and its identifier fits.
bool isNewsListed(const game_logic::news::News& news, int64_t now);
// The listed items, newest publish_time first (equal times keep the answer's order).
std::vector<const game_logic::news::News*> listedNews(const game_logic::news::NewsServiceResponse& answer,
                                                      int64_t now);
// The first picture made for the display (double or normal resolution) whose address fits;
// null when there is none. An address too long to hold counts as no address.
const game_logic::news::Image* newsImage(const game_logic::news::News& news, bool doubleResolution);
// The link to open: the item's forum address when it is set and fits, else the community page
// of the language (one for Russian, one for the rest).
std::string_view forumLink(std::string_view forumUrl, int32_t language, std::string_view russianPage,
                           std::string_view otherPage);
// A message of the day exists only for intervals 1 to 2147483647 (read as signed 32 bits).
bool messageOfTheDayExists(uint32_t showInterval);
// Due when it exists and showInterval seconds have passed since it was last shown (or never).
bool isMessageOfTheDayDue(uint32_t showInterval, int64_t lastShown, bool everShown, int64_t now);

} // namespace gameAPI
