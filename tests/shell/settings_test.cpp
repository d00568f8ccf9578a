// The settings store: the file written byte for byte, the reader's rules and
// errors, and the window placement arithmetic.
#include "shell/core/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/core/settingsfile.h"

namespace {

// Binary mode keeps the CR LF line ends, which the byte for byte comparisons depend on. A file
// that cannot be opened yields an empty string, so a comparison with it fails instead of throwing.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The running time of this start would otherwise make the written time drift.
void FreezeClock(TTarnimExecutionSettings& e) {
  e.ElapsedDays = [] { return 0.0; };
}

class TSampleInner : public TTarnimSettings {
 public:
  // Runs in this class's own constructor because a virtual call from the base constructor would
  // not reach the DeclareProperties below. The declared default 3 then replaces the initial 0.
  TSampleInner() { ApplyDefaults(); }
  void DeclareProperties(TPropertyList& p) override { p.Integer("Value", Value, 3); }
  int Value = 0;
};

// One property of every kind the store knows.
class TSampleSettings : public TTarnimSettings {
 public:
  TSampleSettings() { ApplyDefaults(); }
  void DeclareProperties(TPropertyList& p) override {
    p.String("Text", Text);
    p.StringList("Names", Names);
    p.Color("Small", Small, 0xFFFFFF);
    p.Color("Large", Large);
    p.Color("Zero", Zero);
    p.DateTime("Stamp", Stamp);
    p.DateTime("Span", Span);
    p.Int64("Big", Big);
    p.Enumeration("State", State, kStates, 0);
    p.Float("Ratio", Ratio);
    p.Object("Inner", Inner);
  }
  // State holds an index into this list while the file holds the name, so the order matters: 2
  // stands for wsMaximized.
  static inline const std::vector<std::string> kStates = {"wsNormal", "wsMinimized", "wsMaximized"};

  std::string Text;
  TStringList Names;
  TColor Small = 0, Large = 0, Zero = 0;
  double Stamp = 0, Span = 0;
  int64_t Big = 0;
  int State = 0;
  double Ratio = 0;
  TSampleInner Inner;
};

void FillSample(TSampleSettings& s) {
  // Mixes characters that are written plainly, such as letters and the tab, with markup characters
  // and a two-byte UTF-8 letter that have to be escaped.
  s.Text = "Tab\there <b>&\"'%`~ \xC3\xA9!#$()*+,-./:;=?@[\\]^_{|}";
  // The empty entry in the middle must survive as an entry of its own, and the last one needs
  // escaping.
  s.Names = {"one", "", "a<b"};
  s.Small = 0xFF8000;
  s.Large = 0x1FFFFFFF;
  s.Zero = 0;
  s.Stamp = 45351 + (13 * 3600 + 45 * 60 + 7) / 86400.0;  // 2024-02-29 13:45:07
  // Below 366 days a value is written as a time of day, so the whole day is lost on writing and
  // only 1:02:03.004 comes back.
  s.Span = 1 + 3723.004 / 86400.0;                        // a day and 1:02:03.004
  // Too large for 32 bits, so any narrowing on the way would show.
  s.Big = 1234567890123;
  s.State = 2;
  // A quarter is exact in binary, which allows the round trip test to compare it with EXPECT_EQ.
  s.Ratio = 0.25;
  s.Inner.Value = -5;
}

}  // namespace

TEST(SettingsTree, DefaultsComeFromTheDeclarations) {
  TApplicationSettings s;
  EXPECT_EQ(s.Image.DefaultJPGQuality, 75);
  EXPECT_TRUE(s.Image.DefaultJPGAsk);
  EXPECT_EQ(s.Image.DefaultWidth, 256);
  EXPECT_EQ(s.Image.DefaultHeight, 256);
  EXPECT_EQ(s.Image.DefaultColor, 0xFFFFFFu);
  EXPECT_TRUE(s.Display.Rulers);
  EXPECT_FALSE(s.Display.BorderLines);
  EXPECT_TRUE(s.Filter.WrapMode);
  // Window names are looked up without regard to case. The assertion stops the test before the
  // pointer is used below.
  ASSERT_NE(s.WindowEntry("MAIN"), nullptr);
  // The main window keeps its client size: a window's frame is unknown
  // until the window manager has drawn it, so an outer size cannot be
  // applied exactly at start.
  EXPECT_EQ(s.WindowEntry("main")->Options, 15u);
  // These are bit flags: 15 sets the four lowest bits, 8 only the highest of them. Flag 2, which
  // lets the window state be stored, is therefore set for main but not for image.
  EXPECT_EQ(s.WindowEntry("image")->Options, 8u);
  EXPECT_EQ(s.WindowEntry("tools")->Options, 8u);
  EXPECT_EQ(s.WindowEntry("other"), nullptr);
}

