/*
 * Builds a recording's opening lines in a fixed order, from the program version to the data files.
 */
#include "harness/recording_head.h"

#include "harness/key_names.h"
#include "harness/versions.h"

std::string recordingHead(const RecordingHead& head) {
    std::string text = std::string("program ") + kProgramVersion + "\nrules " +
                       std::to_string(kRulesVersion) + "\n" + seedLine(head.seed) +
                       clockLine(head.clock) + "master " + (head.master ? "1" : "0") + "\n";
    if (head.startTick != 0) text += tickLine(head.startTick);
    // A null list and an empty one both add no file lines.
    if (head.files) {
        for (const RecordedFile& f : *head.files) text += fileLine(f);
    }
    return text;
}
