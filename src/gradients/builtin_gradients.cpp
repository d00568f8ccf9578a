// The library's built-in groups. Keys are written "position RRGGBB" (red
// first, as a designer reads them); opacity keys "position opacity". Ends sit
// at 999, as in the gradients the program ships with from the start.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "gradients/gradient_library.h"

namespace {

// Bits for TBuiltIn::Flags, so that a row can combine them, as Rainbow does; a further flag needs
// the next free bit, 4. Build turns kSeamless into SetSeamless and uses kHsb to choose tgmHSB over
// tgmRGB.
enum : unsigned { kSeamless = 1, kHsb = 2 };

// One gradient as a table row. The rows use designated initialisers and name only what differs
// from the defaults here. C++ wants designators in declaration order, so moving a field can stop
// existing rows from compiling.
struct TBuiltIn {
  const char* Name;
  // Parsed by AddColorKeys. Positions rise from left to right. In the tables below, rows without
  // kSeamless have keys at both 0 and 999, while rows with it stop before 999, such as Lemon with
  // 250 and 750.
  const char* Keys;
  unsigned Flags = 0;
  // The two smoothness values are independent: Grayscale sets both to 0, while Sky / Lawn sets
  // only ColorSmooth to 0 and keeps 256 for the opacity. ColorFrequency is applied to the colours
  // alone.
  int ColorSmooth = 256, OpacitySmooth = 256, ColorFrequency = 1;
  // A row can raise the strength and keep the other noise defaults, as Sand does with strength 30,
  // frequency 2 and roughness 128.
  int NoiseStrength = 0, NoiseFrequency = 2, NoiseRoughness = 128, NoiseKey = 0;
  // Parsed by AddOpacityKeys. The default has 256 at both ends, so the opacity does not vary; a
  // row that fades gives its own keys, as Smoke does with 256 down to 0.
  const char* Opacity = "0 256, 999 256";
};

// A name is unique only within its group: Fire, Pastels and Plum stand in the Marble table too,
// and Space (1) and Space (2) in the Wood table, each with other keys. Code that looks for a
// gradient therefore needs the group as well. In Sky / Lawn the keys at 499 and 500 are one step
// apart, which sets a hard edge between the two halves.
const TBuiltIn kColorGroup[] = {
    {.Name = "Alien", .Keys = "0 0A1A05, 300 2E8B2E, 600 A6E22E, 999 F0FFB0"},
    {.Name = "Blue water", .Keys = "0 001030, 400 0050A0, 750 40A0E0, 999 C0F0FF"},
    {.Name = "Corroded Bronce", .Keys = "0 3A2410, 350 8C5A2B, 650 4F8F6F, 999 A8D8B0", .Flags = kHsb},
    {.Name = "Cream", .Keys = "0 8A6A40, 500 E8D4A8, 999 FFF8E8"},
    {.Name = "Orient", .Keys = "0 400010, 330 A01830, 660 E0A020, 999 205070"},
    {.Name = "Fire", .Keys = "0 000000, 300 800000, 550 FF4000, 800 FFC000, 999 FFFFC0"},
    {.Name = "Forest", .Keys = "0 0A1A08, 350 1E4A18, 700 4E7A2A, 999 A0B860"},
    {.Name = "Gold", .Keys = "0 402800, 350 A07010, 700 F0C040, 999 FFF4C0"},
    {.Name = "Grayscale", .Keys = "0 000000, 999 FFFFFF", .ColorSmooth = 0, .OpacitySmooth = 0},
    {.Name = "Heat", .Keys = "0 000040, 250 800080, 500 FF0000, 750 FFFF00, 999 FFFFFF"},
    {.Name = "Icy", .Keys = "0 203050, 400 6090C0, 750 B0E0F8, 999 FFFFFF"},
    {.Name = "Iron", .Keys = "0 1A1A1E, 400 4A4A50, 700 7A6E66, 999 B0A8A0"},
    {.Name = "Florid", .Keys = "0 FF60A0, 250 FFD040, 500 60D060, 750 40A0FF, 999 C060FF"},
    {.Name = "Metal",
     .Keys = "0 000000, 500 FFFFFF",
     .Flags = kSeamless,
     .ColorSmooth = 0,
     .OpacitySmooth = 0,
     .ColorFrequency = 3},
    {.Name = "Navy / Spring", .Keys = "0 000080, 999 00FF7F"},
    {.Name = "Old Photo", .Keys = "0 201408, 500 8C7050, 999 F0E0C0"},
    {.Name = "Overexpose", .Keys = "0 000000, 400 808080, 700 FFFFFF, 999 FFFFFF"},
    {.Name = "Pastels", .Keys = "0 FFC0C0, 250 FFF0B0, 500 C0F0C0, 750 B0D0FF, 999 E0C0FF"},
    {.Name = "Tarnim", .Keys = "0 102040, 450 3070B0, 999 F0A030"},
    {.Name = "Phosphorus", .Keys = "0 000000, 500 00A000, 999 C0FFC0"},
    {.Name = "Peru", .Keys = "0 402010, 500 CD853F, 999 FFE0B0"},
    {.Name = "Plum", .Keys = "0 301030, 500 8E4585, 999 DDA0DD", .Flags = kHsb},
    {.Name = "Radioactive", .Keys = "0 102000, 500 80FF00, 999 FFFF80", .Flags = kHsb},
    {.Name = "Rainbow",
     .Keys = "166 4C4CFF, 500 F10000, 833 00E500",
     .Flags = kSeamless | kHsb,
     .ColorSmooth = 0,
     .OpacitySmooth = 0},
    {.Name = "Slime", .Keys = "0 203000, 400 608020, 750 A0C040, 999 E0F0A0"},
    {.Name = "Sky / Lawn", .Keys = "0 4080FF, 499 C0E0FF, 500 80C040, 999 205010", .ColorSmooth = 0},
    {.Name = "Colors: Snow", .Keys = "0 8090A0, 500 D0E0F0, 999 FFFFFF"},
    {.Name = "Space (1)", .Keys = "0 000000, 700 100830, 999 503090"},
    {.Name = "Space (2)", .Keys = "0 000000, 500 000020, 800 204080, 999 FFFFFF"},
    {.Name = "Steel", .Keys = "0 20282F, 500 7890A0, 999 E0E8F0", .Flags = kHsb},
    {.Name = "Wood (dark)", .Keys = "0 201008, 500 4A2810, 999 6E4020"},
    {.Name = "Wood (red)", .Keys = "0 401008, 500 8A3018, 999 C05830"},
    {.Name = "Wood (erratic)",
     .Keys = "0 3A2010, 200 8A5A30, 400 4A2A14, 600 A06A38, 800 5A3418, 999 9A6434",
     .NoiseStrength = 40,
     .NoiseFrequency = 7},
};

// No row here is seamless. Glass is white at both ends, so its whole effect comes from the opacity
// keys: 51 of 256, about a fifth, at the start, 0 in the middle and 256 at the end. Two Areas
// repeats each colour to keep it flat and changes only between 490 and 510.
const TBuiltIn kCloudsGroup[] = {
    {.Name = "Blue Streaks", .Keys = "0 0030A0, 450 80B0FF, 550 FFFFFF, 999 0030A0"},
    {.Name = "Clouds (default)", .Keys = "0 4141DA, 999 C1C1EF"},
    {.Name = "Clouds (2)", .Keys = "0 3060C0, 500 90B0E0, 999 FFFFFF"},
    {.Name = "Glass",
     .Keys = "0 FFFFFF, 999 FFFFFF",
     .ColorSmooth = 0,
     .OpacitySmooth = 0,
     .Opacity = "0 51, 500 0, 999 256"},
    {.Name = "Gray", .Keys = "0 404040, 999 D0D0D0"},
    {.Name = "Lightning", .Keys = "0 000010, 450 100040, 500 E0E0FF, 550 100040, 999 000010"},
    {.Name = "Purple Haze", .Keys = "0 300040, 500 9040C0, 999 F0C0FF"},
    {.Name = "Red / Blue", .Keys = "0 C00000, 999 0000C0"},
    {.Name = "Smoke", .Keys = "0 303030, 999 B0B0B0", .Opacity = "0 256, 999 0"},
    {.Name = "Two Areas", .Keys = "0 204080, 490 204080, 510 E0C080, 999 E0C080", .ColorSmooth = 0},
};

// Every row here is seamless. The streak rows repeat the ground colour on both sides of one key:
// Red Streaks holds F0E8E0 from 0 to 450, reaches A01010 at 500 and is back at 550, so the streak
// is 100 positions wide.
const TBuiltIn kMarbleGroup[] = {
    {.Name = "Beach", .Keys = "0 E0C890, 333 F8F0D8, 666 C0A070", .Flags = kSeamless},
    {.Name = "Black Glass", .Keys = "250 000000, 500 404048, 750 000000", .Flags = kSeamless},
    {.Name = "Blue", .Keys = "250 203070, 750 A0B8E0", .Flags = kSeamless, .NoiseStrength = 10},
    {.Name = "Fire", .Keys = "0 400000, 333 FF6000, 666 FFE080", .Flags = kSeamless},
    {.Name = "Flame", .Keys = "250 FF2000, 500 FFD000, 750 FF2000", .Flags = kSeamless, .ColorSmooth = 0},
    {.Name = "Lemon", .Keys = "250 F0E040, 750 FFFFC0", .Flags = kSeamless},
    {.Name = "Marble (default)",
     .Keys = "250 47474E, 750 A29393",
     .Flags = kSeamless,
     .ColorSmooth = 0,
     .NoiseStrength = 13,
     .NoiseRoughness = 179},
    {.Name = "Marble (2)",
     .Keys = "250 E8E4DC, 500 807870, 750 F4F0E8",
     .Flags = kSeamless,
     .NoiseStrength = 8},
    {.Name = "Plum", .Keys = "250 401040, 750 C080C0", .Flags = kSeamless},
    {.Name = "Noble", .Keys = "0 101010, 300 E0D8C8, 500 202020, 800 C8B890", .Flags = kSeamless},
    {.Name = "Orange / Gray", .Keys = "250 FF8020, 750 808080", .Flags = kSeamless},
    {.Name = "Orange", .Keys = "250 C04000, 750 FFB060", .Flags = kSeamless},
    {.Name = "Pastels", .Keys = "0 FFC0C0, 250 FFF0B0, 500 C0F0C0, 750 B0D0FF", .Flags = kSeamless},
    {.Name = "Pink", .Keys = "250 E080A0, 750 FFE0E8", .Flags = kSeamless},
    {.Name = "Red Stone",
     .Keys = "250 601810, 500 A04030, 750 401008",
     .Flags = kSeamless,
     .NoiseStrength = 20},
    {.Name = "Red Streaks", .Keys = "0 F0E8E0, 450 F0E8E0, 500 A01010, 550 F0E8E0", .Flags = kSeamless},
    {.Name = "Relief", .Keys = "250 000000, 750 FFFFFF", .Flags = kSeamless, .ColorSmooth = 0},
    {.Name = "Sand", .Keys = "250 C0A070, 750 F0DCB0", .Flags = kSeamless, .NoiseStrength = 30},
    {.Name = "Space", .Keys = "0 000000, 400 100830, 600 6040A0, 800 000010", .Flags = kSeamless},
    {.Name = "Teal Streaks", .Keys = "0 E0F0F0, 450 E0F0F0, 500 008080, 550 E0F0F0", .Flags = kSeamless},
    {.Name = "Warm Colors", .Keys = "0 FFC040, 333 E04020, 666 802040", .Flags = kSeamless},
};

// No row here is seamless. Two keys of the same colour hold it flat between them: Black & White
// stays black from 0 to 499 and white from 500 to 999, and Red & Black stays black up to 400
// before it turns red.
const TBuiltIn kSkinGroup[] = {
    {.Name = "Beige", .Keys = "0 A08868, 999 E8D8B8"},
    {.Name = "Black & White", .Keys = "0 000000, 499 000000, 500 FFFFFF, 999 FFFFFF", .ColorSmooth = 0},
    {.Name = "Blue", .Keys = "0 102060, 999 80A0E0"},
    {.Name = "Church", .Keys = "0 302820, 300 807060, 600 C0B090, 999 F0E8D0"},
    {.Name = "Green & Black", .Keys = "0 000000, 400 000000, 600 30A030, 999 80E080"},
    {.Name = "Kashmir", .Keys = "0 401030, 300 A03040, 600 E0A040, 999 306080"},
    {.Name = "Lightning", .Keys = "0 FFFFFF, 80 8080FF, 300 000020, 999 000000"},
    {.Name = "Map",
     .Keys = "0 2050A0, 300 60A0E0, 330 E0D0A0, 450 60A040, 750 806040, 999 FFFFFF",
     .ColorSmooth = 0},
    {.Name = "Marble", .Keys = "0 606060, 200 F0F0F0, 999 D8D8D0"},
    {.Name = "Red & Black", .Keys = "0 000000, 400 000000, 600 C01010, 999 FF8060"},
    {.Name = "Red streaks", .Keys = "0 A01010, 100 F0E0D0, 999 F8F0E8"},
    {.Name = "Reptile", .Keys = "0 203010, 400 608030, 800 C0C060, 999 E0E0A0", .Flags = kHsb},
    {.Name = "Skin (default)", .Keys = "0 7D6255, 999 C99E89"},
    {.Name = "Skin (2)", .Keys = "0 503020, 500 B07850, 999 F0C8A0"},
    {.Name = "Stone", .Keys = "0 404040, 300 707068, 999 B0ACA0", .NoiseStrength = 24},
};

// Water (3) is the one row here that is not seamless, and so the one with a key at 999. Wood
// (default) and Wood (2) pair equal colours at 125 and 375 and again at 625 and 875, which makes
// two flat bands with the change between 375 and 625.
const TBuiltIn kWoodGroup[] = {
    {.Name = "Lava", .Keys = "125 200000, 375 FF4000, 625 FFC000, 875 601000", .Flags = kSeamless},
    {.Name = "Petrification", .Keys = "125 505050, 375 808078, 625 B0A898, 875 606058", .Flags = kSeamless},
    {.Name = "Red / Transparent",
     .Keys = "250 C01010, 750 C01010",
     .Flags = kSeamless,
     .Opacity = "0 256, 500 0, 999 256"},
    {.Name = "Space (1)", .Keys = "125 000000, 375 100830, 625 503090, 875 000000", .Flags = kSeamless},
    {.Name = "Space (2)", .Keys = "125 000010, 500 204080, 875 000010", .Flags = kSeamless},
    {.Name = "Water (1)", .Keys = "125 003060, 375 2080C0, 625 80C0F0, 875 2080C0", .Flags = kSeamless},
    {.Name = "Water (2)", .Keys = "250 004050, 750 40B0C0", .Flags = kSeamless},
    {.Name = "Water (3)", .Keys = "0 002040, 500 3090D0, 999 E0F8FF"},
    {.Name = "Wood (default)",
     .Keys = "125 3D2408, 375 3D2408, 625 7A4811, 875 7A4811",
     .Flags = kSeamless,
     .NoiseFrequency = 4,
     .NoiseKey = 730795},
    {.Name = "Wood (2)", .Keys = "125 5A3010, 375 5A3010, 625 A06830, 875 A06830", .Flags = kSeamless},
    {.Name = "Wood (3)",
     .Keys = "125 8A6038, 500 C09860, 875 8A6038",
     .Flags = kSeamless,
     .NoiseStrength = 16},
};

struct TBuiltInGroup {
  const char* Name;
  // A view of one of the tables above, which differ in length. It owns nothing, so the table has
  // to live as long as the view, as these static arrays do.
  std::span<const TBuiltIn> Gradients;
};

// The groups are added to the library in this order. A new table has no effect until it gets an
// entry here.
const TBuiltInGroup kGroups[] = {{"Color", kColorGroup},
                                 {"Clouds", kCloudsGroup},
                                 {"Marble", kMarbleGroup},
                                 {"Skin", kSkinGroup},
                                 {"Wood", kWoodGroup}};

// "position RRGGBB, ..." into colour keys (colour values 0x00BBGGRR).
void AddColorKeys(TTarnimGradientColorKeyList& keys, const char* text) {
  // Each pass takes one "position RRGGBB" pair and must move p forward. Text without a number
  // would leave p where it was and the loop would not end, so the table strings have to be well
  // formed.
  for (const char* p = text; *p;) {
    char* end = nullptr;
    const int position = int(std::strtol(p, &end, 10));
    // Base 16 needs no prefix, and strtoul skips the space left after the position. "400 0050A0"
    // gives position 400 and rgb 0x0050A0.
    const unsigned long rgb = std::strtoul(end, &end, 16);
    // The shifts leave higher bits in place, so RGB has to keep just the low byte of each
    // argument: 40A0E0 is passed as 0x40, 0x40A0 and 0x40A0E0, whose low bytes are 40, A0 and E0.
    keys.AddKey(position, RGB(int(rgb >> 16), int(rgb >> 8), int(rgb)));
    // Steps over the comma and space to the next pair; after the last pair it stays on the
    // terminating zero, which ends the loop.
    p = end + std::strspn(end, ", ");
  }
}

// Works like AddColorKeys, but the second number is decimal: "0 51, 500 0" adds 51 at position 0
// and 0 at position 500. The same demand for well-formed text holds.
void AddOpacityKeys(TTarnimGradientOpacityKeyList& keys, const char* text) {
  for (const char* p = text; *p;) {
    char* end = nullptr;
    const int position = int(std::strtol(p, &end, 10));
    const int opacity = int(std::strtol(end, &end, 10));
    keys.AddKey(position, opacity);
    p = end + std::strspn(end, ", ");
  }
}

// Copies one row into a gradient the caller has already created. Every setting is made between
// BeginUpdate and EndUpdate, so a setter for a new TBuiltIn field belongs between them too.
void Build(const TBuiltIn& b, TTarnimColorGradient& g) {
  g.BeginUpdate();
  g.SetName(b.Name);
  g.SetSeamless(b.Flags & kSeamless);
  TTarnimColorGradientColor& c = g.Color();
  c.SetMode(b.Flags & kHsb ? tgmHSB : tgmRGB);
  c.SetSmoothness(b.ColorSmooth);
  c.SetFrequency(b.ColorFrequency);
  // AddColorKeys only adds, so keys the gradient already holds must go first or they would mix
  // with those of the row. The opacity keys below are cleared for the same reason.
  c.Keys().Clear();
  AddColorKeys(c.Keys(), b.Keys);
  c.Noise().SetStrength(b.NoiseStrength);
  c.Noise().SetFrequency(b.NoiseFrequency);
  c.Noise().SetRoughness(b.NoiseRoughness);
  c.Noise().SetRandomKey(b.NoiseKey);
  TTarnimColorGradientOpacity& o = g.Opacity();
  o.SetSmoothness(b.OpacitySmooth);
  o.Keys().Clear();
  AddOpacityKeys(o.Keys(), b.Opacity);
  g.EndUpdate();
}

}  // namespace

// Adds to whatever the library already holds, since nothing is cleared first.
void AddBuiltInGradientGroups(TTarnimColorGradientLibrary& library) {
  for (const TBuiltInGroup& group : kGroups) {
    TTarnimColorGradientListItem* g = library.Add();
    TTarnimColorGradientCollection& items = g->Items();
    items.BeginUpdate();
    items.SetName(group.Name);
    // The gradients keep the order of the table rows.
    for (const TBuiltIn& b : group.Gradients) Build(b, items.Add()->Gradient());
    items.EndUpdate();
    // Comes after all the changes, so that a flag set while the group was being filled does not
    // remain and a built-in group starts out as unmodified.
    items.Modified = false;
  }
}
