/*
 * Turns the program's arguments into a CommandLine, or into an exit status once help, the version
 * or an error has been printed. CLI11 fills the plain fields directly and puts values that need
 * more work into a RawOptions. Checks then run in a fixed order: options that must stand alone,
 * the forms of screenshots and clips, outputs that share a file, and the choice of recording. Only
 * after them are the seed, clock and tick limit copied over, the ride of the day settled and the
 * remaining words joined into the tail.
 */
#include "app/command_line.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>

#include "harness/ride_of_the_day.h"
#include "harness/run_keeper.h"
#include "harness/versions.h"

namespace {

// The program's version, then the rules its recordings play under.
const std::string kVersion =
    std::string("MOXYL II ") + kProgramVersion + "\nrules " + std::to_string(kRulesVersion);

// Where an output goes: its absolute place with the links of its existing part followed,
// and the file already there (by device and inode, through any other name).
struct OutputPlace {
    std::string option, file;
    std::filesystem::path place;
    // The device and inode mean something only when this is true; for a file not yet there they
    // stay 0 and must not be compared.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// Works out the place in steps, each falling back on the one before: the name tidied as text, then
// made absolute, then with links followed. An output need not exist yet, and an error on the way
// still leaves a place to compare.
OutputPlace placeOfOutput(const std::string& option, const std::string& file) {
    namespace fs = std::filesystem;
    OutputPlace out{option, file, fs::path(file).lexically_normal()};
    std::error_code ec;
    fs::path absolute = fs::absolute(file, ec);
    if (!ec) {
        // The weak form accepts a path whose last parts do not exist, which is the usual case for
        // an output about to be made.
        fs::path place = fs::weakly_canonical(absolute, ec);
        out.place = ec ? absolute.lexically_normal() : place;
    }
    struct stat st {};
    // stat follows symbolic links, so a link and its target give the same device and inode, as two
    // hard links to one file do.
    if (::stat(file.c_str(), &st) == 0) {
        out.exists = true;
        out.device = st.st_dev;
        out.inode = st.st_ino;
    }
    return out;
}

// --daily alone or --daily=YYYY-MM-DD: a flag, so that it never takes the word after it
// (a code word) for its day.
CLI::Option* addDailyOption(CLI::App& app, std::string& given) {
    return app
        .add_flag("--daily", given,
                  "play the ride of the day (UTC): the seed and start time of day follow "
                  "from the date, the same for every player, every game of the run "
                  "starting afresh; =YYYY-MM-DD for another day")
        ->type_name("[=YYYY-MM-DD]");
}

// The ride --daily asks for, into `line`; false with the one line printed when it is
// wrong. The day is that of the last --daily as written: CLI11 reads `--daily=true` as the
// bare flag.
bool readDaily(const CLI::Option* option, int argc, const char* const* argv, CommandLine& line) {
    // Without --daily nothing is checked and the day in the line stays as it was.
    if (option->count() == 0) return true;
    std::optional<std::string_view> text;  // none: --daily alone, today
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Words after a bare "--" are not options, so a "--daily" there does not count.
        if (arg == "--") break;
        // The last one given wins: "--daily=DAY --daily" clears the day again and means today.
        if (arg == "--daily") text.reset();
        // The prefix "--daily=" is 8 characters long. With nothing after it the text is empty but
        // present, so it goes through dailyDay and does not stand for today.
        if (arg.starts_with("--daily=")) text = arg.substr(8);
    }
    std::string error;
    line.daily = text ? dailyDay(*text, error) : todaysRideDay();
    if (!line.daily) {
        std::cerr << kMessagePrefix << error << "\n";
        return false;
    }
    // Reads the seed and the clock from the line, so they must have been copied there before this
    // runs. If several conflict, only the first in this order is named.
    const char* beside = line.seed                ? "--seed"
                         : line.clock             ? "--clock"
                         : !line.watch.empty()    ? "--watch"
                         : !line.clipBest.empty() ? "--clip-best"
                                                  : nullptr;
    if (beside) {
        std::cerr << kMessagePrefix << "--daily and " << beside
                  << ": the ride of the day has its own seed and clock and plays afresh; give "
                     "one of them\n";
        return false;
    }
    return true;
}

}  // namespace

