/*
 * Copies GLEW's entry points into gGL by expanding the function list once. A null entry is logged
 * by name and makes the result false, but loading goes on, so one run reports all missing
 * functions.
 */
#include "native/graphics/render/es/gl_api.h"

#include "native/core/log.h"

GLApi gGL{};

bool loadGLApi() {
    bool complete = true;
#define KIV_GL_LOAD(member, function)                                                                        \
    gGL.member = function;                                                                                   \
    if (!gGL.member) {                                                                                       \
        KIV_LOG_ERROR("OpenGL entry point %s is missing\n", #function);                                      \
        complete = false;                                                                                    \
    }
    KIV_GL_FUNCTIONS(KIV_GL_LOAD)
#undef KIV_GL_LOAD
    return complete;
}
