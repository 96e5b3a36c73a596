// The default sprite shader item: textured, vertex-coloured quads with the "sprite" program. One
// shared instance serves every sprite; the quads' placement and colour are in their vertices.
#pragma once

#include "native/graphics/2d/ssi/ssi_program.h"

class SSISpriteDefault : public ssi::SharedItem<SSISpriteDefault> {
public:
    static constexpr int kUID = SSI_SPRITE_DEFAULT;
    static const ssi::ProgramDesc kProgram;

    void apply(Sprite* sprite, const glm::mat4* projection, const void* vertices) override;
};
