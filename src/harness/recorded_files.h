// The data files a recording carries: the records and settings files as they were
// when it began, so that a replay can play in a copy of them. In a key script they
// stand one a line, `file bikehigh.sco <base64>` (`-` for an empty file).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/data_folder.h"

struct RecordedFile {
    std::string name;   // bikehigh.sco or rqvtpz.ini, nothing else
    std::string bytes;  // the whole file
};

// A recorded data file holds at most this many bytes (the game's are under 1 KiB).
constexpr std::size_t kMaxRecordedFileBytes = 1 << 20;

// The two data files a recording may carry, in the order it writes them.
const std::vector<std::string>& recordedFileNames();

std::string encodeBase64(std::string_view bytes);
// nullopt when `text` is not padded standard base64.
std::optional<std::string> decodeBase64(std::string_view text);

// The line of a recording for one file, with its line end.
std::string fileLine(const RecordedFile& file);

// The data files in `folder` as they are now; a missing or unreadable one is left out
// (a replay then plays without it, as the game did).
std::vector<RecordedFile> dataFilesIn(const DataFolder& folder);
// A folder in memory that holds `files`: where a replay plays.
DataFolder memoryFolderOf(const std::vector<RecordedFile>& files);