// On a day that cannot be read, returns none and sets the error; otherwise the error is left
// untouched.
std::optional<int64_t> dailyDay(std::string_view text, std::string& error) {
    std::optional<int64_t> day = parseRideDay(text);
    if (!day) {
        error = "--daily: " + notARideDay(text);
    }
    return day;
}

// Compares each output with those before it, so the message names the two in the order they were
// collected. The line's shots and clips must already be filled, or their files escape the
// comparison. With "--shot t5:a.png --shot f2:./a.png" both names come to the same place and are
// refused.
std::optional<std::string> outputNamedTwice(const CommandLine& line) {
    std::vector<OutputPlace> outputs;
    if (!line.record.empty()) outputs.push_back(placeOfOutput("--record", line.record));
    if (!line.trace.empty()) outputs.push_back(placeOfOutput("--trace", line.trace));
    for (const ShotRequest& s : line.shots) outputs.push_back(placeOfOutput("--shot", s.file));
    for (const ClipRequest& c : line.clips) outputs.push_back(placeOfOutput("--clip", c.file));
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const OutputPlace& a = outputs[j];
            const OutputPlace& b = outputs[i];
            // The two tests cover different cases: device and inode find one existing file under
            // two names, such as hard links, and the place finds two spellings of a file that does
            // not exist yet.
            const bool sameFile =
                a.exists && b.exists && a.device == b.device && a.inode == b.inode;
            if (sameFile || a.place == b.place) {
                // Written twice, one of them would be lost, and which one would be chance.
                return a.option + " " + a.file + " and " + b.option + " " + b.file +
                       ": the same file named twice; give each output a file of its own";
            }
        }
    }
    return std::nullopt;
}

// Splits WHEN from the file at the first colon, so the file name may itself hold colons.
// "f120:a.png" gives pass 120 and file "a.png"; "t120:a.png" gives the same number as a tick.
std::optional<ShotRequest> parseShot(const std::string& text) {
    std::size_t colon = text.find(':');
    // A colon before position 2 leaves no room for a letter and a digit, and one at the very end
    // leaves no file name.
    if (colon == std::string::npos || colon < 2 || colon + 1 >= text.size()) return std::nullopt;
    if (text[0] != 't' && text[0] != 'f') return std::nullopt;
    ShotRequest shot;
    shot.atPass = text[0] == 'f';
    const char* begin = text.data() + 1;
    const char* end = text.data() + colon;
    auto [stop, ec] = std::from_chars(begin, end, shot.at);
    // The number must fill the whole span up to the colon: "t12x:a.png" stops early and is
    // refused, as are "t-3:a.png" and a number too large for the field.
    if (ec != std::errc() || stop != end || shot.at < 0) return std::nullopt;
    shot.file = text.substr(colon + 1);
    // Five characters are the least that hold a name before the ending, so ".png" alone is
    // refused. The length is tested first, which keeps the subtraction from wrapping round. The
    // ending must be in lower case.
    if (shot.file.size() < 5 || shot.file.substr(shot.file.size() - 4) != ".png")
        return std::nullopt;
    return shot;
}

