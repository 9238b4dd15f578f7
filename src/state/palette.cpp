// The colour registers the game writes itself, past the graphics kit.
#include "state/palette.h"

#include <cstdint>

void setPaletteRegister(Machine& m, int index, int red, int green, int blue) {
    // Like the VGA ports, each write takes the low 8 bits of its argument; the
    // display then reads the low 6 bits of each component, as the card's DAC does.
    auto low8 = [](int v) { return static_cast<uint8_t>(v & 0xFF); };
    m.screen.palette[index & 0xFF] = Rgb6{low8(red), low8(green), low8(blue)};
}

void loadFirePalette(GameState& g, Machine& m) {
    // Colour numbers from 17 up read as a temperature: dark red, red, yellow, white.
    for (int i = 17; i <= 255; ++i) {
        if (i <= 46) {
            setPaletteRegister(m, i, 2 * i - 32, 0, 0);
        } else if (i <= 77) {
            setPaletteRegister(m, i, 60, 2 * i - 92, 0);
        } else if (i <= 108) {
            setPaletteRegister(m, i, 60, 60, 2 * i - 154);
        } else {
            setPaletteRegister(m, i, 60, 60, 60);
        }
    }
    g.firePalette = 1;
}
