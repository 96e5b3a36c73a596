// GDPR agreements: the server says in the own profile whether the player must accept the terms
// of service, the privacy policy and the opting-out notice, until when, and which agreement ids
// the client must hold. The texts are downloaded, kept in one file per kind in the documents
// storage, shown by the scripts and accepted; the same module keeps and sends the player's
// e-mail address. Module state, main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game_logic::profile_data {
class ProfileData;
}

namespace gdpr {

enum AgreementType : int { TERMS_OF_SERVICE = 0, PRIVACY_POLICY = 1, OPTING_OUT = 2, numAgreementTypes = 3 };
constexpr int kNumLanguages = 14;

struct Agreement {
    int type = numAgreementTypes;
    int id = 0;
    int showed_timestamp = 0;
    int effective_timestamp = 0;
    int accept_timestamp = 0;
    std::string version;
    std::string player_uid;
    bool player_see = false;
    std::string names[kNumLanguages];
    std::string texts[kNumLanguages];
};

void init();     // loads the agreement files and listens for answers and account services
void shutdown(); // forgets the agreements and requests
// Takes e-mail, acceptance need, finish time and the ids to hold from an own profile; downloads
// the agreements when an id is not held for this player.
void loadFromProfile(const game_logic::profile_data::ProfileData& profile);
void onEvent(uint8_t eventId, void* data);
// Replaces the agreements by a downloaded list (agreements of an unknown type are skipped and
// logged) and saves them; false, with nothing changed, when it does not parse.
bool loadList(const void* data, uint32_t size);
bool save(); // every agreement to the file of its kind

bool hasAgreements(); // some are held and none is being downloaded
bool needAcceptAgreements();
bool needShowToPlayer();
void setPlayerSee();
// Sends the acceptance of every held agreement; saved once the server has completed it.
void accept();
void agreementsView(); // the "agreements_view" action while acceptance is needed
int getAcceptTimestamp();
const char* getEmail(); // null when none
// Sends the address; false when it is the stored one, a request is in flight or none was made.
bool setEmail(const char* email);
uint32_t getFinishTimestamp();

// Queries by kind: the first agreement of the kind, in the current language.
bool getAgreementSee(int kind);
void setAgreementSee(int kind);
const char* getAgreementText(int kind); // null when none
const char* getAgreementName(int kind);
const char* getAgreementVersion(int kind);
int getAgreementEffectiveTimestamp(int kind);

const std::vector<Agreement>& getAgreements();
bool isAcceptActive();  // an acceptance is waiting for the server
bool isRequestActive(); // the agreements download is in flight
bool isEmailActive();   // the e-mail request is in flight

// The file form of one agreement and back; false for a document that is no usable agreement
// (not a dict, or a kind outside the agreement types).
std::vector<uint8_t> agreementToFile(const Agreement& agreement);
bool agreementFromFile(const void* data, uint32_t size, Agreement* out);

} // namespace gdpr
