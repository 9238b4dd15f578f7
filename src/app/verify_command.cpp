#include "app/verify_command.h"

#include <iostream>
#include <optional>

#include "harness/verify.h"
#include "machine/files.h"
#include "machine/machine.h"
#include "machine/shown_bytes.h"
#include "platform/headless_backend.h"

int verifyCommand(const std::string& file) {
    // The name as given, escaped: it stands in the verdict's reason and on the terminal.
    const std::string shown = shownBytes(file);
    std::string cause;
    // Only a regular file, and no more of it than a verified recording may hold: a larger
    // one is refused before it is read.
    std::optional<std::string> bytes = readWholeFile(file, cause, kMaxVerifiedRecording);
    const Verification v = bytes
                               ? verifyRecording(*bytes, shown, makeHeadlessBackend())
                               : refusedRecording(shown + ": cannot read the recording: " + cause);
    if (!v.reason.empty()) printError(v.reason);
    std::cout << verificationJson(v) << '\n' << std::flush;
    return verificationStatus(v);
}
