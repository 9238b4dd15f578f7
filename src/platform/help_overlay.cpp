/*
 * Builds the help table as text rows and lays it out as a notice in the game's font. helpRows
 * starts from a fixed list of actions, each with the key texts that trigger it, and searches the
 * player's keyboard and controller maps backwards for the labels that type those texts, so a
 * remapped key shows up under its new label. helpNotice then measures those rows, pads them into
 * three columns and picks one scale for the whole notice. Neither keeps state between calls apart
 * from the constant action list.
 */
#include "platform/help_overlay.h"

#include <algorithm>

#include "machine/machine.h"

namespace {

using C = ControllerControl;

// What the game does with a key text, and the key texts of one line of the help.
struct Action {
    const char* what;
    std::vector<std::string> keys;
};

// Built on the first call and kept for the program's life, so the reference stays valid. The order
// here is the order of the rows in the help, and a key text must match the maps' text exactly to
// be found.
const std::vector<Action>& gameActions() {
    static const std::vector<Action> actions = {
        {"Gas, front flip", {" "}},
        {"Brake, back flip", {"b"}},
        {"Roll", {"h", "g"}},
        {"Spin", {"v", "n"}},
        {"Stand, rocket air", {"q"}},
        {"Kickout", {"m"}},
        {"Play, turbo", {keys::plain(keys::kEnter)}},
        {"Mode (title)", {keys::extended(keys::kScanUp), keys::extended(keys::kScanDown)}},
        {"Speed (title)", {keys::extended(keys::kScanLeft), keys::extended(keys::kScanRight)}},
        {"Leave", {keys::plain(keys::kEscape)}},
    };
    return actions;
}

// A control as the help names it: short, with the font's arrows for directions.
std::string controlLabel(C control) {
    // There is no default case, so a compiler that checks enum switches can point out a control
    // added without a label. The arrow escapes stand last in their strings because a hex escape
    // would swallow a hex digit that followed it.
    switch (control) {
        case C::kA:
            return "A";
        case C::kB:
            return "B";
        case C::kX:
            return "X";
        case C::kY:
            return "Y";
        case C::kBack:
            return "Back";
        case C::kStart:
            return "Start";
        case C::kLeftStick:
            return "L3";
        case C::kRightStick:
            return "R3";
        case C::kLeftShoulder:
            return "LB";
        case C::kRightShoulder:
            return "RB";
        case C::kDpadUp:
            return "Pad\x18";
        case C::kDpadDown:
            return "Pad\x19";
        case C::kDpadLeft:
            return "Pad\x1B";
        case C::kDpadRight:
            return "Pad\x1A";
        case C::kMisc1:
            return "Share";
        case C::kPaddle1:
            return "P1";
        case C::kPaddle2:
            return "P2";
        case C::kPaddle3:
            return "P3";
        case C::kPaddle4:
            return "P4";
        case C::kTouchpad:
            return "Touchpad";
        case C::kLeftTrigger:
            return "LT";
        case C::kRightTrigger:
            return "RT";
        case C::kStickUp:
            return "Stick\x18";
        case C::kStickDown:
            return "Stick\x19";
        case C::kStickLeft:
            return "Stick\x1B";
        case C::kStickRight:
            return "Stick\x1A";
        // The count is no control; it falls through to the question mark, as would a value outside
        // the enum.
        case C::kCount:
            break;
    }
    return "?";
}

// The four codes run up, down, right, left, as the labels above use them.
bool arrow(char c) {
    return c >= '\x18' && c <= '\x1B';
}

// Labels joined with blanks; "Pad\x18" and "Pad\x19" side by side become "Pad\x18\x19".
std::string joinLabels(const std::vector<std::string>& labels) {
    std::string joined, lastStem;
    for (const std::string& label : labels) {
        // A label that is nothing but an arrow has no stem to share, so it counts as a whole
        // label.
        const bool directed = label.size() > 1 && arrow(label.back());
        const std::string stem = directed ? label.substr(0, label.size() - 1) : std::string();
        // Only the label just before is compared: with "A" between them, "Pad\x18" and "Pad\x19"
        // stay apart, since "A" resets the stem to empty and a directed label's stem is never
        // empty.
        if (directed && stem == lastStem) {
            joined += label.back();
            continue;
        }
        if (!joined.empty()) joined += ' ';
        joined += label;
        lastStem = stem;
    }
    return joined;
}

}  // namespace

