// Screenshots in the browser build: there are none. The page has no command line to ask for
// one and the build has no PNG library, so a request fails with its reason like a disk error.
#include "gfx/screenshot.h"

bool writeIndexedPng(const std::string&, const std::vector<uint8_t>&, const std::array<Rgb6, 256>&,
                     std::string& error) {
    error = "the browser build writes no screenshots";
    return false;
}

bool readIndexedPng(const std::string&, IndexedImage&, std::string& error) {
    error = "the browser build reads no screenshots";
    return false;
}
