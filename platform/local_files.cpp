/*
 * Path helpers over the POSIX calls, with folder creation and writing handed to the engine's file
 * module. Reading checks the opened file's type and size before it allocates, then verifies that
 * the byte count still matches. The resources search takes the program's path, cuts off its last
 * part and climbs folder by folder until a match, the root or the level limit ends it.
 */
#include "platform/local_files.h"

#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/tools/simple_string.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv_win32 {
namespace {

using PathString = SimpleString<1024>;

bool statIs(const char* path, mode_t type) {
    struct stat info;
    // stat follows symbolic links, so a link to a folder counts as a folder. A null path or a
    // failed stat gives false, whatever the cause.
    return path && stat(path, &info) == 0 && (info.st_mode & S_IFMT) == type;
}

} // namespace

bool isDirectoryExists(const char* path) {
    return statIs(path, S_IFDIR);
}

bool isFileExists(const char* path) {
    return statIs(path, S_IFREG);
}

bool createDirectory(const char* path) {
    if (path && file::createDirectory(file::stNone, path)) return true;
    KIV_LOG_ERROR("Fail to create directory '%s'\n", path ? path : "");
    return false;
}

void* readFileData(const char* path, uint32_t maxSize, uint32_t* size) {
    // Cleared first, so the size is 0 on each path that returns null.
    if (size) *size = 0;
    if (!path) return nullptr;
    const int fd = file::openReadOnly(path);
    if (fd < 0) {
        KIV_LOG_ERROR("Fail to open file '%s': %s\n", path, strerror(errno));
        return nullptr;
    }
    struct stat info;
    uint8_t* buffer = nullptr;
    // The checks use the open descriptor, not the path, so they describe the very file that is
    // read below even if the path is replaced meanwhile. A folder can be opened for reading too,
    // hence the type test.
    if (fstat(fd, &info) != 0 || (info.st_mode & S_IFMT) != S_IFREG || info.st_size > (off_t)maxSize) {
        KIV_LOG_ERROR("Fail to read file '%s': not a regular file of at most %u bytes\n", path, maxSize);
    } else {
        const uint32_t expected = (uint32_t)info.st_size;
        // One byte more than expected tells a file that grew while being read.
        buffer = (uint8_t*)kiv_malloc(expected + 1);
        uint32_t total = 0;
        // For a file of 100 bytes the first read asks for 101. A full read gives 100, the next one
        // asks for 1 byte and gets 0, which ends the loop with total equal to expected. A total of
        // 101 or 60 is rejected below. An empty file gives a non-null buffer and size 0.
        while (buffer && total <= expected) {
            const ssize_t got = read(fd, buffer + total, expected + 1 - total);
            // A signal may interrupt the read before any data arrives; that is a retry, not an
            // error.
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            total += (uint32_t)got;
        }
        if (buffer && total != expected) {
            KIV_LOG_ERROR("Fail to read file '%s': size changed while reading\n", path);
            kiv_free(buffer);
            buffer = nullptr;
        } else if (buffer && size) {
            *size = total;
        }
    }
    close(fd);
    return buffer;
}

bool writeFileData(const char* path, const void* data, uint32_t size) {
    // Null data is accepted with size 0, which stands for empty content.
    if (!path || (!data && size)) return false;
    // The device id is the player's: the door counts it and writes it through a temporary file.
    return file::writeAtPath(path, disk::Kind::player, data, size);
}

bool findResourcesFolder(const char* programPath, char* out, size_t size) {
    if (!out || size == 0) return false;
    out[0] = 0;
    std::string folder = programPath ? programPath : "";
    const size_t slash = folder.rfind('/');
    // "/opt/game/bin/app" gives "/opt/game/bin". A program directly under the root, or a path
    // without a slash, starts the search at "/".
    folder = slash == std::string::npos || slash == 0 ? std::string("/") : folder.substr(0, slash);
    std::string besideProgram;
    // Level 0 is the program's own folder, so up to five folders are tried. For "/opt/game/bin"
    // they are that one, "/opt/game", "/opt" and "/", where the search stops early.
    for (int level = 0; level <= kResourcesLevels; ++level) {
        // The root is turned into an empty prefix so that the result is "/resources.src" and not
        // "//resources.src".
        const std::string candidate = (folder == "/" ? "" : folder) + "/" + kResourcesFolder;
        if (level == 0) besideProgram = candidate;
        if (isDirectoryExists(candidate.c_str())) {
            // The terminating zero needs a byte as well, so a path of exactly size bytes is
            // refused. The search does not go on to a higher folder, and out stays empty.
            if (candidate.size() >= size) {
                KIV_LOG_ERROR("Resources folder '%s' is too long a path (%zu bytes at most)!\n",
                              candidate.c_str(), size - 1);
                return false;
            }
            std::memcpy(out, candidate.c_str(), candidate.size() + 1);
            KIV_LOG_INFO("Resources folder is '%s'\n", out);
            return true;
        }
        if (folder == "/") break;
        const size_t up = folder.rfind('/');
        folder = up == 0 ? std::string("/") : folder.substr(0, up);
    }
    KIV_LOG_ERROR("Resources folder '%s' not found beside the program '%s' or in the %d folders above it!\n",
                  kResourcesFolder, programPath ? programPath : "", kResourcesLevels);
    if (besideProgram.size() < size) std::memcpy(out, besideProgram.c_str(), besideProgram.size() + 1);
    return false;
}

bool findResourcesFolder(char* out, size_t size) {
    char program[PATH_MAX];
    // readlink writes no terminating zero, so one byte is held back for it.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0) {
        KIV_LOG_ERROR("Fail to find the program's own path: %s\n", strerror(errno));
        if (out && size) out[0] = 0;
        return false;
    }
    program[length] = 0;
    return findResourcesFolder(program, out, size);
}

} // namespace kiv_win32
