#include "harness/recording_head.h"

#include "harness/key_names.h"

std::string recordingHead(const RecordingHead& head) {
    std::string text =
        seedLine(head.seed) + clockLine(head.clock) + "master " + (head.master ? "1" : "0") + "\n";
    if (head.startTick != 0) text += tickLine(head.startTick);
    if (head.files) {
        for (const RecordedFile& f : *head.files) text += fileLine(f);
    }
    return text;
}
