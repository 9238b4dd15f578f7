/*
 * Cuts text into trimmed lines without copying: the results are views into the caller's buffer,
 * which must outlive them.
 */
#include "formats/text_lines.h"

std::string_view trimBlanks(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view takeLine(std::string_view& text) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a newline the rest is the last line, and text becomes empty.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // '#' starts a comment anywhere (the key '#' itself is written chr:35).
    return trimBlanks(line.substr(0, line.find('#')));
}