namespace {

// What CLI11 reads before it becomes part of the CommandLine: the values checked or
// parsed further once every option is read, and whether the optional ones were given.
struct RawOptions {
    std::vector<std::string> shots, clips, words;
    uint64_t seed = 0;
    double clock = 0;
    int64_t maxTicks = 0;
    // A 0 may be given as well as left out, so the number alone cannot tell; these options are
    // asked instead. They belong to the CLI::App and are usable only while it lives.
    CLI::Option* seedOption = nullptr;
    CLI::Option* clockOption = nullptr;
    CLI::Option* maxOption = nullptr;
    std::string dailyGiven;  // read from the arguments themselves (readDaily)
    const CLI::Option* dailyOption = nullptr;
};

// A day has 86400 seconds and the clock wraps at midnight, so 86400 itself is refused;
// written as a test that also refuses a NaN.
const CLI::Validator& dayClock() {
    static const CLI::Validator validator(
        [](const std::string& text) -> std::string {
            // CLI11 takes an empty string from a validator as acceptance and any other text as the
            // error to show.
            double v = 0;
            if (!CLI::detail::lexical_cast(text, v)) return "'" + text + "' is not a number";
            if (!(v >= 0 && v < 86400)) {
                return "'" + text + "' is not from 0 up to but not including 86400";
            }
            return {};
        },
        "");
    return validator;
}

// The headless harness: keys from a script, the recording, the trace, screenshots, limits.
void addHarnessOptions(CLI::App& app, CommandLine& line, RawOptions& raw) {
    // CLI11 keeps references to the fields bound here and writes to them during the parse, so the
    // line and the raw options must outlive it at the same addresses.
    app.add_flag("--headless", line.headless,
                 "no window and no sound; time runs as fast as possible");
    app.add_option("--script", line.script, "take keys from FILE")->type_name("FILE");
    app.add_option("--record", line.record,
                   "write the seed, the start time of day and every key with its tick to FILE")
        ->type_name("FILE");
    // Goes to the raw options because the line must stay without a seed when none is given; the
    // clock and the tick limit are handled the same way.
    raw.seedOption = app.add_option("--seed", raw.seed, "seed of the random generator")
                         ->type_name("N")
                         ->check(CLI::NonNegativeNumber);
    raw.clockOption = app.add_option("--clock", raw.clock,
                                     "start time of day, seconds since midnight: "
                                     "0 up to but not including 86400")
                          ->type_name("SECONDS")
                          ->check(dayClock());
    app.add_option("--trace", line.trace, "write one JSON line per pass of the frame loop")
        ->type_name("FILE");
    app.add_option("--shot", raw.shots, "write a screenshot (tN or fN); may be given several times")
        ->type_name("WHEN:FILE.png")
        // One value each time: a greedy --shot would swallow the code word after it.
        ->expected(1)
        ->allow_extra_args(false)
        ->take_all();
    raw.maxOption = app.add_option("--max-ticks", raw.maxTicks, "end the program after N retraces")
                        ->type_name("N")
                        ->check(CLI::NonNegativeNumber);
}

// Recordings watched, clipped and verified.
void addRecordingOptions(CLI::App& app, CommandLine& line, RawOptions& raw) {
    app.add_option("--watch", line.watch,
                   "play a recording in the window, the player's keys ignored but Space (pause), "
                   "Right and Left (faster, slower) and Esc; NAME is last, a best run "
                   "(best-arcade-score, best-arcade-trick, best-sim-score, best-sim-trick) or a "
                   "day's kept ride (daily-YYYY-MM-DD-arcade, daily-YYYY-MM-DD-sim)")
        ->type_name("FILE|NAME");
    // Kept as text here; takeOutputs parses each one after the parse, so that a wrong form gets
    // its own message.
    app.add_option("--clip", raw.clips,
                   "write an animated GIF of the screen from FROM to TO (each tN or fN); may be "
                   "given several times")
        ->type_name("FROM-TO:FILE.gif")
        ->take_all();
    app.add_option(
           "--clip-best", line.clipBest,
           "write NAME.gif: the last five seconds of a best run up to its landing, headless")
        ->type_name("NAME");
    app.add_option("--verify", line.verify,
                   "play the recording FILE headless as the proof of its game, its data files in "
                   "memory, writing nothing; print one line of JSON (the verdict, the scores, "
                   "the trace's SHA-256). Status 0 verified, 2 malformed, 3 other rules or not "
                   "ending where it says")
        ->type_name("FILE");
    app.add_option("--clip-run", line.clipRun,
                   "write to standard output an animated GIF of the recording FILE's last five "
                   "seconds up to its last landing or crash, headless, its data files in memory, "
                   "writing no file of the game's")
        ->type_name("FILE");
    app.add_option("--submit", line.submit,
                   "send a recording to a board, wait for its verdict and print it; NAME as for "
                   "--watch, or daily (today's kept game of the ride of the day). Status 0 "
                   "verified, 1 rejected or not sent")
        ->type_name("FILE|NAME");
    app.add_option("--board", line.board,
                   "with --submit: the board's address (else board.txt's, else "
                   "http://127.0.0.1:8080/)")
        ->type_name("URL");
    app.add_option("--name", line.name,
                   "with --submit: the name to send as, claimed on the board on first use; its "
                   "token is kept in board.txt in the user data folder")
        ->type_name("NAME");
    raw.dailyOption = addDailyOption(app, raw.dailyGiven);
}

// The window, and the data folder.
void addWindowAndFolderOptions(CLI::App& app, CommandLine& line) {
    app.add_flag("--fullscreen", line.fullscreen, "start in full screen");
    app.add_flag("--contrast", line.contrast,
                 "show the window's colours in the readable-contrast view (as 'contrast on' in "
                 "view.txt); screenshots, traces and clips stay as the game drew them");
    app.add_option("--scale", line.scale, "window size as a multiple of 800 x 600")
        ->type_name("N")
        ->check(CLI::Range(1, 16));
    app.add_flag("--init", line.init,
                 "create bikehigh.sco and rqvtpz.ini in the current folder if they are missing, "
                 "then exit");
    app.add_flag("--user-data", line.userData,
                 "run in the user data folder ($XDG_DATA_HOME/moxyl, else ~/.local/share/moxyl), "
                 "creating it and its files on first use");
}

// The screenshots and clips asked for; the first that is not of their form, as a message.
std::optional<std::string> takeOutputs(const RawOptions& raw, CommandLine& line) {
    // Stops at the first wrong value, shots before clips. The line may then be partly filled, so
    // it has to be dropped, as parseCommandLine does.
    for (const std::string& text : raw.shots) {
        std::optional<ShotRequest> shot = parseShot(text);
        if (!shot) return "--shot: '" + text + "' is not WHEN:FILE.png (WHEN is tN or fN)";
        line.shots.push_back(*shot);
    }
    for (const std::string& text : raw.clips) {
        std::string why;
        std::optional<ClipRequest> clip = parseClip(text, why);
        if (!clip) return "--clip: '" + text + "': " + why;
        line.clips.push_back(*clip);
    }
    return std::nullopt;
}

// One recording to play at most, and a best run by a name it has.
std::optional<std::string> checkRecordingChoice(const CommandLine& line) {
    // An empty string stands for an option that was not given, here and in the checks below.
    if (!line.watch.empty() && !line.script.empty()) {
        return "--watch and --script: give one of them";
    }
    if (!line.clipBest.empty() && (!line.watch.empty() || !line.script.empty())) {
        return "--clip-best plays its own recording: no --watch or --script beside it";
    }
    // The name is looked up only after the combinations are ruled out, so an unknown name beside
    // --watch is reported as a combination.
    if (!line.clipBest.empty()) {
        const std::vector<std::string>& names = bestRunNames();
        if (std::find(names.begin(), names.end(), line.clipBest) == names.end()) {
            return "--clip-best: '" + line.clipBest +
                   "' is not a best run (best-arcade-score, best-arcade-trick, "
                   "best-sim-score or best-sim-trick)";
        }
    }
    return std::nullopt;
}

// --verify and --clip-run play the recording as it is: nothing of the command line may
// change its game (a seed, a clock, a code word, a limit) or write a file.
std::optional<std::string> checkRecordingAlone(const CLI::App& app, const CommandLine& line,
                                               const RawOptions& raw) {
    // With both options given, --verify is taken as the one in charge, and the loop below then
    // meets --clip-run and refuses it.
    const std::string own = !line.verify.empty()    ? "--verify"
                            : !line.clipRun.empty() ? "--clip-run"
                                                    : "";
    if (own.empty()) return std::nullopt;
    // Walks the options registered with the app and lets only the named ones through, so an option
    // added later is refused here until it is listed.
    for (const CLI::Option* option : app.get_options()) {
        const std::string name = option->get_name();
        // The words are passed over only to get a message of their own after the loop. --headless
        // is accepted because it changes nothing for a recording that is played headless already.
        if (option->count() == 0 || name == own || name == "--headless" || name == "words") {
            continue;
        }
        return own + " plays the recording as it is: no " + name + " beside it";
    }
    if (!raw.words.empty()) {
        return own + " follows the recording's code word: no words beside it";
    }
    return std::nullopt;
}

// --submit sends the recording as it is, to the board --board names, as --name: nothing
// else; and --board and --name only go with it.
std::optional<std::string> checkSubmitAlone(const CLI::App& app, const CommandLine& line,
                                            const RawOptions& raw) {
    if (line.submit.empty()) {
        // Without --submit this check only makes sure that the options belonging to it were not
        // given alone.
        if (!line.board.empty()) return "--board goes with --submit";
        if (!line.name.empty()) return "--name goes with --submit";
        return std::nullopt;
    }
    for (const CLI::Option* option : app.get_options()) {
        const std::string name = option->get_name();
        // The list of what may stand beside --submit is closed: even --headless, which --verify
        // accepts, is refused here.
        if (option->count() == 0 || name == "--submit" || name == "--board" ||
            name == "--name" || name == "words") {
            continue;
        }
        return "--submit sends the recording as it is: no " + name + " beside it";
    }
    if (!raw.words.empty()) return "--submit sends the recording as it is: no words beside it";
    return std::nullopt;
}

}  // namespace

