// News: items with a picture and texts in 14 languages, private messages and the message of the
// day, fetched with one state request at most once per wall-clock hour (or when forced), cached
// on disk so they show at once after a restart, with each item's picture downloaded into the
// documents storage. Views, votes and clicks are reported to the server. Scripts read it through
// the news_ functions; event 144 tells them unseen news (all pictures ready) or a private
// message is waiting. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Material;

namespace gameAPI {
namespace news {

constexpr int kNumLanguages = 14;
// The product's community pages, opened by an item's forum link when it names no thread.
constexpr const char* kRussianCommunityPage = "https://orlq.example/community/ru";
constexpr const char* kCommunityPage = "https://orlq.example/community";

struct NewsItem {
    std::string id;
    bool playerSee = false;
    int64_t startTime = 0;
    int64_t endTime = 0;
    int64_t eventStartTime = 0;
    std::string pictureUrl;
    bool downloading = false;
    std::string pictureName; // "<id>.png" once the picture is on disk
    std::string titles[kNumLanguages];
    std::string descriptions[kNumLanguages];
    int64_t likeCount = 0; // the server's counts reach 2^32 - 1
    int64_t dislikeCount = 0;
    bool canVote = true;
    std::string forumUrl;
};

struct PrivateMessage {
    std::string id;
    std::string titles[kNumLanguages];
    std::string descriptions[kNumLanguages];
    std::string forumUrl;
};

void init();     // folder, cache, active list, then a state request
void shutdown(); // forgets everything and stops listening
void onEvent(uint8_t eventId, void* data);
bool requestState(bool force); // true when a request was made
// Replaces news and messages by an answer (also the cached one); false when it does not parse.
bool load(const void* data, uint32_t size);
void loadCache();
void updateActiveNews();
std::string picturePath(const std::string& id); // "news/<id>[@2x].png"

// Script side; names look up the active news only.
bool hasNewNews();
int getNumNews();
const char* getNewsName(int index);
bool isNewsPlayerSee(const char* name);
bool setNewsPlayerSee(const char* name);
int getNewsStartTime(const char* name);
int getNewsEventStartTime(const char* name);
Material* createNewsImage(const char* name);
const char* getNewsTitle(const char* name, int language);
const char* getNewsDesc(const char* name, int language);
int64_t getNewsLikeCount(const char* name);
int64_t getNewsDisikeCount(const char* name);
bool isNewsVoted(const char* name);
bool newsVote(const char* name, bool like);
bool openNewsForum(const char* name);
bool hasPrivateMessage();
const char* getPrivateMessageTitle(int language);
const char* getPrivateMessageDesc(int language);
const char* getPrivateMessageForumURL();
bool popPrivateMessage();
bool openPrivateMessageForumAndPop();
bool openPrivateMessageSupportAndPop();
bool hasMessageOfTheDay();
const char* getMessageOfTheDayText(int language);
int updateMessageOfTheDayTime();

// Inspection.
const std::vector<NewsItem*>& getNews();
const std::vector<NewsItem*>& getActiveNews();
bool isStateRequestActive();

} // namespace news
} // namespace gameAPI
