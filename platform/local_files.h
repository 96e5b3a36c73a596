// Plain files and folders relative to the working folder, for the platform's own start-up needs
// (its folders and the device id file), and the resources folder found from the program's place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv_win32 {

bool isDirectoryExists(const char* path);
bool createDirectory(const char* path); // logs a failure
bool isFileExists(const char* path);    // a regular file
// The whole file in a kiv_malloc'd buffer (the caller frees it) and its size; null (logged) when
// it cannot be read or is larger than maxSize bytes.
void* readFileData(const char* path, uint32_t maxSize, uint32_t* size);
// Writes a temporary file beside path and renames it into place, so a crash never leaves a
// half-written file. False (logged) on failure; the old file then stays as it was.
bool writeFileData(const char* path, const void* data, uint32_t size);

constexpr const char* kResourcesFolder = "resources.src";
constexpr int kResourcesLevels = 4; // folders above the program's own that are searched
// The resources folder: the first "resources.src" folder in the program's folder or one of the
// kResourcesLevels above it, whatever the working folder. Writes its absolute path to out and
// logs it; false (logged) when there is none, out then names the one beside the program.
bool findResourcesFolder(const char* programPath, char* out, size_t size);
// The same for this process (/proc/self/exe).
bool findResourcesFolder(char* out, size_t size);

} // namespace kiv_win32
