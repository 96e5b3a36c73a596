/*
 * Opens one hidden window and OpenGL context on first use, keeps them for the whole process and
 * gives each test its own framebuffer. SetUp creates and clears the target, the test draws and
 * reads it back, and TearDown unbinds and deletes it. gAllowErrors links a test to the debug
 * callback and is cleared on both sides of each test, so permission for errors does not carry
 * over.
 */
#include "tests/support/gl_fixture.h"

#include <GL/glew.h>
#include <SDL.h>

#include <cstdio>

// SDL's video start connects to D-Bus, whose library keeps a read buffer it never frees.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace test {
namespace {

SDL_Window* gWindow = nullptr;
SDL_GLContext gContext = nullptr;
bool gAllowErrors = false;

void GLAPIENTRY onDebugMessage(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message,
                               const void*) {
    // Only messages of the error type fail a test; warnings and performance hints are ignored.
    if (type == GL_DEBUG_TYPE_ERROR && !gAllowErrors) ADD_FAILURE() << "GL error: " << message;
}

// One window and context for the whole test program.
bool openContext() {
    if (gContext) return true;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return false;
    }
    // SDL reads these attributes while creating the window and context, so they must be set first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    gWindow = SDL_CreateWindow("gl tests", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!gWindow) return false;
    gContext = SDL_GL_CreateContext(gWindow);
    if (!gContext || SDL_GL_MakeCurrent(gWindow, gContext) != 0) return false;
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) return false;
    glGetError(); // GLEW's probing may leave one behind
    // Without debug output no callback is installed, and GL errors do not fail a test by
    // themselves.
    if (GLEW_KHR_debug || GLEW_VERSION_4_3) {
        glEnable(GL_DEBUG_OUTPUT);
        // Makes the callback run inside the GL call that failed, so the failure lands in the test
        // that caused it.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(&onDebugMessage, nullptr);
    }
    return true;
}

} // namespace

void GLFixture::SetUp() {
    ASSERT_TRUE(openContext()) << SDL_GetError();
    gAllowErrors = false;
    glGenFramebuffers(1, &mFramebuffer);
    glGenRenderbuffers(1, &mColor);
    glGenRenderbuffers(1, &mDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, mColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, mDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kWidth, kHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mDepth);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, kWidth, kHeight);
    // A fresh state for every case.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // glClear obeys the depth mask, so writing must be on again before the clear below.
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GLFixture::TearDown() {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &mColor);
    glDeleteRenderbuffers(1, &mDepth);
    glDeleteFramebuffers(1, &mFramebuffer);
    gAllowErrors = false;
    // GL may hold several error flags and returns one per call; draining them keeps them out of
    // the next test.
    while (glGetError() != GL_NO_ERROR) {
    }
}

std::vector<uint32_t> GLFixture::readPixels() const {
    std::vector<uint32_t> bottomUp(kWidth * kHeight), topDown(kWidth * kHeight);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL's first row is the bottom one: with 64 rows, row 0 of the result comes from row 63.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            topDown[y * kWidth + x] = bottomUp[(kHeight - 1 - y) * kWidth + x];
    return topDown;
}

Rgba GLFixture::pixel(int x, int y) const {
    uint8_t p[4] = {};
    // The same flip for a single pixel: y = 0 reads GL's row 63.
    glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

void GLFixture::allowGLErrors(bool allow) {
    gAllowErrors = allow;
}

} // namespace test
