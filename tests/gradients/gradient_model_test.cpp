// The gradient model: ranges and coupling of the settings, change
// notification, the key operations and the colour helpers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gradients/gradient.h"
#include "gradients/gradient_color.h"

namespace {

constexpr TColor kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);

// Reads through the common key list type, so it serves colour and opacity keys alike. It keeps
// list order, which lets a test see keys that are not sorted yet.
std::vector<int> Positions(const TTarnimGradientKeyList& keys) {
  std::vector<int> p;
  for (int i = 0; i < keys.Count(); ++i) p.push_back(keys.Key(i)->Position());
  return p;
}

std::vector<TColor> Colors(const TTarnimGradientColorKeyList& keys) {
  std::vector<TColor> c;
  for (int i = 0; i < keys.Count(); ++i) c.push_back(keys.Items(i)->Color());
  return c;
}

// Counts notifications through OnChange and a listener, in order.
struct TCounter {
  std::vector<std::string> calls;
  // Both registrations hold the address of this object, so a counter must not be copied or moved
  // while in use. One notification adds two entries, which is why the tests read a size of 2 as a
  // single notification.
  explicit TCounter(TTarnimCustomColorGradient& g) {
    g.OnChange = [this](TTarnimCustomColorGradient&) { calls.push_back("change"); };
    g.AddListener(&Listen, this);
  }
  // Listeners are plain functions with a data pointer, so this has to be static and gets its
  // object back from data. RemoveListener later identifies the record by the same pair.
  static void Listen(void* data, TTarnimCustomColorGradient&) {
    static_cast<TCounter*>(data)->calls.push_back("listener");
  }
};

}  // namespace

TEST(GradientModel, CreationDefaults) {
  TTarnimColorGradient g({kBlack, RGB(255, 0, 0), kWhite});
  EXPECT_EQ(g.Name(), "");
  EXPECT_FALSE(g.Seamless());
  EXPECT_EQ(g.Color().Mode(), tgmRGB);
  // Colours are spread evenly from end to end: key i of n sits at i * 1000 / (n - 1), here 0, 500
  // and 1000.
  EXPECT_EQ(Positions(g.Color().Keys()), (std::vector<int>{0, 500, 1000}));
  EXPECT_EQ(Colors(g.Color().Keys()), (std::vector<TColor>{kBlack, RGB(255, 0, 0), kWhite}));
  // Opacity starts with two full keys at the ends, independent of the three colours given.
  EXPECT_EQ(Positions(g.Opacity().Keys()), (std::vector<int>{0, 1000}));
  EXPECT_EQ(g.Opacity().Keys().Items(1)->Opacity(), 256);
  // The two definitions have different types, so the list type is spelled out to convert both
  // pointers to the common base.
  for (const TTarnimColorGradientDefinition* d :
       std::initializer_list<const TTarnimColorGradientDefinition*>{&g.Color(), &g.Opacity()}) {
    EXPECT_EQ(d->Frequency(), 1);
    EXPECT_EQ(d->Smoothness(), 256);
  }
  const auto& n = g.Color().Noise();
  EXPECT_EQ(std::vector<int>({n.Strength(), n.Frequency(), n.Roughness(), n.RandomKey(), n.RedMax(),
                              n.HueRange(), n.SaturationMax(), g.Opacity().Noise().OpacityMax()}),
            std::vector<int>({0, 2, 128, 0, 255, 65536, 65536, 256}));
  // With one colour the spread formula would divide by n - 1 = 0, so this is a case of its own.
  // DistributeKeys differs and puts a lone key at 500.
  EXPECT_EQ(TTarnimColorGradient({kWhite}).Color().Keys().Items(0)->Position(), 0);  // one colour: key at 0
  EXPECT_EQ(TTarnimColorGradient().Color().Keys().Count(), 0);
}

