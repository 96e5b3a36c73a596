// The sign-in offer: once heroes are open, a player who signs in with a provider may apply the
// offer once; the server answers with the player's modules and artifacts, which replace the
// inventory and the artifact list. The offer's countdown starts when the player first sees it.
// Without a provider the object is not valid: only seeOffer and the queries act.
#pragma once

#include "native/core/event.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/protocol/protocol.h"

namespace GSProtocol {
struct Request;
}
namespace game_logic::profile_data {
class ProfileData;
}

namespace gameAPI {

class Authorization : public StarBaseModule, public event::Listener {
public:
    enum Type { FACEBOOK = 0, GOOGLE_PLAY = 1, GAME_CENTER = 2, NONE = 3 };

    // A sign-in provider of the platform.
    class Provider {
    public:
        virtual ~Provider() = default;
        virtual int getType() const = 0; // FACEBOOK .. GAME_CENTER
        virtual bool isLoggedIn() const = 0;
        virtual void login() = 0;
        virtual void logout() = 0;
    };

    explicit Authorization(StarBase* starBase, Provider* provider = nullptr); // provider not owned
    ~Authorization() override;

    void load(const game_logic::profile_data::ProfileData* profile);
    void onEvent(uint8_t eventId, void* data) override;

    bool isValid() const { return mType != NONE; }
    int getType() const { return mType; }
    bool isLoggedIn() const;
    bool login(bool);
    bool logout();
    int getOfferRemainTime() const;
    bool isOfferExpired() const;
    bool isOfferUsed() const;
    bool isOfferAvaliable() const;
    bool applyOffer();
    void seeOffer();

private:
    void onApplyFinished(const void* data, uint32_t size, bool completed);

    Provider* mProvider;
    int mType = NONE;
    bool mIsUsed = false;
    int mDuration = 0;
    int64_t mEndTime = 0;
    protocol::HeldRequest mRequestHandle;
    bool mLoginRequested = false;
};

} // namespace gameAPI