TEST(SettingsWriter, DefaultTreeMatchesExpectedFile) {
  TApplicationSettings s;
  // The time of the current run is added to the overall time when writing, so without this the
  // text would depend on how long the test has been running.
  FreezeClock(s.Execution);
  EXPECT_EQ(WriteSettingsText(s), ReadFile(TESSLY_TEST_DATA "/settings_default.xml"));
}

TEST(SettingsWriter, EveryValueKindMatchesExpectedFile) {
  TSampleSettings s;
  FillSample(s);
  EXPECT_EQ(WriteSettingsText(s), ReadFile(TESSLY_TEST_DATA "/settings_sample.xml"));
}

TEST(SettingsReader, RoundTripKeepsEveryValue) {
  TSampleSettings s;
  FillSample(s);
  TSampleSettings back;
  // Reads the expected file rather than freshly written text, so a mistake made alike in writer
  // and reader cannot cancel itself out. The target starts with its defaults, for instance 3 for
  // the inner value, so -5 can only come from the file.
  ReadSettingsText(back, ReadFile(TESSLY_TEST_DATA "/settings_sample.xml"));
  EXPECT_EQ(back.Text, s.Text);
  EXPECT_EQ(back.Names, s.Names);
  EXPECT_EQ(back.Small, s.Small);
  EXPECT_EQ(back.Large, s.Large);
  EXPECT_EQ(back.Big, s.Big);
  EXPECT_EQ(back.State, 2);
  EXPECT_EQ(back.Ratio, 0.25);
  EXPECT_EQ(back.Inner.Value, -5);
  // Dates keep whole seconds; durations only the time of day.
  EXPECT_NEAR(back.Stamp, s.Stamp, 0.5 / 86400);
  // The stored span was one day longer; only its time of day returns.
  EXPECT_NEAR(back.Span, 3723.004 / 86400.0, 1e-9);
  // Although the two spans differ by a day in memory, both are written as the same time of day, so
  // the texts still agree. This also covers the members not compared one by one above.
  EXPECT_EQ(WriteSettingsText(back), WriteSettingsText(s));
}

TEST(SettingsReader, ApplicationTreeRoundTrip) {
  TApplicationSettings s;
  FreezeClock(s.Execution);
  s.Image.CurrentDirectory = "/home/user/Bilder & Texturen";
  // The second name holds a lone byte that is not valid UTF-8. File names are plain bytes, so it
  // has to come back unchanged.
  s.Image.RecentFiles = {"/tmp/a <1>.bmp", "/tmp/\xE4.png"};
  s.Image.DefaultColor = 0x102030;
  s.Display.BorderLines = true;
  s.ColorGradients.FileNames = {"x.grd"};
  auto& main = *s.WindowEntry("main");
  main.State = wsMaximized;
  main.Position.X = -4;
  main.Size.X = 640;
  std::string text = WriteSettingsText(s);

  TApplicationSettings back;
  FreezeClock(back.Execution);
  ReadSettingsText(back, text);
  EXPECT_EQ(back.Image.CurrentDirectory, s.Image.CurrentDirectory);
  EXPECT_EQ(back.Image.RecentFiles, s.Image.RecentFiles);
  EXPECT_EQ(back.Image.DefaultColor, 0x102030u);
  EXPECT_TRUE(back.Display.BorderLines);
  EXPECT_TRUE(back.WindowEntry("main")->WasRead);
  EXPECT_EQ(back.WindowEntry("main")->State, wsMaximized);
  EXPECT_EQ(back.WindowEntry("main")->Position.X, -4);
  EXPECT_EQ(back.WindowEntry("main")->Size.X, 640);
  // Reading adds the run to the count: 0 was written, 1 is found here. The count is set back
  // below, otherwise the two texts would differ in it.
  EXPECT_EQ(back.Execution.Count, 1);  // one more run
  back.Execution.Count = 0;
  EXPECT_EQ(WriteSettingsText(back), text);
}

