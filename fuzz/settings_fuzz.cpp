// Any bytes as rqvtpz.ini: the game reads a usable setting from them or ends
// with an error naming the file, and what it writes it reads back the same.
#include "fuzz_support.h"
#include "screens/options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Machine& m = fuzzMachine();
    writeFuzzFile(kSettingsFile, {reinterpret_cast<const char*>(data), size});

    Settings s;
    try {
        s = loadSettings(m);
    } catch (const ProgramEnd& end) {
        FUZZ_CHECK(end.status == 1, "a refused settings file ends with status 1");
        FUZZ_CHECK(end.reason.starts_with(std::string(kSettingsFile) + ": "),
                   "a refused settings file is named in the error");
        return 0;
    }
    FUZZ_CHECK(s.speedSetting >= -1 && s.speedSetting <= 6, "the speed is one of the gauge's steps");
    FUZZ_CHECK(s.cursorRow == kArcadeRow || s.cursorRow == kSimulationRow,
               "the row is one of the two modes");

    writeFuzzFile(kSettingsFile, settingsFileText(s));
    Settings back;
    try {
        back = loadSettings(m);
    } catch (const ProgramEnd&) {
        FUZZ_CHECK(false, "the game cannot read back the settings it writes");
    }
    FUZZ_CHECK(back.speedSetting == s.speedSetting && back.cursorRow == s.cursorRow,
               "written settings read back the same");
    return 0;
}
