// The OpenGL entry points the back ends call, in one table filled from GLEW at start. Tests swap
// single entries for counting wrappers; pixel tests keep the real ones.
#pragma once

#include <GL/glew.h>

#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Around a driver call that compiles (shaders, and the variants Mesa builds at a draw): Mesa keeps
// a few of those blocks for good, in a driver without frame pointers that no leak suppression can
// name, so the leak check skips what the driver allocates in the scope. Nothing of ours is
// allocated inside one.
struct GLDriverCompileScope {
#if defined(__SANITIZE_ADDRESS__)
    // The leak checker keeps a nesting count per thread: while it is above zero, blocks allocated
    // by this thread stay out of the leak report. Allocations on another thread, such as a worker
    // started by the driver, are not covered. Two nested scopes raise the count to 2, and skipping
    // ends only when both have closed.
    GLDriverCompileScope() {
        __lsan_disable();
    }
    // Runs on every normal way out of the block, early returns included, so each disable gets its
    // enable. A scope left open would hide later leaks on this thread, and an enable without a
    // disable makes the checker stop the process. Keep the scope tight around the driver call,
    // because whatever else this thread allocates inside is skipped too.
    ~GLDriverCompileScope() {
        __lsan_enable();
    }
#else
    // Needed even though it is empty: the deleted copy constructor below is still a declared
    // constructor, so the compiler supplies no default one, and "GLDriverCompileScope compile;"
    // would not build without this line. In builds without the address sanitizer the scope does
    // nothing at run time, so callers need no conditional code of their own.
    GLDriverCompileScope() {}
#endif
    // A copy would run the destructor a second time for a single disable, leaving the checker's
    // count unbalanced. The deletion applies in both builds, so a copy written where the scope is
    // empty fails there as well and not just under the sanitizer.
    GLDriverCompileScope(const GLDriverCompileScope&) = delete;
    // Assigning cannot transfer a disable from one scope to another, since the object holds no
    // state; each scope stays tied to the block that declares it.
    GLDriverCompileScope& operator=(const GLDriverCompileScope&) = delete;
};

// Member name, GL function.
#define KIV_GL_FUNCTIONS(X)                                                                                  \
    X(getError, glGetError)                                                                                  \
    X(getString, glGetString)                                                                                \
    X(frontFace, glFrontFace)                                                                                \
    X(clearColor, glClearColor)                                                                              \
    X(clear, glClear)                                                                                        \
    X(enable, glEnable)                                                                                      \
    X(disable, glDisable)                                                                                    \
    X(blendFunc, glBlendFunc)                                                                                \
    X(depthMask, glDepthMask)                                                                                \
    X(viewport, glViewport)                                                                                  \
    X(texParameteri, glTexParameteri)                                                                        \
    X(drawArrays, glDrawArrays)                                                                              \
    X(drawElements, glDrawElements)                                                                          \
    X(genBuffers, glGenBuffers)                                                                              \
    X(deleteBuffers, glDeleteBuffers)                                                                        \
    X(bindBuffer, glBindBuffer)                                                                              \
    X(bufferData, glBufferData)                                                                              \
    X(createShader, glCreateShader)                                                                          \
    X(deleteShader, glDeleteShader)                                                                          \
    X(shaderSource, glShaderSource)                                                                          \
    X(compileShader, glCompileShader)                                                                        \
    X(getShaderiv, glGetShaderiv)                                                                            \
    X(getShaderInfoLog, glGetShaderInfoLog)                                                                  \
    X(createProgram, glCreateProgram)                                                                        \
    X(deleteProgram, glDeleteProgram)                                                                        \
    X(attachShader, glAttachShader)                                                                          \
    X(linkProgram, glLinkProgram)                                                                            \
    X(getProgramiv, glGetProgramiv)                                                                          \
    X(getProgramInfoLog, glGetProgramInfoLog)                                                                \
    X(useProgram, glUseProgram)                                                                              \
    X(getAttribLocation, glGetAttribLocation)                                                                \
    X(getUniformLocation, glGetUniformLocation)                                                              \
    X(enableVertexAttribArray, glEnableVertexAttribArray)                                                    \
    X(vertexAttribPointer, glVertexAttribPointer)                                                            \
    X(uniform1fv, glUniform1fv)                                                                              \
    X(uniform2fv, glUniform2fv)                                                                              \
    X(uniform3fv, glUniform3fv)                                                                              \
    X(uniform4fv, glUniform4fv)                                                                              \
    X(uniformMatrix2fv, glUniformMatrix2fv)                                                                  \
    X(uniformMatrix3fv, glUniformMatrix3fv)                                                                  \
    X(uniformMatrix4fv, glUniformMatrix4fv)                                                                  \
    X(uniform1iv, glUniform1iv)                                                                              \
    X(uniform2iv, glUniform2iv)                                                                              \
    X(uniform3iv, glUniform3iv)                                                                              \
    X(uniform4iv, glUniform4iv)                                                                              \
    X(getIntegerv, glGetIntegerv)                                                                            \
    X(genTextures, glGenTextures)                                                                            \
    X(deleteTextures, glDeleteTextures)                                                                      \
    X(activeTexture, glActiveTexture)                                                                        \
    X(bindTexture, glBindTexture)                                                                            \
    X(pixelStorei, glPixelStorei)                                                                            \
    X(texImage2D, glTexImage2D)                                                                              \
    X(texSubImage2D, glTexSubImage2D)                                                                        \
    X(compressedTexImage2D, glCompressedTexImage2D)                                                          \
    X(copyTexSubImage2D, glCopyTexSubImage2D)

// Holds one pointer for each entry of KIV_GL_FUNCTIONS, so a line added to that list yields the
// member here as well as its load and null check in loadGLApi. The struct has no initialisers of
// its own; the entries start as null because gGL is defined with empty braces.
struct GLApi {
// A GL 1.1 function is a function, a later one a GLEW pointer: both become a plain pointer here.
#define KIV_GL_MEMBER(member, function) std::add_pointer_t<std::remove_pointer_t<decltype(function)>> member;
    // For X(clear, glClear) decltype gives a function type, which remove_pointer_t leaves alone
    // and add_pointer_t turns into a pointer. For X(createShader, glCreateShader) it already gives
    // a pointer, which is stripped and put back, so both end with one level. The full signature is
    // kept, so a test wrapper with other parameters fails to compile.
    KIV_GL_FUNCTIONS(KIV_GL_MEMBER)
#undef KIV_GL_MEMBER
};

// One table shared by the whole program. Until loadGLApi has run the entries are null, and calling
// one is a call through a null pointer. The load copies GLEW's pointers as they are at that
// moment, so a later GLEW initialisation is not seen until the table is loaded again. A load
// overwrites every entry, and the RenderES constructor performs one, so swapped entries must be
// put in after it.
extern GLApi gGL;

// Fills the table from the current context's entry points (GLEW initialised); false when one is
// missing.
bool loadGLApi();