TEST(SettingsReader, CountGrowsByOneEachRun) {
  std::string text;
  for (int run = 0; run < 5; ++run) {
    TApplicationSettings s;
    FreezeClock(s.Execution);
    // The first run has no text to read and writes 0. The four later runs each add one while
    // reading, which gives 4 at the end; writing itself does not count.
    if (!text.empty()) ReadSettingsText(s, text);
    text = WriteSettingsText(s);
  }
  EXPECT_NE(text.find("<count>4</count>"), std::string::npos);
}

TEST(SettingsReader, OverallTimeAddsThisRun) {
  TApplicationSettings s;
  // One hour as a fraction of a day. Together with the 1:00:00.000 read from the file it gives the
  // 2:00:00.000 expected in the output.
  s.Execution.ElapsedDays = [] { return 1.0 / 24; };
  ReadSettingsText(s, "<settings><execution><overalltime>1:00:00.000</overalltime></execution></settings>");
  EXPECT_NE(WriteSettingsText(s).find("<overalltime>2:00:00.000</overalltime>"), std::string::npos);
}

TEST(SettingsReader, UnknownElementsAndMarkupAreSkipped) {
  TApplicationSettings s;
  // Unknown elements are skipped with all their children, and reading goes on with the next
  // sibling: borderlines follows an unknown element and is still read. The position inside the
  // unknown window must not reach a known one, and text after the closing root tag is ignored.
  ReadSettingsText(s,
                   "<?xml version=\"1.0\"?>\r\n<!DOCTYPE settings>\r\n<!-- a comment -->\r\n"
                   "<settings version='2'>\r\n"
                   "\t<future><a><b>1</b></a><c/></future>\r\n"
                   "\t<display><unknown>x</unknown><borderlines>True</borderlines><empty/></display>\r\n"
                   "\t<window><other><position><x>5</x></position></other>"
                   "<image><position><x>7</x><y>9</y></position></image></window>\r\n"
                   "</settings>\r\ntrailing text");
  EXPECT_TRUE(s.Display.BorderLines);
  EXPECT_EQ(s.WindowEntry("image")->Position.X, 7);
  EXPECT_EQ(s.WindowEntry("image")->Position.Y, 9);
  EXPECT_TRUE(s.WindowEntry("image")->WasRead);
  // WasRead tells a stored placement from the defaults; main does not occur in the text, so it
  // stays false.
  EXPECT_FALSE(s.WindowEntry("main")->WasRead);
}

struct TValueCase {
  const char* element;  // inside <image>
  const char* text;
  int expectedWidth;  // Image.DefaultWidth afterwards (256 = unchanged)
};

// A trailing h marks a hexadecimal number, so 80h is 128. The whole text has to be a number that
// fits: a leading blank, a stray letter, a second sign, an exponent or too many digits leaves the
// setting alone.
TEST(SettingsReader, IntegerValues) {
  const TValueCase cases[] = {
      {"defaultwidth", "80h", 128}, {"defaultwidth", "ffh", 255}, {"defaultwidth", "-12", -12},
      {"defaultwidth", "+12", 12},  {"defaultwidth", "12x", 256}, {"defaultwidth", "h", 256},
      {"defaultwidth", "", 256},    {"defaultwidth", " 12", 256}, {"defaultwidth", "99999999999", 256},
      {"DefaultWidth", "300", 300}, {"defaultwidth", "1e3", 256}, {"defaultwidth", "--1", 256},
  };
  for (const TValueCase& c : cases) {
    // Fresh settings for each case, so that 256 means the value was refused and is not left over
    // from the case before.
    TApplicationSettings s;
    ReadSettingsText(s, std::string("<settings><image><") + c.element + ">" + c.text + "</" + c.element +
                            "></image></settings>");
    EXPECT_EQ(s.Image.DefaultWidth, c.expectedWidth) << c.text;
  }
}