TEST(GradientModel, SettersClampOrReduce) {
  TTarnimColorGradient g({kBlack, kWhite});
  auto& n = g.Color().Noise();
  // The cases share one gradient and run in order, so each starts from what the earlier ones left.
  // The lambdas do nothing until the loop calls them.
  struct TCase {
    const char* what;
    std::function<void()> set;
    std::function<int()> get;
    int expected;
  } cases[] = {
      {"RandomKey", [&] { n.SetRandomKey(1234567); }, [&] { return n.RandomKey(); }, 234567},
      {"RandomKey keeps the sign", [&] { n.SetRandomKey(-1234567); }, [&] { return n.RandomKey(); }, -234567},
      {"Position above", [&] { g.Color().Keys().Items(0)->SetPosition(1200); },
       [&] { return g.Color().Keys().Items(1)->Position(); }, 1000},
      {"Position below", [&] { g.Color().Keys().Items(0)->SetPosition(-5); },
       [&] { return g.Color().Keys().Items(0)->Position(); }, 0},
      {"Opacity is not clamped", [&] { g.Opacity().Keys().Items(0)->SetOpacity(300); },
       [&] { return g.Opacity().Keys().Items(0)->Opacity(); }, 300},
      {"Frequency", [&] { g.Color().SetFrequency(0); }, [&] { return g.Color().Frequency(); }, 1},
      {"Frequency high", [&] { g.Opacity().SetFrequency(11); }, [&] { return g.Opacity().Frequency(); }, 10},
      {"Smoothness", [&] { g.Color().SetSmoothness(300); }, [&] { return g.Color().Smoothness(); }, 256},
      {"Strength", [&] { n.SetStrength(-1); }, [&] { return n.Strength(); }, 0},
      {"noise Frequency", [&] { n.SetFrequency(0); }, [&] { return n.Frequency(); }, 1},
      {"HueAvg modulo 65536", [&] { n.SetHueAvg(70000); }, [&] { return n.HueAvg(); }, 4464},
      {"HueRange", [&] { n.SetHueRange(70000); }, [&] { return n.HueRange(); }, 65536},
      {"RedMin raises RedMax", [&] { n.SetRedMax(100), n.SetRedMin(200); }, [&] { return n.RedMax(); }, 200},
      {"SaturationMax lowers Min", [&] { n.SetSaturationMin(5000), n.SetSaturationMax(1000); },
       [&] { return n.SaturationMin(); }, 1000},
      {"BlueMax clamped", [&] { n.SetBlueMax(999); }, [&] { return n.BlueMax(); }, 255},
      {"OpacityMin raises Max",
       [&] { g.Opacity().Noise().SetOpacityMax(10), g.Opacity().Noise().SetOpacityMin(300); },
       [&] { return g.Opacity().Noise().OpacityMax(); }, 256},
  };
  // For "Position above", 1200 is cut to 1000, ties with the second key and stays at index 0;
  // uncut it would sort to index 1, where get looks. HueAvg wraps instead: 70000 - 65536 = 4464.
  // In a min/max pair the side set last wins and drags the other along, as with OpacityMin: 300 is
  // cut to 256 and lifts the maximum from 10 to 256.
  for (const TCase& c : cases) {
    c.set();
    EXPECT_EQ(c.get(), c.expected) << c.what;
  }
  // The loop read only the side that was dragged along. These two checks show that the side being
  // set kept its own value.
  EXPECT_EQ(n.RedMin(), 200);
  EXPECT_EQ(n.SaturationMax(), 1000);
  g.SetName(std::string(40, 'x'));
  EXPECT_EQ(g.Name(), std::string(31, 'x'));
  // A cut never splits a UTF-8 sequence: 30 ASCII bytes and a two-byte letter.
  g.SetName(std::string(30, 'a') + "\xC3\xA9" + "bc");
  // The limit of 31 bytes falls between the two bytes of the letter, which are bytes 31 and 32.
  // The cut moves back to 30 and drops the letter whole.
  EXPECT_EQ(g.Name(), std::string(30, 'a'));
}

