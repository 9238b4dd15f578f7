/*
 * Turns a player's UTF-8 bytes into a name to show and a key to compare, or into a reason for
 * refusal. The bytes become UTF-16, which is normalised twice, once for each form. The length,
 * character and space checks then look at the shown form alone.
 */
#include "board/player_name.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <vector>

namespace board {

namespace {

constexpr int minLength = 3, maxLength = 16;
// Far more than any 16 characters need before normalisation, little enough that a name
// never costs the normaliser much.
constexpr std::size_t maxInputBytes = 256;

PlayerName refuse(std::string why) {
    PlayerName out;
    out.error = std::move(why);
    return out;
}

// Letters of every script pass, combining marks do not: "e" with U+0301 passes because NFKC has
// already composed it, but a mark left uncomposed is refused.
bool allowed(UChar32 c) {
    return c == ' ' || c == '_' || c == '-' || u_isdigit(c) ||
           (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0;
}

}  // namespace

PlayerName checkPlayerName(std::string_view utf8) {
    if (utf8.size() > maxInputBytes) return refuse("the name is too long");
    // ICU's own conversion replaces bad bytes silently; this one reports them.
    std::vector<UChar> units(utf8.size() + 1);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    // UTF-16 never needs more units than UTF-8 has bytes, so the buffer cannot overflow.
    u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, utf8.data(),
                  static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status)) return refuse("the name is not valid UTF-8");
    icu::UnicodeString raw(units.data(), length);

    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    const icu::Normalizer2* folded = icu::Normalizer2::getNFKCCasefoldInstance(status);
    // ICU calls do nothing once status holds a failure, so one test covers both lookups.
    if (U_FAILURE(status)) return refuse("the name cannot be checked here");
    icu::UnicodeString name = nfkc->normalize(raw, status);
    icu::UnicodeString key = folded->normalize(raw, status);
    if (U_FAILURE(status)) return refuse("the name cannot be normalised");

    // Counts code points after NFKC: the ligature U+FB01 becomes "fi" and counts as two.
    int32_t count = name.countChar32();
    if (count < minLength || count > maxLength) return refuse("a name has 3 to 16 characters");
    for (int32_t i = 0; i < name.length(); i = name.moveIndex32(i, 1))
        if (!allowed(name.char32At(i)))
            return refuse("a name holds only letters, digits, spaces, '_' and '-'");
    // " Bob" and "Bob" would look the same on the board.
    if (name.char32At(0) == ' ' || name.char32At(name.length() - 1) == ' ')
        return refuse("a name neither begins nor ends with a space");

    PlayerName out;
    out.ok = true;
    name.toUTF8String(out.name);
    key.toUTF8String(out.key);
    return out;
}

}  // namespace board
