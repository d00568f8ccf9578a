/*
 * Builds the property lists that tie setting names to the members of settings objects, and
 * implements the common settings classes on top of them. DeclareProperties fills a fresh list
 * whose accessors point straight into the object, so a list must not outlive its object.
 * Constructors use such a list to apply defaults; the file reader and writer use others to set and
 * fetch values. Run statistics count a start while being read, and window entries decide from
 * their options what gets written.
 */
#include "shell/core/settingsbase.h"

#include <algorithm>
#include <chrono>

bool SameText(std::string_view a, std::string_view b) {
  // The size test must come first, because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // Folds A to Z only, so the result does not depend on the locale and bytes outside
           // ASCII must match exactly.
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return r;
}

// ---- declarations ----

TSettingsProperty& TPropertyList::Add(std::string name, TSettingKind kind) {
  // The returned reference holds only until the next Add, which may move the vector's items.
  // Finish setting up one property, as with a chained Range or SetStored, before declaring
  // another.
  TSettingsProperty& p = items_.emplace_back();
  p.Name = std::move(name);
  p.Kind = kind;
  return p;
}

TSettingsProperty& TPropertyList::Integer(std::string name, int& value, std::optional<int> def) {
  TSettingsProperty& p = Add(std::move(name), TSettingKind::Integer);
  p.Default = def;
  // Captures the member by reference, so reads and writes through the property act directly on the
  // settings object.
  p.GetOrdinal = [&value] { return int64_t(value); };
  p.SetOrdinal = [&value](int64_t v) { value = int(v); };
  return p;
}

TSettingsProperty& TPropertyList::Color(std::string name, TColor& value, std::optional<TColor> def) {
  TSettingsProperty& p = Add(std::move(name), TSettingKind::Color);
  p.Default = def;
  p.Min = 0;
  // The standard upper limit INT32_MAX would make the reader refuse colours above 7FFFFFFF, so the
  // full 32 bits are allowed.
  p.Max = UINT32_MAX;
  p.GetOrdinal = [&value] { return int64_t(value); };
  p.SetOrdinal = [&value](int64_t v) { value = TColor(v); };
  return p;
}

TSettingsProperty& TPropertyList::Int64(std::string name, int64_t& value, std::optional<int64_t> def) {
  TSettingsProperty& p = Add(std::move(name), TSettingKind::Int64);
  p.Default = def;
  p.Min = INT64_MIN;
  p.Max = INT64_MAX;
  p.GetOrdinal = [&value] { return value; };
  p.SetOrdinal = [&value](int64_t v) { value = v; };
  return p;
}

static const std::vector<std::string> kBooleanNames = {"False", "True"};

TSettingsProperty& TPropertyList::Boolean(std::string name, bool& value, std::optional<bool> def) {
  TSettingsProperty& p = Add(std::move(name), TSettingKind::Enumeration);
  // With no default given, Default stays empty and ApplyDefaults leaves the member alone.
  if (def) p.Default = *def ? 1 : 0;
  p.Min = 0;
  p.Max = 1;
  p.EnumNames = &kBooleanNames;
  p.GetOrdinal = [&value] { return int64_t(value ? 1 : 0); };
  p.SetOrdinal = [&value](int64_t v) { value = v != 0; };
  return p;
}

TSettingsProperty& TPropertyList::Enumeration(std::string name, int& value,
                                              const std::vector<std::string>& names, std::optional<int> def) {
  TSettingsProperty& p = Add(std::move(name), TSettingKind::Enumeration);
  p.Default = def;
  p.Min = 0;
  p.Max = int64_t(names.size()) - 1;
  // Only the address is kept, so names must live longer than the list; the vectors used in this
  // file are static.
  p.EnumNames = &names;
  p.GetOrdinal = [&value] { return int64_t(value); };
  p.SetOrdinal = [&value](int64_t v) { value = int(v); };
  return p;
}

TSettingsProperty& TPropertyList::DateTime(std::string name, double& value) {
  TSettingsProperty& p = Add(std::move(name), TSettingKind::DateTime);
  p.GetFloat = [&value] { return value; };
  p.SetFloat = [&value](double v) { value = v; };
  return p;
}

TSettingsProperty& TPropertyList::Float(std::string name, double& value) {
  TSettingsProperty& p = Add(std::move(name), TSettingKind::Float);
  p.GetFloat = [&value] { return value; };
  p.SetFloat = [&value](double v) { value = v; };
  return p;
}

TSettingsProperty& TPropertyList::String(std::string name, std::string& value) {
  TSettingsProperty& p = Add(std::move(name), TSettingKind::String);
  p.Str = &value;
  return p;
}

TSettingsProperty& TPropertyList::StringList(std::string name, TStringList& value) {
  TSettingsProperty& p = Add(std::move(name), TSettingKind::StringList);
  p.List = &value;
  return p;
}

TSettingsProperty& TPropertyList::Object(std::string name, TTarnimSettings& value) {
  TSettingsProperty& p = Add(std::move(name), TSettingKind::Object);
  p.Object = &value;
  return p;
}

TSettingsProperty* TPropertyList::Find(std::string_view name) {
  for (TSettingsProperty& p : items_)
    if (SameText(p.Name, name)) return &p;
  return nullptr;
}

// ---- settings objects ----