TEST(GradientModel, NotificationBatchesAndListeners) {
  TTarnimColorGradient g({kBlack, kWhite});
  TCounter counter(g);
  g.SetName("a");  // outside a batch: at once, OnChange before listeners
  EXPECT_EQ(counter.calls, (std::vector<std::string>{"change", "listener"}));
  g.SetName("a");  // no change, no notification
  EXPECT_EQ(counter.calls.size(), 2u);

  counter.calls.clear();
  // The calls nest, so the inner EndUpdate stays silent. The four changes are made on the
  // gradient, its colour definition, the noise and the key list, and all of them count towards the
  // same batch.
  g.BeginUpdate();
  g.BeginUpdate();
  g.SetSeamless(true);
  g.Color().SetSmoothness(10);
  g.Color().Noise().SetStrength(30);
  g.Color().Keys().AddKey(300, kWhite);
  g.EndUpdate();
  EXPECT_TRUE(counter.calls.empty());
  g.EndUpdate();
  EXPECT_EQ(counter.calls.size(), 2u);  // one notification for the whole batch

  counter.calls.clear();
  g.BeginUpdate();
  g.EndUpdate();  // without any change: still one
  EXPECT_EQ(counter.calls.size(), 2u);

  // Removal drops every record of that callback and data.
  g.AddListener(&TCounter::Listen, &counter);
  g.RemoveListener(&TCounter::Listen, &counter);
  counter.calls.clear();
  g.SetName("b");
  // OnChange is a slot of its own, apart from the listener list, so removing the listener leaves
  // it working.
  EXPECT_EQ(counter.calls, (std::vector<std::string>{"change"}));
}

// The callback removes its own record while the gradient is still going through its listeners, so
// that walk has to cope with a list that shrinks under it. The second SetName uses a new name
// because an unchanged one would notify nobody and prove nothing.
TEST(GradientModel, ListenerMayRemoveItselfWhileCalled) {
  TTarnimColorGradient g;
  struct TSelf {
    TTarnimColorGradient* g;
    int calls = 0;
    static void Once(void* data, TTarnimCustomColorGradient&) {
      auto* s = static_cast<TSelf*>(data);
      ++s->calls;
      s->g->RemoveListener(&Once, data);
    }
  } self{&g};
  g.AddListener(&TSelf::Once, &self);
  g.SetName("x");
  g.SetName("y");
  EXPECT_EQ(self.calls, 1);
}

TEST(GradientModel, PositionChangesResortStablyAtTheNotification) {
  TTarnimColorGradient g({RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0)});
  auto& keys = g.Color().Keys();
  // The pointer follows the key itself while its index goes from 2 to 1: sorting moves entries in
  // the list and leaves the key object in place.
  TTarnimColorKey* last = keys.Items(2);
  g.BeginUpdate();
  last->SetPosition(0);
  EXPECT_EQ(keys.Items(2), last);  // out of order inside the batch
  g.EndUpdate();
  // Equal positions keep their list order: key 1 (at 0) stays before the moved key.
  EXPECT_EQ(Colors(keys), (std::vector<TColor>{RGB(1, 0, 0), RGB(3, 0, 0), RGB(2, 0, 0)}));
  EXPECT_EQ(keys.IndexOf(last), 1);
}

// Without a seam, key i goes to i * 1000 / (n - 1), truncated: 0, 333, 666, 1000. With a seam it
// goes to (2i + 1) * 1000 / (2n), so four keys start at 125 and the gap across the ends is 250,
// like the others. A single key lands in the middle either way.
TEST(GradientModel, DistributeAndReverse) {
  struct TCase {
    int keys;
    bool seamless;
    std::vector<int> expected;
  } cases[] = {
      {4, false, {0, 333, 666, 1000}}, {4, true, {125, 375, 625, 875}}, {1, false, {500}}, {1, true, {500}}};
  for (const TCase& c : cases) {
    TTarnimColorGradient g(std::vector<TColor>(size_t(c.keys), kBlack));
    g.SetSeamless(c.seamless);
    // These positions differ from the expected result and rise with i. No key passes another, so
    // Items(i) means the same key throughout the loop.
    for (int i = 0; i < c.keys; ++i) g.Color().Keys().Items(i)->SetPosition(i * 7);
    // Created after the setup, so only the notifications of DistributeKeys are counted.
    TCounter counter(g);
    g.Color().Keys().DistributeKeys();
    EXPECT_EQ(Positions(g.Color().Keys()), c.expected);
    EXPECT_EQ(counter.calls.size(), 2u);  // one operation, one notification
  }
  TTarnimColorGradient g({RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0)});
  // Reversing maps a position p to 1000 - p, so the off-centre key at 250 has to appear at 750
  // with its colour.
  g.Color().Keys().Items(1)->SetPosition(250);
  g.Color().Keys().ReverseKeys();
  EXPECT_EQ(Positions(g.Color().Keys()), (std::vector<int>{0, 750, 1000}));
  EXPECT_EQ(Colors(g.Color().Keys()), (std::vector<TColor>{RGB(3, 0, 0), RGB(2, 0, 0), RGB(1, 0, 0)}));
}

