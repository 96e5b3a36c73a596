// Decorations of a star base: loaded from the server, bought and sold by the player, placed and
// removed by the tutorial, moved by the player and the developer; the star base owns them.
#pragma once

#include "native/math/vec.h"
#include "sources/gameapi/logic/baseobject/base_object.h"
#include "sources/gameapi/protocol/rules/decorations_rules.h"

namespace game_logic::decorations {
class Decoration;
}

namespace gameAPI {

class Decoration : public BaseObjectUID {
public:
    static constexpr int numDecorationTypes = decorations::numDecorationTypes;

    Decoration(uint32_t uid, int type, StarBase* starBase, const math::Vec2& cell);

    // A decoration of a server record at its position + 2, registered; null for a type outside
    // the kinds or when the base has no room.
    static Decoration* create(const game_logic::decorations::Decoration& record, StarBase* starBase);
    // The player's purchase within the kind's limit for crystals; null when refused, and then
    // nothing is paid or sent. One the map cannot place was paid and reported: it is sold back.
    static Decoration* buy(int type, StarBase* starBase, const math::Vec2& cell);
    // The tutorial's decoration: placed without price or limit. One the map cannot place was
    // reported: it is removed again.
    static Decoration* tutor_create(int type, StarBase* starBase, const math::Vec2& cell);
    // Ends the decoration now (it leaves the base's list, its script handles go dead) and frees
    // it at the safe point; null-safe, nothing once its end has run.
    static void destroy(Decoration* decoration);

    int getObjectType() const override { return otDecoration; }
    bool hasDrone() const override { return false; }
    int droneUID() const override { return -1; }
    int getType() const { return mType; }
    int getDecorationType() const { return mType; }
    const math::Vec2& getPosition() const { return mCell; }
    void setCellPosition(const math::Vec2& cell) { mCell = cell; }
    bool setPosition(const math::Vec2& cell);
    bool dev_setPosition(const math::Vec2& cell);
    static bool canSell() { return true; }
    bool sell();       // deletes the decoration when true
    bool tutor_sell(); // deletes the decoration when true

    static const char* getTypeName(int type);
    static int getTypeByName(const char* name);
    static int getSizeByType(int type);
    static int typeToProto(int type);
    static int typeFromProto(int wire);
    static int getInfo_costCrystalsCount(int type);
    static int getInfo_maxCount(int type, int headquartersLevel);

protected:
    ~Decoration() override = default;
    void onEnd() override;

private:
    static Decoration* place(int type, uint32_t uid, StarBase* starBase, const math::Vec2& cell);
    // The map object of a new decoration; false when the map deleted it.
    static bool establish(Decoration* decoration);
    // The map object of a decoration placed and reported; when the map refuses it, it is taken
    // back with the action and the refund, unless it left with an action of its own meanwhile.
    // Null when it does not stand.
    static Decoration* establishOrTakeBack(Decoration* decoration, int action, int refund);
    void sendPlacement(int action) const;
    void leave(int action, int refund); // action, refund, announcement, deletion

    int mType;
    math::Vec2 mCell;
    bool mRegistered = false;
    bool mLeft = false; // left the base with an action of its own (sold or removed)
};

} // namespace gameAPI
