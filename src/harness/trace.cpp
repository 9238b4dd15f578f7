/*
 * Writes the state of the game and the machine as one line of JSON. traceLine owns the string, and
 * a JsonObject appends each key and value straight to it through a reference, so fields come out
 * in the order of the calls. Texts pass through appendJsonText, which jsonText also offers by
 * itself. The constructor opens the object, and close() has to be called last to end it.
 */
#include "harness/trace.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

// Appends a JSON text of `bytes` to out: each byte stands as the character of the
// same number.
void appendJsonText(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char ch : bytes) {
        // Where plain char is signed, a byte from 0x80 up would be negative: it would pass the c <
        // 0x20 test and give kHex a negative index.
        auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            const char esc[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            // The length is passed because esc has no terminating zero.
            out.append(esc, sizeof esc);
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// The fields of one object, written straight into the line: a pass writes some
// ninety of them, so no field makes a string of its own.
class JsonObject {
public:
    explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
    // The value goes in unescaped, so it must already be JSON, or the opening of a value that the
    // caller finishes, as traceLine does with its array.
    void raw(const char* key, std::string_view value) {
        this->key(key);
        out_ += value;
    }
    void integer(const char* key, long long v) {
        this->key(key);
        // The longest 64-bit value takes 20 characters, sign included, so the conversion can't run
        // out of room and ec needs no test.
        char digits[24];
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
        out_.append(digits, end);
    }
    void unsignedInteger(const char* key, unsigned long long v) {
        this->key(key);
        char digits[24];
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
        out_.append(digits, end);
    }
    // Reals with enough digits to read back the same value: 9 for float, 17 for
    // double, as printf's %.9g and %.17g write them (to_chars in the general form
    // with a precision is defined to give printf's characters).
    void real(const char* key, double v, int digits) {
        // JSON has no NaN or infinity, so these become null. The test comes before the key is
        // written because raw writes the key itself.
        if (!std::isfinite(v)) {
            raw(key, "null");
            return;
        }
        this->key(key);
        // The longest text at 17 digits has 24 characters: sign, point, 17 digits and an exponent
        // such as e-308.
        char text[40];
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
        const auto [end, ec] =
            std::to_chars(text, text + sizeof text, v, std::chars_format::general, digits);
        out_.append(text, end);
#else
        // A standard library without the reals of to_chars (the browser's) writes them by printf.
        const int length = std::snprintf(text, sizeof text, "%.*g", digits, v);
        out_.append(text, static_cast<std::size_t>(length));
#endif
    }
    // Widening a float to double is exact, so nine digits still identify it: 0.1f is written as
    // 0.100000001.
    void single(const char* key, float v) { real(key, v, 9); }
    void dbl(const char* key, double v) { real(key, v, 17); }
    void text(const char* key, std::string_view v) {
        this->key(key);
        appendJsonText(out_, v);
    }
    void close() { out_ += '}'; }

private:
    // Puts a comma before every field but the first. The name is not escaped, so it must hold no
    // quotes, backslashes or control characters.
    void key(const char* name) {
        if (!first_) out_ += ',';
        first_ = false;
        out_ += '"';
        out_ += name;
        out_ += "\":";
    }

    // Held by reference, so the string must outlive this object; the caller may also append to it
    // between fields.
    std::string& out_;
    bool first_ = true;
};

}  // namespace

std::string jsonText(std::string_view bytes) {
    std::string out;
    appendJsonText(out, bytes);
    return out;
}

// `end` must not be null, as it is read as a zero-terminated text. The pass number, time and draws
// come from `moment`, while run, tick, seed and beeps are asked of `m` at the time of the call.
std::string traceLine(const GameState& g, const Machine& m, const PassMoment& moment, const char* end) {
    std::string out;
    // Room taken up front spares repeated regrowth; a longer line still grows the string.
    out.reserve(2048);
    JsonObject j(out);
    j.integer("frame", moment.pass);
    j.integer("run", m.run());
    j.integer("tick", m.tick());
    j.dbl("time", moment.startTime);
    j.unsignedInteger("seed", m.seed());
    j.integer("draws", moment.startDraws);
    j.integer("beeps", m.beeps());
    j.text("end", end);

    j.integer("gameMode", g.gameMode);
    j.integer("frameDelay", g.frameDelay);
    j.integer("fastestSpeed", g.fastestSpeed);
    j.integer("masterMode", g.masterMode);
    j.integer("arcadeHighScore", g.arcadeHighScore);
    j.integer("simHighScore", g.simHighScore);
    j.integer("arcadeBestTrickScore", g.arcadeBestTrick.score);
    j.integer("arcadeBestTrickFlips", g.arcadeBestTrick.flips);
    j.text("arcadeBestTrickName", g.arcadeBestTrick.name);
    j.integer("arcadeBestTrickRolls", g.arcadeBestTrick.rolls);
    j.integer("arcadeBestTrickSpin", g.arcadeBestTrick.spin);
    j.text("arcadeBestTrickExtras", g.arcadeBestTrick.extras);
    j.integer("simBestTrickScore", g.simBestTrick.score);
    j.integer("simBestTrickFlips", g.simBestTrick.flips);
    j.text("simBestTrickName", g.simBestTrick.name);
    j.integer("simBestTrickRolls", g.simBestTrick.rolls);
    j.integer("simBestTrickSpin", g.simBestTrick.spin);
    j.text("simBestTrickExtras", g.simBestTrick.extras);
    j.single("simBestTrickLanding", g.simBestTrick.landing);
    j.integer("newBestTrick", g.newBestTrick);
    j.integer("trackPos", g.trackPos);
    j.integer("rampHeight", g.rampHeight);
    j.single("speed", g.speed);
    j.integer("turboMeter", g.turboMeter);
    j.integer("turboActive", g.turboActive);
    j.dbl("nextTurboTick", g.nextTurboTick);
    j.integer("rideOutFrames", g.rideOutFrames);
    j.integer("jumpTimer", g.jumpTimer);
    j.single("height", g.height);
    j.single("rampTilt", g.rampTilt);
    j.single("pitch", g.pitch);
    j.single("frontFlipRate", g.frontFlipRate);
    j.single("backFlipRate", g.backFlipRate);
    j.single("rollAngle", g.rollAngle);
    j.single("rollRatePositive", g.rollRatePositive);
    j.single("rollRateNegative", g.rollRateNegative);
    j.integer("rollStopPending", g.rollStopPending);
    j.single("spinRate", g.spinRate);
    j.single("spinStep", g.spinStep);
    j.single("spinFacing", g.spinFacing);
    j.single("spinTurns", g.spinTurns);
    j.integer("riderPose", g.riderPose);
    j.integer("rocketAirUsed", g.rocketAirUsed);
    j.integer("kickoutActive", g.kickoutActive);
    j.integer("kickFlipMode", g.kickFlipMode);
    j.integer("backFlipCount", g.backFlipCount);
    j.integer("frontFlipCount", g.frontFlipCount);
    j.integer("rollCount", g.rollCount);
    j.integer("trickPoints", g.trickPoints);
    j.integer("lastTrickPoints", g.lastTrickPoints);
    j.integer("lastBackFlips", g.lastBackFlips);
    j.integer("lastFrontFlips", g.lastFrontFlips);
    j.integer("lastRollCount", g.lastRollCount);
    j.single("landingPercent", g.landingPercent);
    j.integer("score", g.score);
    j.integer("gameOver", g.gameOver);
    j.integer("drawPage", g.drawPage);
    j.integer("shownPage", g.shownPage);
    j.text("messageLine1", g.messageLine1);
    j.text("messageLine2", g.messageLine2);
    j.text("spinText", g.spinText);
    j.text("keyText", g.keyText);
    j.integer("firePalette", g.firePalette);
    j.integer("smokeCooling", g.smokeCooling);

    // Writes the key and the opening bracket only. The elements go directly into `out`, so no
    // other field of j may be written until the closing bracket is in.
    j.raw("bikePoints", "[");
    // Element 0 is not written: the first entry of the JSON array is bikePoints[1].
    for (int i = 1; i <= 19; ++i) {
        const Point3& p = g.bikePoints[static_cast<std::size_t>(i)];
        if (i > 1) out += ',';
        char digits[24];
        out += '[';
        for (const int16_t v : {p.x, p.y, p.z}) {
            const auto [stop, ec] = std::to_chars(digits, digits + sizeof digits, v);
            out.append(digits, stop);
            out += ',';
        }
        // Each coordinate left a comma behind it, and the last one is overwritten here: 1, -2, 3
        // stands as "[1,-2,3," and becomes "[1,-2,3]".
        out.back() = ']';
    }
    out += ']';
    j.close();
    return out;
}
