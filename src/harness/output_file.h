// A file the harness writes as it goes (the recording, the trace, a kept run): each piece reaches
// the system at once, so a crash leaves every line written so far, and every write is
// checked, so a full disk is an error instead of a file cut short.
#pragma once

#include <string>
#include <string_view>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates (or empties) the file; false with the cause in `error`.
    bool open(const std::string& path, std::string& error);
    // Creates a new file for its owner alone (mode 0600, whatever the umask), never one that
    // is there already, holding `first` from the moment it has its name (so it never
    // exists empty): false with the cause in `error`, and `taken` set when a file of that
    // name exists.
    bool create(const std::string& path, std::string_view first, std::string& error,
                bool& taken);
    bool isOpen() const { return fd_ >= 0; }
    // Writes all of `text`; false with the cause in `error`. A piece the disk took only in
    // part is taken back, so the file ends with the last whole piece (a line).
    bool write(std::string_view text, std::string& error);
    // Flushes what was written to the disk; false with the cause in `error`.
    bool sync(std::string& error);
    // Closes the file; false with the cause in `error` (a late write error).
    bool close(std::string& error);

private:
    int fd_ = -1;
    long long size_ = 0;  // bytes written and kept
};