TEST(GradientModel, InvertBlurAndComponents) {
  // The middle key is a system colour reference. It holds no RGB bytes of its own to invert, so
  // InvertKeys has to leave it as it is.
  TTarnimColorGradient g({kBlack, 0x80000005u, RGB(10, 20, 30)});
  g.Color().Keys().InvertKeys();
  EXPECT_EQ(Colors(g.Color().Keys()), (std::vector<TColor>{kWhite, 0x80000005u, RGB(245, 235, 225)}));
  g.Opacity().Keys().Items(0)->SetOpacity(200);
  g.Opacity().Keys().Items(1)->SetOpacity(300);
  // Opacity is inverted as 256 - value without clamping: 200 gives 56 and 300 gives -44. A second
  // inversion would therefore bring the old values back.
  g.Opacity().Keys().InvertKeys();
  EXPECT_EQ(g.Opacity().Keys().Items(0)->Opacity(), 56);
  EXPECT_EQ(g.Opacity().Keys().Items(1)->Opacity(), -44);

  // Two keys, not seamless: each is mixed with the mean of itself and the other.
  TTarnimColorGradient b({kBlack, kWhite});
  b.Opacity().Keys().Items(0)->SetOpacity(0);
  // Strength 256 replaces each key by the mean, (0 + 255) / 2 = 127. Both keys reach 127 only
  // because the means use the old colours; with the first key already changed, the second would
  // get (255 + 127) / 2 = 191.
  b.Color().Keys().BlurKeys(256);
  b.Opacity().Keys().BlurKeys(128);
  EXPECT_EQ(Colors(b.Color().Keys()), (std::vector<TColor>{RGB(127, 127, 127), RGB(127, 127, 127)}));
  EXPECT_EQ(b.Opacity().Keys().Items(0)->Opacity(), 64);   // 0 + (128 - 0) * 128 / 256
  EXPECT_EQ(b.Opacity().Keys().Items(1)->Opacity(), 192);  // 256 + (128 - 256) * 128 / 256
  // Seamless with three keys: the ends are each other's neighbours.
  TTarnimColorGradient s({RGB(0, 0, 0), RGB(0, 0, 0), RGB(200, 0, 0)});
  s.SetSeamless(true);
  // The key itself is not part of its mean here. Red values 0, 0, 200 become (200 + 0) / 2 = 100,
  // (0 + 200) / 2 = 100 and (0 + 0) / 2 = 0.
  s.Color().Keys().BlurKeys(256);
  EXPECT_EQ(Colors(s.Color().Keys()), (std::vector<TColor>{RGB(100, 0, 0), RGB(100, 0, 0), RGB(0, 0, 0)}));

  TTarnimColorGradient c({RGB(10, 20, 30), RGB(255, 0, 0)});
  c.Color().Keys().SetKeyComponent(RGB(1, 2, 3), 4);  // green bytes
  EXPECT_EQ(Colors(c.Color().Keys()), (std::vector<TColor>{RGB(10, 2, 30), RGB(255, 2, 0)}));
  c.Color().Keys().SetKeyComponent(RGB(1, 2, 3), 9);  // no such component
  EXPECT_EQ(Colors(c.Color().Keys()), (std::vector<TColor>{RGB(10, 2, 30), RGB(255, 2, 0)}));
  TTarnimColorGradient grey({RGB(255, 0, 0)});
  // Setting saturation to 0 has to leave a grey, whatever its brightness, so the check only
  // compares the three channels with each other.
  grey.Color().Keys().SetKeyComponent(kWhite, 1);  // saturation of white: 0
  const TColor r = grey.Color().Keys().Items(0)->Color();
  EXPECT_TRUE(GetRValue(r) == GetGValue(r) && GetGValue(r) == GetBValue(r)) << std::hex << r;
}

