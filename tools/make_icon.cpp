// Writes the desktop icon, the bike figure drawn by the game itself, as a PNG:
//   make_icon SIZE FILE.png
#include <png.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

#include "bike_icon.h"

namespace {

// Expects size * size * 4 bytes in pixels; returns false if the file cannot be opened, written or
// closed.
bool writeRgbaPng(const std::string& path, int size, const std::vector<uint8_t>& pixels) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failure in a later png call also
    // ends in this cleanup. The null tests come first because png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed without padding: at size 48 a row takes 192 bytes, so row 2 starts at byte
    // 384.
    for (int y = 0; y < size; ++y) png_write_row(png, pixels.data() + static_cast<std::size_t>(y) * size * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a full disk may show only here.
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    int size = 0;
    std::string text = argc == 3 ? argv[1] : "";
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
    // A wrong argument count leaves text empty, which from_chars rejects. The end test refuses
    // trailing characters, as in "64x", where parsing stops at the x.
    if (argc != 3 || ec != std::errc() || end != text.data() + text.size() || size < 16 || size > 1024) {
        std::cerr << "usage: make_icon SIZE FILE.png (SIZE 16..1024)\n";
        return 2;
    }
    if (!writeRgbaPng(argv[2], size, drawBikeIcon(size))) {
        std::cerr << "make_icon: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
