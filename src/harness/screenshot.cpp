/*
 * Converts between a page of palette indexes with 6-bit colours and an 8-bit indexed PNG, through
 * libpng. Writing encodes into memory and then saves the whole result; reading decodes straight
 * from the file into an IndexedImage. libpng reports errors by jumping back to the setjmp in each
 * function, so its structures are destroyed by hand on each way out. After a failed read the image
 * may already be partly filled.
 */
#include "harness/screenshot.h"

#include <png.h>

#include <cstdio>
#include <memory>

#include "machine/files.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

bool writeIndexedPng(const std::string& path, const std::vector<uint8_t>& page,
                     const std::array<Rgb6, 256>& palette, std::string& error) {
    // The row loop below reads kScreenHeight rows from this buffer without further checks, so a
    // page of another size must be refused first.
    if (page.size() != static_cast<std::size_t>(kPixelsPerPage)) {
        error = "page has the wrong size";
        return false;
    }
    // Encoded in memory and written whole through a temporary file and a rename: a
    // full disk leaves no file cut short under the screenshot's name.
    std::string encoded;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    // Armed before the encoding calls: with no error handler given, libpng's default one jumps
    // back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "PNG encoder failed";
        return false;
    }
    // These callbacks replace libpng's file output: each block is appended to the string, and
    // flushing has nothing to do.
    png_set_write_fn(
        png, &encoded,
        [](png_structp p, png_bytep data, png_size_t size) {
            static_cast<std::string*>(png_get_io_ptr(p))
                ->append(reinterpret_cast<const char*>(data), size);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::array<png_color, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // The registers hold 6 bits a component and a PNG palette 8, so each is widened; the
        // pixels stay indexes and need no conversion.
        colours[i] = {widenComponent(palette[i].r), widenComponent(palette[i].g),
                      widenComponent(palette[i].b)};
    }
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    png_write_info(png, info);
    for (int y = 0; y < kScreenHeight; ++y) {
        png_write_row(png, page.data() + static_cast<std::size_t>(y) * kScreenWidth);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return writeFileWhole(path, encoded, error);
}

bool readIndexedPng(const std::string& path, IndexedImage& image, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open the file";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "not a readable PNG";
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // Other colour types or depths would not give one index byte per pixel, which the buffer and
    // row offsets below rely on.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(png, info) != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        error = "not an 8-bit indexed PNG";
        return false;
    }
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    // Both forms are kept: the file's 8-bit colours, and a 6-bit version made by dropping the two
    // low bits, so 255 becomes 63 and 130 becomes 32. Entries beyond the file's palette count are
    // not touched.
    for (int i = 0; i < count && i < 256; ++i) {
        image.rgb[i] = {colours[i].red, colours[i].green, colours[i].blue};
        image.palette[i] = {static_cast<uint8_t>(colours[i].red >> 2),
                            static_cast<uint8_t>(colours[i].green >> 2),
                            static_cast<uint8_t>(colours[i].blue >> 2)};
    }
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    for (int y = 0; y < image.height; ++y) {
        png_read_row(png, image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                     nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}
