// The device rating: a CPU score and a memory score, 0 at the weak end of a configured range and 1
// at the strong end, not clamped. The ranges come from the engine config's "performance_test"
// section; without it the built-in parameters apply. Main thread only; the CPU benchmark blocks
// the calling frame.
#pragma once

#include "native/core/plist/elem.h"

namespace performance_tester {

// Where init reads from, both above the core: the engine configs by index and the preferred texture
// extension. The application core installs them at start-up; a missing one reads as absent.
struct Sources {
    plist::Elem (*getConfig)(int index) = nullptr;
    const char* (*getTextureExtension)() = nullptr;
};
void setSources(const Sources& sources);

// Reads the parameters from config 0's "performance_test" section with the preferred texture
// extension (initFromSection); the game calls it before test.
void init();

// Reads the parameters from the "performance_test" section: a child named by the platform
// replaces the section, and in "memory" a child named by textureExtension (".dds") replaces it.
// Every parameter is replaced; absent keys read as 0.
void initFromSection(plist::Elem section, const char* textureExtension);

void setCpuParams(int loops, int vectorsCount, float timeMsWeak, float timeMsStrong, int freqMin,
                  int freqMax);
void setMemoryParams(int limitLow, int limitHigh); // MiB

void test();       // testMemory, then testCpu, then logs both scores
void testCpu();    // from the processor clock when known and configured, else a benchmark
void testMemory(); // from the physical memory

float getCpuScore();
float getMemoryScore();

void _reset(); // tests only: the built-in parameters and zero scores; the sources stay

} // namespace performance_tester
