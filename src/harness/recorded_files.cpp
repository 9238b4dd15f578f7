/*
 * Moves the data files a recording carries between a folder, memory and script text. dataFilesIn
 * reads the names recordedFileNames lists, fileLine turns one file into a line of base64, and
 * memoryFolderOf rebuilds a folder from such a list. The encoder and decoder share one alphabet,
 * so what the first writes the second reads back byte for byte.
 */
#include "harness/recorded_files.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>

#include "formats/records_file.h"
#include "formats/settings_file.h"

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The position in the alphabet is the six-bit value; -1 marks a character outside it, '='
// included.
int sextet(char c) {
    std::size_t at = kAlphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

const std::vector<std::string>& recordedFileNames() {
    static const std::vector<std::string> names{kRecordsFile, kSettingsFile};
    return names;
}

// Three bytes become four characters, with '=' where a short last group has none: "Hi" makes the
// word 0x486900, sextets 18, 6 and 36, and so "SGk=".
std::string encodeBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to uint8_t comes first: a negative char would sign-extend over the rest of the
        // word.
        uint32_t word = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) word |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) word |= static_cast<uint8_t>(bytes[i + 2]);
        out += kAlphabet[(word >> 18) & 63];
        out += kAlphabet[(word >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(word >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[word & 63] : '=';
    }
    return out;
}

std::optional<std::string> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::array<int, 4> v{};
        int padding = 0;
        for (int j = 0; j < 4; ++j) {
            char c = text[i + j];
            // Padding only at the very end, and only in the last two places.
            if (c == '=' && i + 4 == text.size() && j >= 2) {
                ++padding;
                v[j] = 0;
                continue;
            }
            // Nothing but '=' may follow a '=', so "AA=A" is refused here.
            if (padding > 0) return std::nullopt;
            v[j] = sextet(c);
            if (v[j] < 0) return std::nullopt;
        }
        uint32_t word = static_cast<uint32_t>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
        out += static_cast<char>(word >> 16);
        if (padding < 2) out += static_cast<char>((word >> 8) & 255);
        if (padding < 1) out += static_cast<char>(word & 255);
    }
    return out;
}

std::string fileLine(const RecordedFile& file) {
    // An empty file encodes to no characters, so the dash keeps the line's last field present.
    return "file " + file.name + " " + (file.bytes.empty() ? "-" : encodeBase64(file.bytes)) + "\n";
}

std::vector<RecordedFile> dataFilesIn(const DataFolder& folder) {
    std::vector<RecordedFile> files;
    for (const std::string& name : recordedFileNames()) {
        std::string error;
        std::optional<std::string> bytes = folder.peek(name, error);
        // A file over the limit is left out as silently as an unreadable one.
        if (bytes && bytes->size() <= kMaxRecordedFileBytes) {
            files.push_back({name, std::move(*bytes)});
        }
    }
    return files;
}

DataFolder memoryFolderOf(const std::vector<RecordedFile>& files) {
    std::map<std::string, std::string> held;
    for (const RecordedFile& f : files) held[f.name] = f.bytes;
    return DataFolder::inMemory(std::move(held));
}
