// Decorations of a star base: loaded from the server, bought by the player or placed by the
// tutorial; the star base owns them.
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
    // A decoration bought by the player; its price and limits come with the decorations.
    static Decoration* buy(int type, StarBase* starBase, const math::Vec2& cell);
    // The tutorial's decoration: placed without payment.
    static Decoration* createForTutorial(int type, StarBase* starBase, const math::Vec2& cell);
    // Unregisters and deletes; null-safe.
    static void destroy(Decoration* decoration);

    int getObjectType() const override { return otDecoration; }
    bool hasDrone() const override { return false; }
    int droneUID() const override { return -1; }
    int getType() const { return mType; }
    const math::Vec2& getPosition() const { return mCell; }
    void setCellPosition(const math::Vec2& cell) { mCell = cell; }
    static int getSizeByType(int type);
    static int typeToProto(int type) { return type + 1; }
    static int typeFromProto(int wire);

private:
    static Decoration* place(int type, uint32_t uid, StarBase* starBase, const math::Vec2& cell);
    int mType;
    math::Vec2 mCell;
};

} // namespace gameAPI
