// Screenshots: a page written as an 8-bit indexed PNG whose palette holds the
// colour registers, so a test reads palette indices straight from the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit.h"

bool writeIndexedPng(const std::string& path, const std::vector<uint8_t>& page,
                     const std::array<Rgb6, 256>& palette, std::string& error);

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;       // palette indices, row by row
    std::array<Rgb6, 256> palette{};   // components narrowed back to 6 bits
    std::array<std::array<uint8_t, 3>, 256> rgb{};  // as stored in the file
};
// Reads a PNG written by writeIndexedPng (tests and tools).
bool readIndexedPng(const std::string& path, IndexedImage& image, std::string& error);