TPropertyList TTarnimSettings::Properties() {
  // Built anew on each call, so conditions evaluated in DeclareProperties, such as whether a
  // window's state is stored, reflect the object's values at that moment.
  TPropertyList list;
  DeclareProperties(list);
  return list;
}

void TTarnimSettings::ApplyDefaults() {
  // During construction the virtual call reaches only the class whose constructor is running. That
  // is why each concrete class calls ApplyDefaults itself instead of leaving it to the base.
  TPropertyList list = Properties();
  // Child objects, strings, lists and floating-point properties carry no default and are passed
  // over.
  for (TSettingsProperty& p : list.Items())
    if (p.Default && p.SetOrdinal) p.SetOrdinal(*p.Default);
}

TTarnimExecutionSettings::TTarnimExecutionSettings() {
  const auto start = std::chrono::steady_clock::now();
  // The start time is captured by value, and the steady clock is not affected by changes to the
  // system time. 43200 seconds give 0.5 days.
  ElapsedDays = [start] {
    std::chrono::duration<double> s = std::chrono::steady_clock::now() - start;
    return s.count() / 86400.0;
  };
  ApplyDefaults();
}

void TTarnimExecutionSettings::DeclareProperties(TPropertyList& p) {
  // Must stay without a default: ApplyDefaults would call SetOrdinal with it, set countRead_ and
  // use up the + 1 meant for the file's value.
  TSettingsProperty& count = p.Add("Count", TSettingKind::Integer);
  count.GetOrdinal = [this] { return int64_t(Count); };
  count.SetOrdinal = [this](int64_t v) {
    // Counting this run: only the value read from the file gets the + 1.
    if (countRead_) return;
    countRead_ = true;
    // 41 in the file becomes 42; INT32_MAX stays as it is, since adding 1 would overflow.
    Count = v < INT32_MAX ? int(v + 1) : INT32_MAX;
  };
  TSettingsProperty& time = p.Add("OverallTime", TSettingKind::DateTime);
  // Writing fetches the total without changing OverallTime, so saving twice in one run does not
  // add that run's time twice.
  time.GetFloat = [this] { return TotalTime(); };
  time.SetFloat = [this](double v) { OverallTime = v; };
}

void TTarnimPointSettings::DeclareProperties(TPropertyList& p) {
  p.Integer("X", X);
  p.Integer("Y", Y);
}

static const std::vector<std::string> kWindowStateNames = {"wsNormal", "wsMinimized", "wsMaximized"};

TTarnimWindowSettings::TTarnimWindowSettings(std::string name, unsigned options)
    : Name(std::move(name)), Options(options) {
  ApplyDefaults();
}

void TTarnimWindowSettings::DeclareProperties(TPropertyList& p) {
  p.Object("Position", Position);
  // SetStored affects writing only. A size found in the file is still read, even when the entry
  // lacks woSize.
  p.Object("Size", Size).SetStored((Options & woSize) != 0);
  // A minimized window leaves no state element, so the next start keeps the initial wsNormal
  // instead of opening minimized.
  p.Enumeration("State", State, kWindowStateNames)
      .SetStored((Options & woState) != 0 && State != wsMinimized);
}

TTarnimWindowSettings& TTarnimWindowListSettings::Register(const std::string& name, unsigned options) {
  // The existing entry keeps its own options; those passed here are ignored.
  if (TTarnimWindowSettings* existing = Find(name)) return *existing;
  // Held by pointer so that references returned earlier stay valid when the vector grows.
  entries_.push_back(std::make_unique<TTarnimWindowSettings>(name, options));
  return *entries_.back();
}

TTarnimWindowSettings* TTarnimWindowListSettings::Find(std::string_view name) {
  for (auto& e : entries_)
    if (SameText(e->Name, name)) return e.get();
  return nullptr;
}

std::vector<std::pair<std::string, TTarnimSettings*>> TTarnimWindowListSettings::SpecialChildren() {
  std::vector<std::pair<std::string, TTarnimSettings*>> r;
  for (auto& e : entries_) r.emplace_back(LowerCase(e->Name), e.get());
  return r;
}

TTarnimSettings* TTarnimWindowListSettings::FindSpecialChild(std::string_view name) {
  TTarnimWindowSettings* e = Find(name);
  // Set as soon as the element is found, before its contents are read. The reader does not look up
  // empty elements, so those leave the mark unset.
  if (e) e->WasRead = true;
  return e;
}

TRect KeepInWorkArea(const TRect& w, const TRect& area) {
  TRect r = w;
  // Moves both edges by the same amount, which keeps the size. With an area of 0..1000, a window
  // at -20..80 becomes 0..100 and one at 950..1050 becomes 900..1000.
  auto shift = [](int& lo, int& hi, int areaLo, int areaHi) {
    if (lo < areaLo) {
      hi += areaLo - lo;
      lo = areaLo;
    } else if (hi > areaHi) {
      lo -= hi - areaHi;
      hi = areaHi;
    }
  };
  shift(r.Left, r.Right, area.Left, area.Right);
  shift(r.Top, r.Bottom, area.Top, area.Bottom);
  return r;
}

void TTarnimTypicalApplicationSettings::DeclareProperties(TPropertyList& p) {
  TTarnimApplicationSettings::DeclareProperties(p);
  p.Object("Execution", Execution);
}
