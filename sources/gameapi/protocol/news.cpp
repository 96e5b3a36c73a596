/*
 * Keeps the news feed, private messages and message of the day that the game server hands out, and
 * offers them to scripts. requestState() asks the server, onEvent() picks out its answer, and
 * load() replaces everything held; the accepted answer is then cached on disk, and init() feeds
 * that cache through the same load(). Each item's picture is fetched separately, and
 * updateActiveNews() lists an item once its picture is on disk and the time is within its window.
 * The by-name functions search that active list, so an item still waiting for its picture is
 * unknown to scripts. All state is in file-level variables without locks.
 */
#include "sources/gameapi/protocol/news.h"

#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/core/time.h"
#include "native/graphics/material.h"
#include "native/graphics/textureloader.h"
#include "native/lua/script_material.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/network/protocol/answer_door.h"
#include "native/network/stream/network_stream.h"
#include "native/resources/localization.h"
#include "proto/gs_protocol.pb.h"
#include "proto/news.pb.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/rules/news_rules.h"

#include <algorithm>
#include <cstring>

namespace gameAPI {
namespace news {
namespace {

constexpr const char* kFolder = "news";
constexpr const char* kInfoFile = "news/last.info";
constexpr const char* kDataFile = "news/last.data";
// The news items and private messages one answer may hold; each item keeps its texts in every
// language and a picture on disk, so the rest of an answer is refused.
constexpr int kMaxNews = 64;
constexpr int kMaxPrivateMessages = 64;
// Registration and unregistration both walk this list, so a new event needs an entry here and a
// case in onEvent().
constexpr uint8_t kEvents[] = {EVENT_GS_REQUEST_FINISHED, EVENT_ACCOUNT_ID_CHANGED,
                               EVENT_APP_ENTERED_FOREGROUND, EVENT_STAR_BASE_READY};

// Owns the items. gActiveNews borrows pointers from it, so both must be emptied together.
std::vector<NewsItem*> gNews;
std::vector<NewsItem*> gActiveNews;
std::vector<PrivateMessage*> gMessages;
// 0 means there is no message of the day. The texts below may then still hold those of an earlier
// answer, which is why readers check the period first.
int gMotdPeriod = 0;
std::string gMotdTexts[kNumLanguages];
int gMotdLastTime = 0;
// The state request in flight, null when there is none. Its pointer serves to recognise the answer
// among all finished requests.
GSProtocol::Request* gStateRequest = nullptr;
// Hour since 1970 of the last accepted answer. -1 matches no current hour, so the first request of
// a run goes out.
int64_t gLastAnswerHour = -1;
bool gDebug = false;
std::string gPlayerName;
bool gRegistered = false;
// Set by init() and cleared by the first own base that becomes ready, so later bases do not set
// the debug flag and player name again.
bool gWaitingForOwnBase = false;

int64_t wallNow() {
    return kiv_time::getSecondsSince1970();
}

bool validLanguage(int language) {
    return KIV_REPORT_MSG(language >= 0 && language < kNumLanguages, "language < numLanguages");
}

// Pictures and names reach the disk only through the checked helper.
bool checkedPath(const std::string& path) {
    file::Path full;
    return file::getCheckedFullPath(file::stDocuments, path.c_str(), full);
}

// Looks through the active items, not all of gNews. The list is as fresh as the last
// updateActiveNews(), so an item that expired since is still found. The pointer holds until the
// next load() or shutdown().
NewsItem* findNews(const char* name) {
    if (!KIV_REPORT_MSG(name && *name, "name && *name")) return nullptr;
    for (NewsItem* item : gActiveNews)
        if (item->id == name) return item;
    return nullptr;
}

// The folder is made at start; it is made again should it have gone since.
void ensureFolder() {
    if (!file::isDirectoryExists(file::stDocuments, kFolder))
        file::createDirectory(file::stDocuments, kFolder);
}

// Frees the items and messages, after which every pointer into their texts that a getter returned
// is dead. The period goes to 0 here, so an answer without a message of the day hides the previous
// one.
void clearAll() {
    for (NewsItem* item : gNews)
        delete item;
    for (PrivateMessage* message : gMessages)
        delete message;
    gNews.clear();
    gActiveNews.clear();
    gMessages.clear();
    gMotdPeriod = 0;
}

// Fire and forget: the answer to such a request is dropped by onEvent(), which follows up the
// state request alone.
void send(const char* path, const gs_protocol::KeyValues& args) {
    if (!GSProtocol::makeRequest(path, &args, GSProtocol::getDefaultQueue()))
        KIV_LOG_INFO("News request '%s' could not be made\n", path);
}

void sendWithId(const char* path, const char* key, const std::string& id) {
    gs_protocol::KeyValues args;
    args.addString(key, id.c_str());
    send(path, args);
}

// Stores when the message of the day was last due, under the key loadCache() reads back; the two
// must change together.
void saveInfo() {
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    if (!root) return;
    plist::Elem(root).addInt("mod_last_time", gMotdLastTime);
    uint32_t size = 0;
    // The saved bytes are a separate block: the tree can be released before they are written, and
    // they need their own kiv_free() on every path below.
    void* bytes = plist::save(root, true, &size);
    plist::Element::release(root);
    if (!bytes) return;
    ensureFolder();
    if (!file::writeData(file::stDocuments, kInfoFile, file::Reader::Document, bytes, size, true, false))
        KIV_LOG_ERROR("News info could not be written\n");
    kiv_free(bytes);
}

// The news make room by age with their pictures: an item whose picture goes has none on disk
// again. The answer, the info and the picture being written stay.
bool forgetPicture(const char* path, void* writing) {
    // Returning false keeps the file. Without this line, making room for a picture could cost the
    // cached answer or the stored time.
    if (strcmp(path, kDataFile) == 0 || strcmp(path, kInfoFile) == 0) return false;
    // A file that matches no item falls through to true and may go.
    for (NewsItem* item : gNews)
        if (picturePath(item->id) == path) {
            if (item == writing) return false;
            // The item stays in gActiveNews for the moment; onPictureDownloaded() rebuilds that
            // list once its writes are done.
            item->pictureName.clear();
        }
    return true;
}

// Writes a downloaded picture for the item; its picture name is set when that succeeded.
void writePicture(NewsItem* item, const uint8_t* data, unsigned size) {
    // Cleared before anything can fail. After a failed write the name stays empty, so the item
    // remains out of the active list, and the load() of a later answer tries the picture again.
    item->downloading = false;
    const std::string path = picturePath(item->id);
    ensureFolder();
    // Room is made before the write, with the item passed along so that forgetPicture() does not
    // give up the file being replaced.
    file::makeRoomByAge(file::stDocuments, kFolder, disk::Kind::news, size, &forgetPicture, item);
    if (!checkedPath(path) || !file::writeData(file::stDocuments, path.c_str(), file::Reader::Texture, data,
                                               uint32_t(size), true, false)) {
        KIV_LOG_ERROR("News picture of '%s' could not be written\n", item->id.c_str());
        return;
    }
    item->pictureName = item->id + ".png";
}

void onPictureDownloaded(const char* url, uint8_t* data, unsigned size, bool*, bool ok) {
    // Items are matched by URL, not by a kept pointer, because load() may have deleted and rebuilt
    // them all while the download ran.
    if (url && data && size > 0 && ok) {
        // One download serves every item still waiting for the URL.
        for (NewsItem* item : gNews)
            if (item->pictureUrl == url && item->pictureName.empty()) writePicture(item, data, size);
    } else if (url) {
        KIV_LOG_WARNING("News picture download of '%s' failed\n", url);
    }
    // A new picture can complete the set that EVENT_NEWS_READY waits for, and room made for it can
    // have taken another item's picture.
    updateActiveNews();
}

// Begins the download unless one for the same URL is running. If two items share a URL, the first
// starts it and the second just sets its flag; if the first could not start, its flag is false and
// the second tries itself.
void startPicture(NewsItem* item) {
    if (item->pictureUrl.empty() || !checkedPath(picturePath(item->id))) return;
    for (const NewsItem* other : gNews)
        if (other != item && other->downloading && other->pictureUrl == item->pictureUrl) {
            item->downloading = true; // that download serves this item too
            return;
        }
    item->downloading = network_stream::startRequest(item->pictureUrl.c_str(), &onPictureDownloaded);
}

// Copies one text for each language into strings of our own, since the parsed answer they come
// from dies with load(). Taking the array by reference makes the compiler refuse one of another
// length.
template <class Texts> void fillTexts(std::string (&out)[kNumLanguages], const Texts& textOf, uint32_t max) {
    for (int language = 0; language < kNumLanguages; ++language)
        out[language] = std::string(heldText(textOf(language), max));
}

void onStateAnswer(const GSProtocol::Response& response) {
    // Cleared before the status is looked at; otherwise one failed answer would block every later
    // requestState().
    gStateRequest = nullptr;
    if (response.status != sCompleted) {
        KIV_LOG_INFO("News state request failed: %s (%s)\n", response.errorName, response.errorMessage);
        return;
    }
    // Loaded before it is cached, so an answer that cannot be parsed never replaces a readable
    // cache.
    if (!load(response.data, response.dataSize)) {
        KIV_LOG_INFO("News state answer could not be read\n");
        return;
    }
    ensureFolder();
    if (!response.data || response.dataSize == 0) {
        // No news: an older cache must not bring its news back at the next start.
        if (file::isExists(file::stDocuments, kDataFile) && !file::remove(file::stDocuments, kDataFile))
            KIV_LOG_ERROR("News cache could not be removed\n");
    } else if (!file::writeData(file::stDocuments, kDataFile, file::Reader::Document, response.data,
                                response.dataSize, true, false)) {
        KIV_LOG_ERROR("News cache could not be written\n");
    }
    // Reached for accepted answers alone. A failed or unreadable one leaves the old hour, and the
    // next unforced request may go out at once.
    gLastAnswerHour = wallNow() / 3600;
}

} // namespace

std::string picturePath(const std::string& id) {
    return std::string(kFolder) + "/" + id + (TextureLoader::use2xTextures() ? "@2x" : "") + ".png";
}

namespace {

// The folder's files the cached answer does not list: its info, its answer and its items' pictures.
bool isListed(const char* path, void*) {
    if (strcmp(path, kDataFile) == 0 || strcmp(path, kInfoFile) == 0) return true;
    for (const NewsItem* item : gNews) {
        // Both resolutions count as listed, whichever this run uses, so a picture saved under the
        // other setting is not swept away.
        const std::string base = std::string(kFolder) + "/" + item->id;
        if (path == base + ".png" || path == base + "@2x.png") return true;
    }
    return false;
}

} // namespace

// Order matters: the cache is loaded before the sweep, because isListed() looks in gNews. Swept
// first, with gNews still empty, the folder would lose every picture. The handlers are registered
// once even if init() runs again.
void init() {
    if (!gRegistered)
        for (uint8_t id : kEvents)
            event::registerCallback(id, &onEvent);
    gRegistered = true;
    gWaitingForOwnBase = true;
    ensureFolder();
    loadCache();
    file::removeUnlisted(file::stDocuments, kFolder, disk::Kind::news, &isListed, nullptr);
    updateActiveNews();
    requestState(false);
}

void shutdown() {
    if (gRegistered)
        for (uint8_t id : kEvents)
            event::unregisterCallback(id, &onEvent);
    gRegistered = false;
    clearAll();
    // Forgetting the request makes onEvent() ignore its answer should that still arrive, and the
    // hour reset below lets the next init() ask again within the same hour.
    gStateRequest = nullptr;
    gLastAnswerHour = -1;
    gMotdLastTime = 0;
}

// Asks at most once per clock hour after an accepted answer; force skips that check but not the
// one for a request in flight. Hours are whole divisions by 3600: an answer at second 7199 belongs
// to hour 1, so a request at 7200, hour 2, is allowed. Returns true when a request was made.
bool requestState(bool force) {
    if (gStateRequest) return false;
    const int64_t hour = wallNow() / 3600;
    if (hour == gLastAnswerHour && !force) return false;
    gs_protocol::KeyValues args;
    args.addValue("is_debug", gDebug);
    gStateRequest = GSProtocol::makeRequest("/proto_gs_api/news/state", &args, GSProtocol::getDefaultQueue());
    return gStateRequest != nullptr;
}

void onEvent(uint8_t eventId, void* data) {
    switch (eventId) {
    case EVENT_ACCOUNT_ID_CHANGED:
        requestState(true);
        break;
    case EVENT_APP_ENTERED_FOREGROUND:
        requestState(false);
        break;
    case EVENT_STAR_BASE_READY: {
        const auto* base = static_cast<const StarBase*>(data);
        // A base that is not the player's own leaves the flag set, so the wait goes on.
        if (!gWaitingForOwnBase || !base || base->getMode() != profile::modeOwn) break;
        gWaitingForOwnBase = false;
        // Flag and name are taken before the request: the first is sent with it, and the second is
        // put into private messages when the answer is loaded. Messages loaded earlier keep the
        // text they were given.
        gDebug = base->canManageOwnStarBase();
        gPlayerName = const_cast<StarBase*>(base)->getPlayerInfo()->getName();
        requestState(false);
        break;
    }
    case EVENT_GS_REQUEST_FINISHED: {
        const auto* response = static_cast<const GSProtocol::Response*>(data);
        // This event arrives for other requests too, such as those of send(), so the pointer must
        // match.
        if (response && gStateRequest && response->request == gStateRequest) onStateAnswer(*response);
        break;
    }
    default:
        break;
    }
}

// Replaces all news and messages with those of a serialized answer, from the network or the cache.
// False means nothing was changed, as parsing into a local object comes before any deletion. Null
// data with size 0 is accepted and empties the lists; null data with a size is refused, as is a
// size above INT32_MAX.
bool load(const void* data, uint32_t size) {
    game_logic::news::NewsServiceResponse answer;
    // An empty answer (no body) is a valid one without news.
    if ((!data && size > 0) || size > uint32_t(INT32_MAX) || !answer_door::parse(answer, data, size))
        return false;
    // Pictures of items the answer no longer carries go.
    for (const NewsItem* item : gNews) {
        if (item->pictureName.empty()) continue;
        // Has to run before clearAll(), which deletes the old items whose ids are compared here.
        // The comparison covers the answer's whole list, not just the part kept below.
        const bool kept =
            std::any_of(answer.news().begin(), answer.news().end(),
                        [&](const game_logic::news::News& n) { return n.news_id() == item->id; });
        const std::string path = picturePath(item->id);
        if (!kept && checkedPath(path)) file::remove(file::stDocuments, path.c_str());
    }
    clearAll();
    const bool doubleResolution = TextureLoader::use2xTextures();
    // The loops below take records from the front, so it is the tail of a long answer that is left
    // out.
    const int newsKept = keptRecords(answer.news_size(), kMaxNews, [&](int rest) {
        KIV_LOG_WARNING("News: %d of %d items are refused\n", rest, answer.news_size());
    });
    const int messagesKept = keptRecords(answer.private_messages_size(), kMaxPrivateMessages, [&](int rest) {
        KIV_LOG_WARNING("News: %d of %d private messages are refused\n", rest,
                        answer.private_messages_size());
    });
    for (int index = 0; index < newsKept; ++index) {
        const game_logic::news::News& news = answer.news(index);
        auto* item = new NewsItem();
        item->id = news.news_id();
        item->playerSee = news.player_see();
        item->startTime = news.publish_time();
        item->endTime = news.expire_time();
        item->likeCount = news.like_count();
        item->dislikeCount = news.dislike_count();
        item->canVote = !news.player_voted();
        item->forumUrl = heldText(news.forum_url(), kNewsUrlMax);
        item->eventStartTime = news.has_event_start_time() ? news.event_start_time() : 0;
        // The first image of the wanted resolution wins. With none, the URL stays empty, nothing
        // is downloaded, and the item can become active only if its file is already on disk.
        for (const game_logic::news::Image& image : news.images())
            if (image.image_type() == (doubleResolution ? game_logic::news::DOUBLE_RESOLUTION
                                                        : game_logic::news::NORMAL_RESOLUTION)) {
                item->pictureUrl = heldText(image.url(), kNewsUrlMax);
                break;
            }
        fillTexts(
            item->titles, [&](int l) { return newsTitle(news, l); }, kNewsTitleMax);
        fillTexts(
            item->descriptions, [&](int l) { return newsMessage(news, l); }, kNewsMessageMax);
        const std::string path = picturePath(item->id);
        // A picture left by an earlier run or answer is used as it is, without a download.
        if (checkedPath(path) && file::isExists(file::stDocuments, path.c_str()))
            item->pictureName = item->id + ".png";
        gNews.push_back(item);
        if (item->pictureName.empty()) startPicture(item);
    }
    for (int index = 0; index < messagesKept; ++index) {
        const game_logic::news::PrivateMessage& message = answer.private_messages(index);
        auto* held = new PrivateMessage();
        held->id = message.message_id();
        held->forumUrl = heldText(message.forum_url(), kNewsUrlMax);
        fillTexts(
            held->titles, [&](int l) { return privateMessageTitle(message, l); }, kNewsTitleMax);
        // Not done through fillTexts() because the text is built with the player's name, as known
        // at this moment.
        for (int language = 0; language < kNumLanguages; ++language)
            held->descriptions[language] =
                std::string(heldText(privateMessageText(message, language, gPlayerName), kNewsMessageMax));
        gMessages.push_back(held);
    }
    if (answer.has_message_of_the_day()) {
        const game_logic::news::MessageOfTheDay& motd = answer.message_of_the_day();
        // An interval the rule does not accept becomes 0, which hides the message although its
        // texts are filled in.
        gMotdPeriod = messageOfTheDayExists(motd.show_interval()) ? int(motd.show_interval()) : 0;
        fillTexts(
            gMotdTexts, [&](int l) { return messageOfTheDayText(motd, l); }, 511);
    }
    updateActiveNews();
    return true;
}

// Restores the last due time and the last answer. The two files are independent: either may be
// missing or unreadable without affecting the other.
void loadCache() {
    gMotdLastTime = 0;
    uint32_t size = 0;
    if (file::isExists(file::stDocuments, kInfoFile)) {
        void* data = file::readData(file::stDocuments, kInfoFile, file::Reader::Document, &size);
        if (data && plist::isPlist(data, size)) {
            plist::Element* root = plist::load(data, size);
            gMotdLastTime = plist::Elem(root).getElement("mod_last_time").getInt(0);
            plist::Element::release(root);
        }
        kiv_free(data);
    }
    if (file::isExists(file::stDocuments, kDataFile)) {
        void* data = file::readData(file::stDocuments, kDataFile, file::Reader::Document, &size);
        if (data && !load(data, size)) KIV_LOG_WARNING("News cache could not be read\n");
        kiv_free(data);
    }
}

// Rebuilds the active list, newest first, and announces the news when they can be shown complete.
// An item counts from its start time up to, but not including, its end time. Nothing here runs on
// a timer: an item reaching its start or end changes the list at the next call.
void updateActiveNews() {
    gActiveNews.clear();
    const int64_t now = wallNow();
    bool unseen = false;
    bool allPictures = true;
    for (NewsItem* item : gNews) {
        if (item->startTime > now || now >= item->endTime) continue;
        if (!item->playerSee) unseen = true;
        // An item in its window without a picture is left out and also holds back the event for
        // unseen news, even if the player has seen that item itself.
        if (item->pictureName.empty()) {
            allPictures = false;
            continue;
        }
        // Inserts before the first item that is not newer. Starts of 100, 300 and 200 give 100,
        // then 300 100, then 300 200 100; of two equal starts, the one later in the answer comes
        // first.
        auto at = std::find_if(gActiveNews.begin(), gActiveNews.end(),
                               [&](const NewsItem* other) { return other->startTime <= item->startTime; });
        gActiveNews.insert(at, item);
    }
    // Private messages need no picture, so a single one is enough to send the event. Listeners may
    // be told repeatedly, as each rebuild that meets the condition sends it.
    if ((unseen && allPictures) || !gMessages.empty()) event::send(EVENT_NEWS_READY, nullptr);
}

bool hasNewNews() {
    return std::any_of(gActiveNews.begin(), gActiveNews.end(),
                       [](const NewsItem* i) { return !i->playerSee; });
}
int getNumNews() {
    return int(gActiveNews.size());
}
const char* getNewsName(int index) {
    if (!KIV_REPORT_MSG(index >= 0 && index < int(gActiveNews.size()),
                        "index >= 0 && index < gActiveNews.size()"))
        return "";
    // The text belongs to the item and is gone after the next load(), so callers must not hold on
    // to it.
    return gActiveNews[size_t(index)]->id.c_str();
}
bool isNewsPlayerSee(const char* name) {
    const NewsItem* item = findNews(name);
    return item && item->playerSee;
}
bool setNewsPlayerSee(const char* name) {
    NewsItem* item = findNews(name);
    if (!item) return false;
    // Set locally at once, so hasNewNews() changes without waiting for the server. The next load()
    // takes the flag from its answer again.
    item->playerSee = true;
    sendWithId("/proto_gs_api/news/news_view", "news_id", item->id);
    return true;
}
int getNewsStartTime(const char* name) {
    const NewsItem* item = findNews(name);
    return item ? int(item->startTime) : 0;
}
int getNewsEventStartTime(const char* name) {
    const NewsItem* item = findNews(name);
    return item ? int(item->eventStartTime) : 0;
}
Material* createNewsImage(const char* name) {
    const NewsItem* item = findNews(name);
    if (!item || item->pictureName.empty()) {
        KIV_LOG_ERROR("Fail to create news icon, because it does not exists!\n");
        return nullptr;
    }
    // The picture's material is made once, its reference the script's (Material_release gives it
    // back); later calls share it without another.
    if (Material* made = Material::get(item->pictureName.c_str())) return made;
    if (!Material::hasRoom(item->pictureName.c_str(), true)) return nullptr; // the cap's line said it
    Material* imageMat = Material::create(item->pictureName.c_str(), kFolder, file::stDocuments);
    KIV_REPORT(imageMat);
    // The reference is added on creation only, in balance with the early return above, which adds
    // none.
    if (imageMat) imageMat->addScriptRef();
    return imageMat;
}
const char* getNewsTitle(const char* name, int language) {
    const NewsItem* item = findNews(name);
    if (!item || !validLanguage(language)) return "";
    return item->titles[language].c_str();
}
const char* getNewsDesc(const char* name, int language) {
    const NewsItem* item = findNews(name);
    if (!item || !validLanguage(language)) return "";
    return item->descriptions[language].c_str();
}
int64_t getNewsLikeCount(const char* name) {
    const NewsItem* item = findNews(name);
    return item ? item->likeCount : 0;
}
int64_t getNewsDisikeCount(const char* name) {
    const NewsItem* item = findNews(name);
    return item ? item->dislikeCount : 0;
}
bool isNewsVoted(const char* name) {
    const NewsItem* item = findNews(name);
    return item && !item->canVote;
}
bool newsVote(const char* name, bool like) {
    NewsItem* item = findNews(name);
    if (!item || !item->canVote) return false;
    // Count and flag change before the server has confirmed anything; the cleared flag makes a
    // second vote return false. The next load() replaces both with the answer's values.
    ++(like ? item->likeCount : item->dislikeCount);
    item->canVote = false;
    gs_protocol::KeyValues args;
    args.addString("news_id", item->id.c_str());
    args.addString("vote", like ? "like" : "dislike");
    send("/proto_gs_api/news/news_vote", args);
    return true;
}
bool openNewsForum(const char* name) {
    const NewsItem* item = findNews(name);
    if (!item) return false;
    // The click is reported first, whether or not the page then opens; the result returned is that
    // of opening it.
    sendWithId("/proto_gs_api/news/news_click_forum_thread", "news_id", item->id);
    const std::string link(
        forumLink(item->forumUrl, localization::getLanguage(), kRussianCommunityPage, kCommunityPage));
    return platform::openURL(link.c_str());
}
bool hasPrivateMessage() {
    return !gMessages.empty();
}
const char* getPrivateMessageTitle(int language) {
    if (gMessages.empty() || !validLanguage(language)) return "";
    return gMessages.front()->titles[language].c_str();
}
const char* getPrivateMessageDesc(int language) {
    if (gMessages.empty() || !validLanguage(language)) return "";
    return gMessages.front()->descriptions[language].c_str();
}
const char* getPrivateMessageForumURL() {
    return gMessages.empty() ? "" : gMessages.front()->forumUrl.c_str();
}
// Drops the first message and tells the server it was viewed. Title, text and URL pointers
// obtained for it end here, and the getters move on to the next message.
bool popPrivateMessage() {
    if (gMessages.empty()) return false;
    PrivateMessage* message = gMessages.front();
    // The id is read from the message, so this has to come before the delete.
    sendWithId("/proto_gs_api/news/private_message_view", "message_id", message->id);
    gMessages.erase(gMessages.begin());
    delete message;
    return true;
}
bool openPrivateMessageForumAndPop() {
    if (gMessages.empty()) return false;
    const PrivateMessage* message = gMessages.front();
    sendWithId("/proto_gs_api/news/private_message_click_forum_thread", "message_id", message->id);
    // The link is opened before the pop, which frees the string. An empty link is skipped, yet the
    // message still counts as viewed.
    if (!message->forumUrl.empty()) platform::openURL(message->forumUrl.c_str());
    return popPrivateMessage();
}
bool openPrivateMessageSupportAndPop() {
    if (gMessages.empty()) return false;
    sendWithId("/proto_gs_api/news/private_message_click_support", "message_id", gMessages.front()->id);
    return popPrivateMessage();
}
bool hasMessageOfTheDay() {
    return gMotdPeriod > 0;
}
const char* getMessageOfTheDayText(int language) {
    if (!KIV_REPORT_MSG(gMotdPeriod > 0, "can") || !validLanguage(language)) return "";
    return gMotdTexts[language].c_str();
}
// Returns the time the message was last due, moving it to now once the period has passed; a caller
// can tell by the changed value. With a last time of 1000 and a period of 3600, a call at 4599
// returns 1000 and one at 4600 stores and returns 4600. Without a message it returns 0.
int updateMessageOfTheDayTime() {
    if (gMotdPeriod <= 0) return 0;
    const int64_t now = GSProtocol::getServerTimeCurrent();
    if (now - int64_t(gMotdLastTime) >= int64_t(gMotdPeriod)) {
        // Clamped because the server time is 64 bits wide and the stored value is an int.
        gMotdLastTime = int(std::clamp<int64_t>(now, 0, INT32_MAX));
        saveInfo();
    }
    return gMotdLastTime;
}

// A reference to the live list: load() deletes the items behind it, so neither pointers nor
// iterators may be kept across a load.
const std::vector<NewsItem*>& getNews() {
    return gNews;
}
const std::vector<NewsItem*>& getActiveNews() {
    return gActiveNews;
}
bool isStateRequestActive() {
    return gStateRequest != nullptr;
}

} // namespace news
} // namespace gameAPI

