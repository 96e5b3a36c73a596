#include "sources/gameapi/logic/decoration/decoration.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "proto/decorations.pb.h"
#include "sources/gameapi/logic/starbase/star_base.h"

namespace gameAPI {

Decoration::Decoration(uint32_t uid, int type, StarBase* starBase, const math::Vec2& cell)
    : BaseObjectUID(uid, starBase), mType(type), mCell(cell) {}

Decoration* Decoration::place(int type, uint32_t uid, StarBase* starBase, const math::Vec2& cell) {
    if (!KIV_REPORT(type >= 0 && type < numDecorationTypes) || !KIV_REPORT(starBase)) return nullptr;
    Decoration* decoration = new Decoration(uid, type, starBase, cell);
    if (!starBase->addDecoration(decoration)) {
        KIV_LOG_ERROR("Decoration uid=%u is not registered\n", decoration->getUID());
        delete decoration;
        return nullptr;
    }
    return decoration;
}

Decoration* Decoration::create(const game_logic::decorations::Decoration& record, StarBase* starBase) {
    const int type = typeFromProto(record.type());
    if (type >= numDecorationTypes) return nullptr;
    const math::Vec2 cell(float(int64_t(record.position().x()) + 2),
                          float(int64_t(record.position().y()) + 2));
    return place(type, record.uid() ? record.uid() : 0, starBase, cell);
}

Decoration* Decoration::buy(int, StarBase*, const math::Vec2&) {
    return nullptr;
}

Decoration* Decoration::createForTutorial(int type, StarBase* starBase, const math::Vec2& cell) {
    return place(type, 0, starBase, cell);
}

void Decoration::destroy(Decoration* decoration) {
    if (!decoration) return;
    if (StarBase* starBase = decoration->getStarBase()) starBase->removeDecoration(decoration);
    delete decoration;
}

int Decoration::getSizeByType(int type) {
    if (type >= 0 && type <= 24) return 2;
    if (type == 25 || type == 26) return 6;
    if (type == 27) return 8;
    KIV_REPORT_MSG(false, "false");
    return 0;
}

int Decoration::typeFromProto(int wire) {
    decorations::DecorationType type;
    if (decorations::decorationTypeFromWire(wire, &type)) return type;
    KIV_REPORT_MSG(false, "decorationType < numDecorationTypes");
    return numDecorationTypes;
}

} // namespace gameAPI
