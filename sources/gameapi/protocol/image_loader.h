// Pictures named by the server with a URL (offer backgrounds, shop pictures): each is downloaded
// once into a folder of the documents storage, remembered across runs in the index file "il",
// and deleted when nobody asked for it since the program started. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gameAPI {
namespace image_loader {

struct Image {
    std::string name;
    std::string url;
    std::string dir;
    std::string pathToFile; // "dir/name.ext" once written; empty while not on disk
    bool used = false;      // asked for since the program started
};

void init();     // reads the index, forgets entries whose file is gone, listens for the clean-up
void shutdown(); // forgets every picture and the index
// Makes sure the picture is on disk or on its way and marks it used; false when an argument is
// null or empty.
bool request(const char* dir, const char* name, const char* url);
bool isLoaded(const char* name);
const char* getPath(const char* name); // null for an unknown name, "" while not on disk
bool remove(const char* name);         // deletes file, picture and index entry
void onEvent(uint8_t eventId, void* data);

const Image* find(const char* name);
int getNumImages();
// The extension the picture of a URL is saved with: the last path segment's text from its last
// "." on, query and fragment dropped; "" when there is none or it holds anything but letters
// and digits after the dot.
std::string extensionOf(const std::string& url);

} // namespace image_loader
} // namespace gameAPI