namespace news_lua = gameAPI::news;
KIV_LUA_FUNCTION(news_hasNewNews, &news_lua::hasNewNews);
KIV_LUA_FUNCTION(news_getNumNews, &news_lua::getNumNews);
KIV_LUA_FUNCTION(news_getNewsName, &news_lua::getNewsName);
KIV_LUA_FUNCTION(news_isNewsPlayerSee, &news_lua::isNewsPlayerSee);
KIV_LUA_FUNCTION(news_setNewsPlayerSee, &news_lua::setNewsPlayerSee);
KIV_LUA_FUNCTION(news_getNewsStartTime, &news_lua::getNewsStartTime);
KIV_LUA_FUNCTION(news_getNewsEventStartTime, &news_lua::getNewsEventStartTime);
KIV_LUA_FUNCTION(news_createNewsImage, &news_lua::createNewsImage);
KIV_LUA_FUNCTION(news_getNewsTitle, &news_lua::getNewsTitle);
KIV_LUA_FUNCTION(news_getNewsDesc, &news_lua::getNewsDesc);
// The counts never go below 0; a vote may carry one past the wire's 2^32 - 1.
KIV_LUA_FUNCTION_AS(news_getNewsLikeCount, &news_lua::getNewsLikeCount, uint64_t(const char*));
KIV_LUA_FUNCTION_AS(news_getNewsDisikeCount, &news_lua::getNewsDisikeCount, uint64_t(const char*));
KIV_LUA_FUNCTION(news_isNewsVoted, &news_lua::isNewsVoted);
KIV_LUA_FUNCTION(news_newsVote, &news_lua::newsVote);
KIV_LUA_FUNCTION(news_openNewsForum, &news_lua::openNewsForum);
KIV_LUA_FUNCTION(news_hasPrivateMessage, &news_lua::hasPrivateMessage);
KIV_LUA_FUNCTION(news_getPrivateMessageTitle, &news_lua::getPrivateMessageTitle);
KIV_LUA_FUNCTION(news_getPrivateMessageDesc, &news_lua::getPrivateMessageDesc);
KIV_LUA_FUNCTION(news_getPrivateMessageForumURL, &news_lua::getPrivateMessageForumURL);
KIV_LUA_FUNCTION(news_popPrivateMessage, &news_lua::popPrivateMessage);
KIV_LUA_FUNCTION(news_openPrivateMessageForumAndPop, &news_lua::openPrivateMessageForumAndPop);
KIV_LUA_FUNCTION(news_openPrivateMessageSupportAndPop, &news_lua::openPrivateMessageSupportAndPop);
KIV_LUA_FUNCTION(news_hasMessageOfTheDay, &news_lua::hasMessageOfTheDay);
KIV_LUA_FUNCTION(news_getMessageOfTheDayText, &news_lua::getMessageOfTheDayText);
KIV_LUA_FUNCTION(news_updateMessageOfTheDayTime, &news_lua::updateMessageOfTheDayTime);