// Rows come out in the action list's order, followed by the window's own keys. An action that
// nothing types keeps its row, with an empty column.
std::vector<HelpRow> helpRows(const std::vector<KeyboardKey>& keyboard,
                              const ControllerMap& controllers) {
    std::vector<HelpRow> rows;
    for (const Action& action : gameActions()) {
        // In the tables' own order, so that a pair of arrows of one stick stands together.
        auto types = [&action](const std::string& key) {
            return std::find(action.keys.begin(), action.keys.end(), key) != action.keys.end();
        };
        std::vector<std::string> typed, pressed;
        for (const KeyboardKey& k : keyboard) {
            if (types(k.key)) typed.push_back(k.label);
        }
        // The index doubles as the enum value, so the map's keys must stand in the order of
        // ControllerControl.
        for (std::size_t i = 0; i < kControllerControls; ++i) {
            if (types(controllers.keys[i])) pressed.push_back(controlLabel(static_cast<C>(i)));
        }
        rows.push_back({action.what, joinLabels(typed), joinLabels(pressed)});
    }
    // The window's own keys, which never reach the game.
    rows.push_back({"Pause", "Pause", "Guide"});
    // These rows are fixed text, not looked up in either map.
    rows.push_back({"Full screen", "F11 Alt+Enter", ""});
    rows.push_back({"Screenshot", "F12", ""});
    rows.push_back({"This help", "F1", ""});
    return rows;
}

Notice helpNotice(const std::vector<HelpRow>& rows) {
    constexpr uint32_t kHeading = 0xFFFFFF55;  // the font's yellow, as on the VGA
    const std::string what = "", keyboard = "Keys", controller = "Controller";
    // Starting from the headings' lengths keeps the heading line within the columns even when
    // every row is shorter.
    std::size_t whatWidth = what.size(), keysWidth = keyboard.size();
    for (const HelpRow& row : rows) {
        whatWidth = std::max(whatWidth, row.what.size());
        keysWidth = std::max(keysWidth, row.keyboard.size());
    }
    auto line = [&](const std::string& a, const std::string& b, const std::string& c) {
        // With a widest action of 17 characters, "Roll" gets 17 + 2 - 4 = 15 blanks, so the keys
        // start at column 19. The sizes are unsigned: text wider than the measured column would
        // wrap the count round, so whatever goes through here must be measured first.
        std::string text = a + std::string(whatWidth + 2 - a.size(), ' ') + b;
        // The 4 is the two gaps of two blanks; the widest keyboard entry still leaves two before
        // the controller column.
        if (!c.empty()) text += std::string(whatWidth + keysWidth + 4 - text.size(), ' ') + c;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    };
    std::vector<std::string> table;
    for (const HelpRow& row : rows) table.push_back(line(row.what, row.keyboard, row.controller));
    const std::string footer = "Any key or button goes on";
    // The footer is not part of the table, so its length is counted here.
    std::size_t widest = footer.size();
    for (const std::string& text : table) widest = std::max(widest, text.size());
    // Twice the font's size where the lines fit the picture: 48 characters beside the box's
    // margins.
    const int scale = widest <= 48 ? 2 : 1;
    std::vector<NoticeLine> lines;
    lines.push_back({"MOXYL II help", scale, kHeading});
    lines.push_back({"", scale});
    lines.push_back({line(what, keyboard, controller), scale, kHeading});
    for (const std::string& text : table) lines.push_back({text, scale});
    lines.push_back({"", scale});
    lines.push_back({footer, scale, kHeading});
    // Nearly black beneath: a table of words reads over nothing of the picture.
    return Notice(std::move(lines), NoticePlace::kCentre, Notice::kDeepDim);
}