// Returns the filled line with status 0, or no line and the status to exit with: 0 after help or
// the version, 2 after anything wrong. The messages are already printed by then, so the caller
// need only exit.
ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    RawOptions raw;
    CLI::App app{"MOXYL II: ride at the ramps, flip, roll, spin and land it.", "moxyl"};
    app.set_version_flag("--version", kVersion);
    addHarnessOptions(app, line, raw);
    addRecordingOptions(app, line, raw);
    addWindowAndFolderOptions(app, line);
    app.add_option("words", raw.words, "the command-line tail")->type_name("[code word]");
    app.footer(
        "Keys in play: Space gas/front flip, B brake/back flip, H and G roll, V and N spin,\n"
        "Q stand/rocket air, M kickout, Enter turbo (Arcade), Esc leaves.\n"
        "In a window: F1 help, Pause pauses, F11 full screen, F12 screenshot (to shots/).\n"
        "Exit status: 0 normal end, 1 a records or settings file is missing or unusable, or\n"
        "an output (screenshot, clip, recording, trace) not made whole, 2 a wrong command line\n"
        "or key script; --verify: 0 verified, 2 malformed, 3 other rules or a mismatch;\n"
        "--submit: 0 verified, 1 rejected or not sent.");

    // Help and the version arrive as exceptions that derive from ParseError, so their handlers
    // must come before the general one; otherwise asking for help would end with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return {std::nullopt, 0};
    } catch (const CLI::CallForVersion&) {
        std::cout << kVersion << '\n';
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& e) {
        std::cerr << "moxyl: " << e.what() << "\nRun with --help for more information.\n";
        return {std::nullopt, 2};
    }

    // Gives mistakes found after the parse the same form and status as those CLI11 finds itself.
    auto wrong = [](const std::string& what) {
        std::cerr << "moxyl: " << what << "\nRun with --help for more information.\n";
        return ParsedCommandLine{std::nullopt, 2};
    };
    // The checks for options that stand alone come first and need only what was given. takeOutputs
    // must run before outputNamedTwice, which compares the shots and clips it puts into the line.
    if (std::optional<std::string> alone = checkRecordingAlone(app, line, raw)) return wrong(*alone);
    if (std::optional<std::string> alone = checkSubmitAlone(app, line, raw)) return wrong(*alone);
    if (std::optional<std::string> bad = takeOutputs(raw, line)) return wrong(*bad);
    if (std::optional<std::string> twice = outputNamedTwice(line)) return wrong(*twice);
    if (std::optional<std::string> choice = checkRecordingChoice(line)) return wrong(*choice);
    // An option tests true when it was given, so "--seed 0" sets a seed of 0, while no --seed
    // leaves the line without one.
    if (*raw.seedOption) line.seed = raw.seed;
    if (*raw.clockOption) line.clock = raw.clock;
    if (*raw.maxOption) line.maxTicks = raw.maxTicks;
    // Has to follow the copies above, since it refuses a seed or a clock beside --daily by looking
    // at the line. It prints its own message, so wrong is not used.
    if (!readDaily(raw.dailyOption, argc, argv, line)) return {std::nullopt, 2};
    // Joins the words with one space between them: two arguments "a" and "b" give the tail "a b",
    // and no words leave it as it was.
    for (std::size_t i = 0; i < raw.words.size(); ++i) {
        line.tail += (i ? " " : "") + raw.words[i];
    }
    return {line, 0};
}