TEST(SettingsReader, OutOfRangeAndUnknownValuesLeaveTheSetting) {
  TApplicationSettings s;
  // Each refused value is well formed as XML but unusable: 101 is outside the range for the
  // quality, maybe is no truth value, and the colour needs 33 bits. Such a value is passed over
  // without an error, and the elements after it are still read.
  ReadSettingsText(s,
                   "<settings><image><defaultjpgquality>101</defaultjpgquality>"
                   "<defaultjpgask>maybe</defaultjpgask><defaultcolor>1FFFFFFFFh</defaultcolor>"
                   "<defaultfilenamemode>6</defaultfilenamemode></image>"
                   "<display><rulers>false</rulers></display></settings>");
  EXPECT_EQ(s.Image.DefaultJPGQuality, 75);
  EXPECT_TRUE(s.Image.DefaultJPGAsk);
  EXPECT_EQ(s.Image.DefaultColor, 0xFFFFFFu);
  EXPECT_EQ(s.Image.DefaultFileNameMode, 0);
  EXPECT_FALSE(s.Display.Rulers);  // identifiers compare without regard to case
}

TEST(SettingsReader, StringListsAndEmptyStrings) {
  TApplicationSettings s;
  s.Image.CurrentDirectory = "old";
  // The list read replaces this entry instead of being appended to it.
  s.Image.RecentFiles = {"stale"};
  ReadSettingsText(
      s,
      "<settings><image><currentdirectory></currentdirectory>"
      "<recentfiles><item>a&#x26;b</item><item></item><item/>text<item>&#233;&#x20AC;&amp;</item>"
      "</recentfiles></image></settings>");
  // An empty element empties a string, whereas for a number it leaves the old value.
  EXPECT_EQ(s.Image.CurrentDirectory, "");
  // Both ways of writing an empty item give an empty entry, and the loose text between items is
  // dropped. Numeric references are decoded: 233 gives the single byte E9, while 20AC does not fit
  // a byte and becomes three UTF-8 bytes. The named reference is not decoded and stays as it was
  // written.
  EXPECT_EQ(s.Image.RecentFiles, (TStringList{"a&b", "", "", "\xE9\xE2\x82\xAC&amp;"}));
}

