// The line-by-line text files of the game's own (key scripts, controller.txt, runs.txt):
// one entry a line, '#' starts a comment, blanks around an entry do not count.
#pragma once

#include <string_view>

// The next line of `text` without its comment and surrounding blanks; `text` moves past it.
std::string_view takeLine(std::string_view& text);
// `s` without blanks, tabs and carriage returns at either end.
std::string_view trimBlanks(std::string_view s);