TEST(GradientModel, AssignCopiesEverythingWithOneNotification) {
  // The source gets values that differ from the defaults, so a setting that Assign forgets would
  // show up as a default in b.
  TTarnimColorGradient a({kBlack, RGB(9, 8, 7), kWhite});
  a.SetName("source");
  a.SetSeamless(true);
  a.Color().SetMode(tgmHSB);
  a.Color().SetFrequency(3);
  a.Color().Noise().SetBrightnessMin(700);
  a.Opacity().SetSmoothness(5);
  a.Opacity().Noise().SetOpacityMin(9);
  a.Opacity().Keys().Items(0)->SetOpacity(17);
  TTarnimColorGradient b;
  TCounter counter(b);
  b.Assign(a);
  EXPECT_EQ(counter.calls.size(), 2u);
  EXPECT_EQ(b.Name(), "source");
  EXPECT_TRUE(b.Seamless());
  EXPECT_EQ(b.Color().Mode(), tgmHSB);
  EXPECT_EQ(b.Color().Frequency(), 3);
  EXPECT_EQ(b.Color().Noise().BrightnessMin(), 700);
  EXPECT_EQ(b.Opacity().Smoothness(), 5);
  EXPECT_EQ(b.Opacity().Noise().OpacityMin(), 9);
  EXPECT_EQ(Colors(b.Color().Keys()), Colors(a.Color().Keys()));
  EXPECT_EQ(b.Opacity().Keys().Items(0)->Opacity(), 17);
}

TEST(GradientColorHelpers, WorkedValues) {
  // White has brightness 255 * 256 = 65280, and converting that back gives 254 per channel, so the
  // round trip is not exact.
  EXPECT_EQ(GradientRgbToHsb(kWhite), (TGradientHsb{0, 0, 65280}));
  EXPECT_EQ(GradientHsbToRgb(0, 0, 65280), RGB(254, 254, 254));
  const TGradientHsb red = GradientRgbToHsb(RGB(255, 0, 0));
  EXPECT_EQ(red.Brightness, 65536);
  EXPECT_EQ(red.Saturation, 65536);
  EXPECT_EQ(red.Hue, 43690);  // pure c0
  // Hue 0 is pure c2, 21845 pure c1, 43690 pure c0.
  EXPECT_EQ(GradientHueColor(0), 0xFF0000u);
  EXPECT_EQ(GradientHueColor(21845), 0x00FF00u);
  EXPECT_EQ(GradientHueColor(43690), 0x0000FFu);
  // Wide colours hold 16 bits per channel, with a full channel at 255 * 256 = 65280. c2 starts at
  // bit 32.
  EXPECT_EQ(GradientHueColor64(0), 65280ull << 32);
  EXPECT_EQ(GradientHsbToRgb(43690, 65536, 65536), 0x0000FFu);
  EXPECT_EQ(GradientHsbToRgb64(43690, 65536, 65536), 65280ull);
  EXPECT_EQ(SwapRedBlue(0x11223344u), 0x11443322u);
  EXPECT_EQ(SwapRedBlue64(0x0001000200030004ull), 0x0001000400030002ull);
  // The weight runs to 256 and the product is truncated: 255 * 128 / 256 = 127, or 0x7F. The top
  // byte is mixed like the other three.
  EXPECT_EQ(MixColors(0, 0xFFFFFFFFu, 128), 0x7F7F7F7Fu);
  EXPECT_EQ(MixColors(0xFF, 0, 1), 0xFFu);  // -255 / 256 truncates to 0
  // Here -255 * 2 / 256 is -1.99 and truncates to -1, the first weight that changes the value.
  EXPECT_EQ(MixColors(0xFF, 0, 2), 0xFEu);
  struct {
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. 996 * 256 / 1000 = 254.98
    // rounds up to 255, and a zero divisor gives -1 instead of a fault.
    int a, b, c, expected;
  } muldiv[] = {{5, 1, 2, 3}, {-5, 1, 2, -3}, {996, 256, 1000, 255}, {3, 256, 1000, 1}, {7, 3, 0, -1}};
  for (const auto& m : muldiv)
    EXPECT_EQ(MulDiv(m.a, m.b, m.c), m.expected) << m.a << "*" << m.b << "/" << m.c;
  // System colour references resolve through the table; others lose byte 3.
  EXPECT_EQ(ResolveGradientColor(0x80000005u), 0xFFFFFFu);  // window background
  EXPECT_EQ(ResolveGradientColor(0x01123456u), 0x123456u);
}
