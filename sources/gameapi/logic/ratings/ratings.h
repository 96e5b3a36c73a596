// The rating lists (global, country, corporations) and player profiles from the game server: one
// request of each kind at a time, the last answer of each kind kept, and their plist forms for the
// scripts. The state is module-wide and lives for the whole run.
#pragma once

#include "native/core/plist/elem.h"
#include "sources/gameapi/logic/ratings/rating_records.h"

#include <cstdint>
#include <vector>

namespace gameAPI {
namespace ratings {

// The entries one rating list keeps; an answer's further entries are refused with one log line.
// The scripts get a list whole as one plist form, rebuilt at each fetch, to show a row per entry.
inline constexpr int kMaxRatingEntries = 1000;

// One rating list: its season state, entries in the server's order, season and cached plist form.
template <class Entry> struct RatingData {
    int mSeasonState = 1;
    std::vector<Entry> mEntries;
    SeasonInfo mSeasonInfo;
    plist::Elem mPlist;
};

void init();    // registers for the request and star-base events; nothing when done already
void release(); // forgets the requests, unregisters, clears the lists
void onEvent(uint8_t eventId, void* data);

// Requests: false while one of the kind waits or when the request could not be made. A list whose
// plist form is cached is answered at once from memory.
bool getGlobalRating();
bool getCountryRating(const char* playerId);
bool getCorporationsRating();
bool getPlayerProfile(const char* playerId); // "" asks for the own player's profile

// The plist forms, rebuilt at each call; a form stays valid until its next rebuild or clear.
plist::Elem globalRatingData();
plist::Elem countryRatingData();
plist::Elem corporationRatingData();
plist::Elem playerProfileData();

void clear();      // the lists emptied, every cached form destroyed
void tutorShown(); // the rating tutorial is done

const RatingData<PlayerRatingsInfo>& getGlobalRatingData();
const RatingData<PlayerRatingsInfo>& getCountryRatingData();
const RatingData<CorporationRatingInfo>& getCorporationsRatingData();

} // namespace ratings
} // namespace gameAPI
