/*
 * Turns a settings tree into indented, tagged text and back, guided by the property lists that the
 * objects declare. Saving walks the tree, formats each stored value and passes the finished text
 * on to be written to disk. Loading feeds the text through a tokenizer into a recursive reader,
 * which finds the child object or property for each element and stores the converted value through
 * its accessors. Broken structure in a known element raises a parse error with its line, while
 * unknown elements and values that do not convert are passed over. Formatting and parsing
 * functions belong together, so changing one value text means changing both sides.
 */
#include "shell/core/settingsfile.h"

#include "common/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>

namespace {

// 24 * 60 * 60 * 1000.
constexpr double kMSecsPerDay = 86400000.0;
// Day 0 of the date-time values is 1899-12-30, day 25569 is 1970-01-01.
constexpr int64_t kUnixEpochDay = 25569;
// 9999-12-31, the last day a four-digit year can show.
constexpr double kLastDay = 2958465.0;

// ---- value texts ----

bool IsPlainChar(unsigned char c) {
  // True for characters written as they are. Markup characters such as & and <, both quote marks,
  // other control characters and every byte from 80h up are left out and get escaped.
  if (c == '\t' || c == '\n' || c == '\r' || c == ' ') return true;
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  // strchr also matches the terminating zero of its string, so a zero byte has to be excluded
  // separately.
  return std::strchr("_:!#$()*+,-./;=?[\\]^{|}~@", c) != nullptr && c != 0;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // belong to the year before.
  y -= m <= 2;
  // An era is 400 years or 146097 days, after which the calendar repeats. The adjustment for
  // negative years makes the division round down.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // Day of the March-based year. (153 * n + 2) / 5 gives the days before month n: 0 for March, 31
  // for April, 61 for May.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01, so 1970-01-01 itself yields 0.
  return era * 146097 + int64_t(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years and eras; the two must keep the
// same offset.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // Takes out the leap days passed so far, so that dividing by 365 gives the year within the era,
  // 0..399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to the following calendar year.
  y = int(yoe + era * 400 + (m <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1..12; ParseDate checks the month before it calls this.
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Unsigned decimal digits of text[pos, pos + count); -1 when any is no digit.
int Digits(std::string_view text, size_t pos, size_t count) {
  if (pos + count > text.size() || count == 0) return -1;
  int v = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

// A run of 1..maxCount digits at pos; advances pos.
bool ReadNumber(std::string_view text, size_t& pos, size_t maxCount, int& value) {
  size_t n = 0;
  while (pos + n < text.size() && n < maxCount && text[pos + n] >= '0' && text[pos + n] <= '9') ++n;
  // A run longer than maxCount is refused, not split: "123" with a limit of 2 fails instead of
  // yielding 12.
  if (n == 0 || (pos + n < text.size() && text[pos + n] >= '0' && text[pos + n] <= '9')) return false;
  value = Digits(text, pos, n);
  pos += n;
  return true;
}

// "h:mm:ss.zzz" (seconds and milliseconds optional) as a fraction of a day.
bool ParseTime(std::string_view text, double& fraction) {
  size_t pos = 0;
  int h = 0, m = 0, s = 0, ms = 0;
  // Nine digits still fit an int; hours above 23 are turned away further down, once the whole text
  // has been matched.
  if (!ReadNumber(text, pos, 9, h) || pos >= text.size() || text[pos++] != ':') return false;
  if (!ReadNumber(text, pos, 2, m)) return false;
  if (pos < text.size() && text[pos] == ':') {
    ++pos;
    if (!ReadNumber(text, pos, 2, s)) return false;
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
      if (!ReadNumber(text, pos, 3, ms)) return false;
    }
  }
  if (pos != text.size() || h > 23 || m > 59 || s > 59) return false;
  // 18:00 gives 64,800,000 / 86,400,000 = 0.75.
  fraction = (((h * 60.0 + m) * 60.0 + s) * 1000.0 + ms) / kMSecsPerDay;
  return true;
}

bool ParseDate(std::string_view text, double& days) {
  // Fixed columns of yyyy/mm/dd; the caller has already checked the length and both slashes.
  // Digits returns -1 for anything that is no digit, which then fails the range tests.
  const int y = Digits(text, 0, 4), m = Digits(text, 5, 2), d = Digits(text, 8, 2);
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  double time = 0;
  // Exactly ten characters mean a date alone, at midnight.
  if (text.size() > 10) {
    if (text[10] != ' ' || !ParseTime(text.substr(11), time)) return false;
  }
  // 1970/01/01 12:00 becomes 25569 + 0.5.
  days = double(DaysFromCivil(y, unsigned(m), unsigned(d)) + kUnixEpochDay) + time;
  return true;
}

bool ParseFloat(std::string_view text, double& value) {
  double v = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars does not accept a leading plus sign.
  if (first != last && *first == '+') ++first;
  auto [end, ec] = std::from_chars(first, last, v);
  // The whole text has to be a number. from_chars also understands infinity and NaN, which are
  // refused here.
  if (ec != std::errc() || end != last || !std::isfinite(v)) return false;
  value = v;
  return true;
}

std::string FormatFloat(double v) {
  if (!std::isfinite(v)) v = 0;
  char buf[64];
  // One digit before the point and 14 after it; trailing zeros are then cut from the mantissa
  // only. 12.5 goes from 1.25000000000000E+01 to 1.25E+01.
  std::snprintf(buf, sizeof buf, "%.14E", v);
  std::string s = buf;
  const size_t e = s.find('E');
  size_t end = e;
  while (end > 0 && s[end - 1] == '0') --end;
  if (end > 0 && s[end - 1] == '.') --end;
  return s.substr(0, end) + s.substr(e);
}

// ---- writer ----

class TSettingsWriter {
 public:
  std::string Out;

  void Object(TTarnimSettings& object, std::string_view name, int depth) {
    Line(depth, {"<", name, ">"});
    for (auto& [childName, child] : object.SpecialChildren()) Object(*child, childName, depth + 1);
    TPropertyList list = object.Properties();
    // Pointers into list stay valid because nothing is added to it any more.
    std::vector<TSettingsProperty*> props;
    for (TSettingsProperty& p : list.Items())
      if (p.Stored) props.push_back(&p);
    // Sorting by name makes the file's order independent of the order of declaration. The reader
    // looks elements up by name and does not need any order.
    std::stable_sort(props.begin(), props.end(), [](const TSettingsProperty* a, const TSettingsProperty* b) {
      return LowerCase(a->Name) < LowerCase(b->Name);
    });
    for (TSettingsProperty* p : props) Property(*p, depth + 1);
    Line(depth, {"</", name, ">"});
  }

 private:
  // One line: depth tabs, the parts, CR LF.
  void Line(int depth, std::initializer_list<std::string_view> parts) {
    Out.append(size_t(depth), '\t');
    for (std::string_view part : parts) Out += part;
    Out += "\r\n";
  }

  void Value(int depth, std::string_view name, std::string_view value) {
    Line(depth, {"<", name, ">", value, "</", name, ">"});
  }

  void Property(TSettingsProperty& p, int depth) {
    const std::string name = LowerCase(p.Name);
    switch (p.Kind) {
      case TSettingKind::Object:
        Object(*p.Object, name, depth);
        break;
      case TSettingKind::StringList:
        Line(depth, {"<", name, ">"});
        for (const std::string& s : *p.List) Value(depth + 1, "item", EscapeSettingsString(s));
        Line(depth, {"</", name, ">"});
        break;
      case TSettingKind::Integer:
      case TSettingKind::Int64:
        Value(depth, name, std::to_string(p.GetOrdinal()));
        break;
      case TSettingKind::Color: {
        const uint32_t c = uint32_t(p.GetOrdinal());
        char buf[16];
        // Six hex digits for values up to FFFFFF, eight above that: white is FFFFFFh. The trailing
        // h makes ParseSettingsOrdinal read it back as hexadecimal.
        std::snprintf(buf, sizeof buf, c > 0xFFFFFF ? "%08Xh" : "%06Xh", c);
        Value(depth, name, buf);
        break;
      }
      case TSettingKind::Enumeration: {
        const int64_t v = p.GetOrdinal();
        // A value that has no name is written as its number, which also keeps the index inside the
        // vector.
        const bool named = p.EnumNames && v >= 0 && v < int64_t(p.EnumNames->size());
        Value(depth, name, named ? (*p.EnumNames)[size_t(v)] : std::to_string(v));
        break;
      }
      case TSettingKind::DateTime:
        Value(depth, name, FormatSettingsDateTime(p.GetFloat()));
        break;
      case TSettingKind::Float:
        Value(depth, name, FormatFloat(p.GetFloat()));
        break;
      case TSettingKind::String:
        Value(depth, name, EscapeSettingsString(*p.Str));
        break;
    }
  }
};

// ---- reader ----

class TSettingsReader {
 public:
  explicit TSettingsReader(std::string_view text) : tokens_(text) {}

  void Root(TTarnimSettings& settings, std::string_view rootName) {
    TXmlToken tag;
    // Skips text ahead of the first tag.
    while (Fetch(tag) && tag.Kind != TXmlTokenKind::StartTag && tag.Kind != TXmlTokenKind::EndTag) {
    }
    const bool found = tag.Kind == TXmlTokenKind::StartTag && !tag.Name.empty();
    if (!found || !(SameText(tag.Name, rootName) || SameText(tag.Name, "settings")))
      Expected("<settings> tag", found || tag.Kind == TXmlTokenKind::EndTag ? tag.Line : tokens_.Line());
    // An empty root tag leaves all settings as they are. Reading stops at the root's end tag, and
    // whatever follows it is not looked at.
    if (!tag.Empty) Object(settings, tag.Name);
  }

 private:
  // The next tag or text, skipping comments, processing instructions and declarations.
  bool Fetch(TXmlToken& token) {
    // A token that was looked at and put back comes first. There is room for one only, so it must
    // be fetched before another is put back.
    if (pending_) {
      token = std::move(*pending_);
      pending_.reset();
      return true;
    }
    while (tokens_.Next(token)) {
      if (token.Kind == TXmlTokenKind::StartTag || token.Kind == TXmlTokenKind::EndTag ||
          token.Kind == TXmlTokenKind::Text)
        return true;
    }
    // At the end of input the caller gets a blank token that carries just the line, for use in
    // error messages.
    token = TXmlToken{};
    token.Line = tokens_.Line();
    return false;
  }

  [[noreturn]] void Expected(const std::string& what, int line) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Error parsing settings file in line %d: ", line);
    throw ETarnimSettingsFileParseError(buf + what + " expected.", line);
  }

  [[noreturn]] void ExpectedEnd(const std::string& name, const TXmlToken& at) {
    Expected("</" + name + "> tag", at.Line);
  }

  // Reads the children of an object up to and including its end tag.
  void Object(TTarnimSettings& object, const std::string& name) {
    TPropertyList list = object.Properties();
    TXmlToken token;
    for (;;) {
      if (!Fetch(token)) ExpectedEnd(name, token);
      if (token.Kind == TXmlTokenKind::EndTag) {
        if (!SameText(token.Name, name)) ExpectedEnd(name, token);
        return;
      }
      // Text between elements is ignored, and so is an empty element: <rulers/> keeps the present
      // value.
      if (token.Kind == TXmlTokenKind::StartTag && !token.Empty) Element(object, list, token.Name);
    }
  }

  void Element(TTarnimSettings& object, TPropertyList& list, const std::string& name) {
    TXmlToken next;
    // Looks one token ahead so that a file ending right after a start tag is reported as a missing
    // value, then puts the token back for the branch that reads the content.
    if (!Fetch(next)) Expected(name + " value", next.Line);
    pending_ = std::move(next);
    // Special children come before properties, so a registered window name wins over a property of
    // the same name.
    if (TTarnimSettings* special = object.FindSpecialChild(name)) return Object(*special, name);
    TSettingsProperty* p = list.Find(name);
    // Unknown elements do not stop loading, but they are not remembered either: the next save
    // writes declared properties only.
    if (!p) return Skip(name);
    switch (p->Kind) {
      case TSettingKind::Object:
        return Object(*p->Object, name);
      case TSettingKind::StringList:
        return List(*p->List, name);
      default: {
        std::optional<std::string> text = Scalar(name);
        // An element without text empties a string. For the other kinds the empty text does not
        // convert, and the old value stays.
        Assign(*p, text ? *text : std::string());
      }
    }
  }

  // The text of a simple element and its end tag; nullopt when it has no text.
  std::optional<std::string> Scalar(const std::string& name) {
    TXmlToken token;
    std::optional<std::string> text;
    Fetch(token);
    if (token.Kind == TXmlTokenKind::Text) {
      // For a text token, Name holds the text itself.
      text = std::move(token.Name);
      if (!Fetch(token)) ExpectedEnd(name, token);
    }
    // Only the matching end tag may follow, so a nested element inside a simple value is an error.
    if (token.Kind != TXmlTokenKind::EndTag || !SameText(token.Name, name)) ExpectedEnd(name, token);
    return text;
  }

  void List(TStringList& list, const std::string& name) {
    // The file's list replaces the present one; a list that does not appear in the file is left
    // alone.
    list.clear();
    TXmlToken token;
    for (;;) {
      if (!Fetch(token)) ExpectedEnd(name, token);
      // The indentation between items arrives as text.
      if (token.Kind == TXmlTokenKind::Text) continue;
      if (token.Kind == TXmlTokenKind::EndTag) {
        if (!SameText(token.Name, name)) ExpectedEnd(name, token);
        return;
      }
      if (!SameText(token.Name, "item")) Expected("<item> tag", token.Line);
      // <item/> adds an empty string, just as <item></item> does, so the writer's empty items keep
      // their place.
      if (token.Empty) {
        list.emplace_back();
        continue;
      }
      TXmlToken next;
      if (!Fetch(next)) Expected(token.Name + " value", next.Line);
      pending_ = std::move(next);
      std::optional<std::string> text = Scalar(token.Name);
      list.push_back(text ? *text : std::string());
    }
  }

  // Skips an unknown element with everything inside it.
  void Skip(const std::string& name) {
    // Starts at 1 for the start tag already consumed. Only the nesting is counted and end tag
    // names are not compared: <a><b></b></a> goes 1, 2, 1, 0.
    int depth = 1;
    TXmlToken token;
    while (depth > 0) {
      if (!Fetch(token)) ExpectedEnd(name, token);
      if (token.Kind == TXmlTokenKind::StartTag && !token.Empty) ++depth;
      if (token.Kind == TXmlTokenKind::EndTag) --depth;
    }
  }

  // Converts and stores a value; a value that does not convert changes nothing.
  static void Assign(TSettingsProperty& p, const std::string& text) {
    switch (p.Kind) {
      case TSettingKind::String:
        *p.Str = text;
        return;
      case TSettingKind::Integer:
      case TSettingKind::Int64:
      case TSettingKind::Color: {
        int64_t v;
        // A number outside the declared range is dropped, not clamped, so the default or earlier
        // value remains.
        if (ParseSettingsOrdinal(text, v) && v >= p.Min && v <= p.Max) p.SetOrdinal(v);
        return;
      }
      case TSettingKind::Enumeration:
        // Only the names count, in any case; a number as text matches none of them and changes
        // nothing.
        if (p.EnumNames)
          for (size_t i = 0; i < p.EnumNames->size(); ++i)
            if (SameText((*p.EnumNames)[i], text)) return p.SetOrdinal(int64_t(i));
        return;
      case TSettingKind::DateTime: {
        double v;
        if (ParseSettingsDateTime(text, v)) p.SetFloat(v);
        return;
      }
      case TSettingKind::Float: {
        double v;
        if (ParseFloat(text, v)) p.SetFloat(v);
        return;
      }
      // Lists and child objects never get here, as Element handles them itself.
      default:
        return;
    }
  }

  TXmlTokenizer tokens_;
  std::optional<TXmlToken> pending_;
};

}  // namespace

std::string EscapeSettingsString(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // Works byte by byte: "a&b" becomes "a&#x26;b", and a UTF-8 character of two bytes becomes two
  // escapes.
  for (unsigned char c : s) {
    if (IsPlainChar(c)) {
      out += char(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "&#x%02X;", c);
      out += buf;
    }
  }
  return out;
}

std::string FormatSettingsDateTime(double days) {
  if (!std::isfinite(days)) days = 0;
  char buf[64];
  // The size of the value decides its form: above 365 it is written as a date, otherwise as a time
  // of day.
  if (days > 365) {
    if (days >= kLastDay + 1) return FormatFloat(days);
    // Rounds once to whole milliseconds and splits with integers from there, so no field can show
    // 60. 25569.75 becomes 1970/01/01 18:00:00.
    const int64_t ms = std::llround(days * kMSecsPerDay);
    const int64_t day = ms / int64_t(kMSecsPerDay);
    const int64_t sec = (ms % int64_t(kMSecsPerDay)) / 1000;
    int y, m, d;
    CivilFromDays(day - kUnixEpochDay, y, m, d);
    // Rounding can carry a value just below the limit into the year 10000, which the four-digit
    // form cannot hold.
    if (y > 9999) return FormatFloat(days);
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", y, m, d, int(sec / 3600),
                  int(sec / 60 % 60), int(sec % 60));
    return buf;
  }
  // A duration: only the time of day, whole days dropped.
  int64_t ms = std::llround(std::fabs(days - std::trunc(days)) * kMSecsPerDay);
  // A fraction that rounds up to a full day wraps to 0:00:00.000, since ParseTime refuses hour 24.
  ms %= int64_t(kMSecsPerDay);
  std::snprintf(buf, sizeof buf, "%d:%.2d:%.2d.%.3d", int(ms / 3600000), int(ms / 60000 % 60),
                int(ms / 1000 % 60), int(ms % 1000));
  return buf;
}

bool ParseSettingsDateTime(std::string_view text, double& days) {
  // The form is recognized by its shape: slashes at fixed places mean a date, a colon a time,
  // anything else a plain number of days. The length test comes first because it protects the
  // indexing.
  if (text.size() > 9 && text[4] == '/' && text[7] == '/') return ParseDate(text, days);
  const size_t colon = text.find(':');
  if (text.size() >= 4 && colon != std::string_view::npos && colon >= 1) return ParseTime(text, days);
  return ParseFloat(text, days);
}

bool ParseSettingsOrdinal(std::string_view text, int64_t& value) {
  if (text.empty()) return false;
  if (text.back() == 'h' || text.back() == 'H') {
    text.remove_suffix(1);
    // 16 hex digits fill 64 bits; values above INT64_MAX are refused below. "FFh" gives 255.
    if (text.empty() || text.size() > 16) return false;
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    if (ec != std::errc() || end != text.data() + text.size() || v > uint64_t(INT64_MAX)) return false;
    value = int64_t(v);
    return true;
  }
  const char* first = text.data();
  const char* last = first + text.size();
  // Drops one plus sign, which from_chars would not accept. "+-5" keeps it and therefore fails.
  if (*first == '+' && text.size() > 1 && first[1] != '-') ++first;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(first, last, v, 10);
  if (ec != std::errc() || end != last) return false;
  value = v;
  return true;
}

std::string WriteSettingsText(TTarnimSettings& settings, std::string_view rootName) {
  TSettingsWriter writer;
  writer.Object(settings, rootName, 0);
  // Out is a member, so without std::move the return would copy the whole text.
  return std::move(writer.Out);
}

void ReadSettingsText(TTarnimSettings& settings, std::string_view text, std::string_view rootName) {
  // Values are stored while reading, so a parse error leaves those that came before it already
  // changed.
  TSettingsReader(text).Root(settings, rootName);
}

bool LoadSettingsFile(TTarnimSettings& settings, const std::string& fileName, std::string_view rootName) {
  std::error_code ec;
  // A missing file is no error: false tells the caller that the settings still hold what they held
  // before.
  if (!std::filesystem::exists(fileName, ec)) return false;
  std::string text, why;
  if (!ReadRegularFile(fileName, text, why))
    throw ETarnimSettingsError("Settings file " + fileName + " could not be read: " + why);
  ReadSettingsText(settings, text, rootName);
  return true;
}

void SaveSettingsFile(TTarnimSettings& settings, const std::string& fileName, std::string_view rootName) {
  namespace fs = std::filesystem;
  // The text is complete before anything on disk is touched, so an exception while it is built
  // leaves the old file alone.
  const std::string text = WriteSettingsText(settings, rootName);
  auto fail = [&](const std::string& why) {
    // Always throws, so the code after a call to fail runs only on success.
    throw ETarnimSettingsWriteError("Settings could not be saved to " + fileName + ": " + why);
  };
  std::error_code ec;
  // Folders are made where the file finally lives, also behind a link.
  std::string target, why;
  if (!ResolveLinks(fileName, target, why)) fail(why);
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  // A bare file name has no parent path, and then there is no folder to create.
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ec);
    // create_directories also returns false when the folder already exists, so only the error code
    // tells a failure.
    if (ec) fail(ec.message());
  }
  if (!WriteFileAtomically(fileName, text, why)) fail(why);
}