TEST(SettingsDateTime, ReadRules) {
  struct Case {
    const char* text;
    bool converts;
    // Days since 1899/12/30, with the time as a fraction: 13:45:07 is 49507 seconds, divided by
    // 86400.
    double days;
  } cases[] = {
      {"2024/02/29 13:45:07", true, 45351 + 49507 / 86400.0},
      {"1899/12/30", true, 0},
      {"2023/02/29 00:00:00", false, 0},
      {"2024/13/01 00:00:00", false, 0},
      {"2024/01/01 24:00:00", false, 0},
      {"1:02:03.004", true, 3723.004 / 86400},
      {"23:59:59.999", true, 86399.999 / 86400},
      {"24:00:00.000", false, 0},
      {"1:60:00", false, 0},
      {"12:30", true, 0.5 + 30 / 1440.0},
      {":1:00", false, 0},
      {"1.5", true, 1.5},
      {"2.5E-01", true, 0.25},
      {"abc", false, 0},
      {"inf", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    double v = -7;
    // Dates and times are checked against the calendar and the clock, so 29 February 2023, month
    // 13, hour 24 and minute 60 are refused. Seconds may be missing, as in 12:30. A text without
    // separators is read as a plain number of days, but inf is not accepted.
    EXPECT_EQ(ParseSettingsDateTime(c.text, v), c.converts) << c.text;
    if (c.converts) EXPECT_NEAR(v, c.days, 1e-9) << c.text;
  }
}

TEST(SettingsDateTime, WriteRules) {
  EXPECT_EQ(FormatSettingsDateTime(0), "0:00:00.000");
  // The border between durations and dates lies between 365 and 366. Below it only the time of day
  // is written, so 365 whole days give zero and 2.75 gives 18:00. The sign is dropped as well:
  // -0.25 gives 6:00.
  EXPECT_EQ(FormatSettingsDateTime(365), "0:00:00.000");
  EXPECT_EQ(FormatSettingsDateTime(2 + 0.75), "18:00:00.000");
  EXPECT_EQ(FormatSettingsDateTime(-0.25), "6:00:00.000");
  // The first whole day number written as a date; counted from 1899/12/30 it falls on the last day
  // of 1900.
  EXPECT_EQ(FormatSettingsDateTime(366), "1900/12/31 00:00:00");
  EXPECT_EQ(FormatSettingsDateTime(45351.5), "2024/02/29 12:00:00");
  EXPECT_EQ(FormatSettingsDateTime(NAN), "0:00:00.000");
  // Beyond year 9999 a date cannot be shown: the plain number is written and read back.
  double v = 0;
  EXPECT_TRUE(ParseSettingsDateTime(FormatSettingsDateTime(1e12), v));
  EXPECT_EQ(v, 1e12);
}

TEST(SettingsEscape, OnlyThePlainCharactersStay) {
  EXPECT_EQ(EscapeSettingsString("a Z_9:\t"), "a Z_9:\t");
  EXPECT_EQ(EscapeSettingsString("<&>\"'%`"), "&#x3C;&#x26;&#x3E;&#x22;&#x27;&#x25;&#x60;");
  // Escaping works byte by byte, with two upper-case hexadecimal digits for each, so control
  // characters and bytes above 7F never appear raw in the file.
  EXPECT_EQ(EscapeSettingsString(std::string("\x7F\x01\xFF", 3)), "&#x7F;&#x01;&#xFF;");
  // Built from a count and a character because a string literal alone would end at the zero byte
  // and test an empty string.
  EXPECT_EQ(EscapeSettingsString(std::string(1, '\0')), "&#x00;");
}

struct TErrorCase {
  const char* text;
  bool xml;  // tokenizer error, else a structure error of the reader
  // Counted from 1, at the place where reading stopped. CR LF counts as one line break and so does
  // a single LF.
  int line;
  // The complete text. Structure errors name the line in the message itself; tokenizer errors give
  // it only through Line().
  const char* message;
};

TEST(SettingsReader, ErrorsNameTheLine) {
  const TErrorCase cases[] = {
      {"<config>\r\n</config>", false, 1, "Error parsing settings file in line 1: <settings> tag expected."},
      {"\r\n\r\n<other/>", false, 3, "Error parsing settings file in line 3: <settings> tag expected."},
      {"", false, 1, "Error parsing settings file in line 1: <settings> tag expected."},
      {"just text\r\n", false, 2, "Error parsing settings file in line 2: <settings> tag expected."},
      {"<settings>\r\n\t<display>\r\n\t\t<rulers>True</borderlines>\r\n", false, 3,
       "Error parsing settings file in line 3: </rulers> tag expected."},
      {"<settings>\r\n\t<image>\r\n\t\t<recentfiles>\r\n\t\t\t<file>a</file>", false, 4,
       "Error parsing settings file in line 4: <item> tag expected."},
      {"<settings>\r\n<display>", false, 2, "Error parsing settings file in line 2: display value expected."},
      {"<settings>\r\n<display>\r\n", false, 3,
       "Error parsing settings file in line 3: display value expected."},
      {"<settings>\r\n<display>\r\n</image>", false, 3,
       "Error parsing settings file in line 3: </display> tag expected."},
      {"<settings>\r\n<future><a>\r\n</future>", false, 3,
       "Error parsing settings file in line 3: </future> tag expected."},
      {"<settings>\r\n<image><defaultwidth>1<x/></defaultwidth>", false, 2,
       "Error parsing settings file in line 2: </defaultwidth> tag expected."},
      {"<settings>\r\n<image>\r\n", false, 3, "Error parsing settings file in line 3: image value expected."},
      {"<settings>\r\n<image>\r\n<defaultwidth>1</defaultwidth>", false, 3,
       "Error parsing settings file in line 3: </image> tag expected."},
      {"< settings>", true, 1, "XML tag may not begin with white space."},
      {"<settings>\r\n</display/>", true, 2, "XML end tag may not contain '/'."},
      {"<settings>\r\n\r\n</display x>", true, 3, "XML end tag may not contain attributes."},
      {"<settings/ >", true, 1, "XML empty tag must be closed with '/>'."},
      {"<settings a>", true, 1, "XML attribute has no value."},
      {"<settings a=b>", true, 1, "XML attribute value is not quoted."},
      {"<!-x>", true, 1, "XML tag may not start with '-'."},
      {"<settings>\r\n<display", true, 2, "XML content is not finished properly."},
      {"<settings a='1>", true, 1, "XML content is not finished properly."},
      {"<!-- open\r\ncomment", true, 2, "XML content is not finished properly."},
      {"<", true, 1, "XML content is not finished properly."},
      {"<settings>\n<display>\n<rulers>True</x>", false, 3,
       "Error parsing settings file in line 3: </rulers> tag expected."},
  };
  for (const TErrorCase& c : cases) {
    TApplicationSettings s;
    try {
      ReadSettingsText(s, c.text);
      // Reached only if no exception was thrown; without it a text that is wrongly accepted would
      // pass unnoticed.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const ETarnimXmlError& e) {
      // The handler that is entered shows which kind of error was thrown, and the flag in the
      // table has to agree with it.
      EXPECT_TRUE(c.xml) << c.text;
      EXPECT_EQ(e.Line(), c.line) << c.text;
      EXPECT_STREQ(e.what(), c.message) << c.text;
    } catch (const ETarnimSettingsFileParseError& e) {
      EXPECT_FALSE(c.xml) << c.text;
      EXPECT_EQ(e.Line(), c.line) << c.text;
      EXPECT_STREQ(e.what(), c.message) << c.text;
    }
  }
}

TEST(SettingsReader, ValuesBeforeAnErrorStay) {
  TApplicationSettings s;
  // A value is stored only once its own end tag has matched. The borderlines element is complete
  // and takes effect; rulers is closed by the wrong tag, so its False is dropped and the default
  // True remains. Nothing is rolled back.
  EXPECT_THROW(ReadSettingsText(s, "<settings><display><borderlines>True</borderlines><rulers>False</x>"),
               ETarnimSettingsFileParseError);
  EXPECT_TRUE(s.Display.BorderLines);
  EXPECT_TRUE(s.Display.Rulers);
}

TEST(SettingsReader, RootNameOrSettings) {
  TApplicationSettings a, b;
  // The third argument names a root element that is accepted in addition to settings; as the
  // second text shows, the general name still works and its case does not matter.
  ReadSettingsText(a, "<tessly><display><rulers>False</rulers></display></tessly>", "tessly");
  EXPECT_FALSE(a.Display.Rulers);
  ReadSettingsText(b, "<SETTINGS><display><rulers>False</rulers></display></SETTINGS>", "tessly");
  EXPECT_FALSE(b.Display.Rulers);
}

TEST(WindowPlacement, StoredPartsFollowTheFlags) {
  TApplicationSettings s;
  // Two different reasons for leaving out the state: main has the flag for it but is minimised,
  // and image is maximised but lacks the flag.
  s.WindowEntry("main")->State = wsMinimized;
  s.WindowEntry("image")->State = wsMaximized;
  const std::string text = WriteSettingsText(s);
  EXPECT_EQ(text.find("<state>"), std::string::npos);  // main minimised, image without flag 2
  s.WindowEntry("main")->State = wsMaximized;
  // The search text runs on to the closing main tag, so it also pins the state as the last element
  // of the window entry, along with its indentation and line ends.
  EXPECT_NE(WriteSettingsText(s).find("\t\t\t<state>wsMaximized</state>\r\n\t\t</main>"), std::string::npos);
}

TEST(WindowPlacement, KeepInWorkArea) {
  const TRect area = Rect(0, 30, 1000, 700);
  struct Case {
    TRect window, expected;
  } cases[] = {
      {Rect(10, 40, 110, 140), Rect(10, 40, 110, 140)},
      {Rect(-50, 40, 50, 140), Rect(0, 40, 100, 140)},
      {Rect(950, 40, 1050, 140), Rect(900, 40, 1000, 140)},
      {Rect(10, 0, 110, 100), Rect(10, 30, 110, 130)},
      {Rect(10, 650, 110, 750), Rect(10, 600, 110, 700)},
      {Rect(-10, -10, 1100, 800), Rect(0, 30, 1110, 840)},  // too big: left and top edges win
  };
  // Windows are only moved, never resized: 950 to 1050 shifts left by 50 to end at 1000. The last
  // window is 1110 by 810 and fits neither way, so it is put at the left and top edges and sticks
  // out on the right and below.
  for (const Case& c : cases) EXPECT_EQ(KeepInWorkArea(c.window, area), c.expected);
}

TEST(SettingsFile, SaveCreatesFoldersAndReplacesWhole) {
  namespace fs = std::filesystem;
  // The process number keeps test runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("tessly_settings_" + std::to_string(::getpid()));
  // Numbers are reused, so a folder left by an earlier run may exist. It has to go, because the
  // first load below expects to find no file.
  fs::remove_all(dir);
  const std::string name = (dir / "Tarnim" / "Tessly" / "Settings.xml").string();
  TApplicationSettings s;
  FreezeClock(s.Execution);
  // A missing file is no error: loading reports false and throws nothing, as on a first start.
  EXPECT_FALSE(LoadSettingsFile(s, name));
  SaveSettingsFile(s, name);
  EXPECT_EQ(ReadFile(name), ReadFile(TESSLY_TEST_DATA "/settings_default.xml"));
  ::chmod(name.c_str(), 0600);
  s.Image.DefaultWidth = 99;
  SaveSettingsFile(s, name);
  struct stat st;
  ASSERT_EQ(::stat(name.c_str(), &st), 0);
  // The mode was narrowed to 0600 after the first save, so a file newly created with default
  // permissions would be noticed here.
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // the old file's permissions stay
  TApplicationSettings back;
  EXPECT_TRUE(LoadSettingsFile(back, name));
  EXPECT_EQ(back.Image.DefaultWidth, 99);
  // Counts the entries in the settings folder: the settings file must be the only one.
  EXPECT_EQ(std::distance(fs::directory_iterator(name.substr(0, name.rfind('/'))), fs::directory_iterator()),
            1);  // no temporary file left
  fs::remove_all(dir);
}

TEST(SettingsFile, SaveIntoAnUnwritableFolderFails) {
  TApplicationSettings s;
  // No folder can be created under /proc, not even by root, whom ordinary permission bits would
  // not stop.
  EXPECT_THROW(SaveSettingsFile(s, "/proc/tessly/Settings.xml"), ETarnimSettingsWriteError);
}

// A settings file that is not a regular file is refused at once on reading
// (a FIFO would wait for a writer forever) and left as it is on writing.
TEST(SettingsFile, SpecialFilesAreRefusedAndKept) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tessly_settings_fifo_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string fifo = (dir / "Settings.xml").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  TApplicationSettings s;
  // Caught by hand instead of with EXPECT_THROW because the message is checked too: it shows that
  // the file was refused for its type and not for some other failure.
  try {
    LoadSettingsFile(s, fifo);
    ADD_FAILURE() << "a FIFO was read";
  } catch (const ETarnimSettingsError& e) {
    EXPECT_NE(std::string(e.what()).find("Not a regular file"), std::string::npos) << e.what();
  }
  EXPECT_THROW(SaveSettingsFile(s, fifo), ETarnimSettingsWriteError);
  struct stat st;
  // lstat looks at the name itself without following a link. Had saving put a new file in its
  // place, the name would now belong to a regular file and the check below would fail.
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  fs::remove_all(dir);
}
