// The recording Direct3D 9 device: every call is kept as a line "Name(arguments)", objects are
// named by kind and number ("vb1", "ib1", "vs1", "ps1", "decl1", "ct1"), buffers keep their bytes
// in memory, and any call can be scripted to fail. The compiler accepts HLSL with the asked entry
// function and lists its uniform declarations as the constant table. Safe from any thread.
#pragma once

#include "native/graphics/render/dx9/d3d9.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dx9::recorder {

std::vector<std::string> calls(const char* prefix = ""); // the recorded lines that start with prefix
void clearCalls();
// The next `times` calls of that name (Direct3DCreate9 and D3DXCompileShader included) return
// result; times -1 fails every call from now on.
void failCall(const char* name, HRESULT result, int times = 1);
void reset();      // no calls, no scripted failures; new objects are numbered from 1 again
int liveObjects(); // objects made and not yet released
std::vector<uint8_t> bufferBytes(const char* objectName); // a buffer's contents, empty when unknown
std::vector<uint8_t> lastUserVertices();                  // the bytes of the last DrawPrimitiveUP
// A texture's top level as stored, rows (of blocks) `pitch` bytes apart; empty when unknown. The
// pitch of an uncompressed level is its row size rounded up to 64 bytes.
std::vector<uint8_t> textureLevel(const char* objectName, uint32_t* pitch = nullptr);

} // namespace dx9::recorder
