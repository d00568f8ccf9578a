#pragma once
// Typed settings objects. Every settings class lists its properties once in
// DeclareProperties (name, type, default, access); the file reader and writer
// (settingsfile.h) and the default values work from that list alone, so adding
// a setting means declaring one property.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/types.h"

using TStringList = std::vector<std::string>;

// Errors of the settings store. Line() is the file line for reader errors, 0 otherwise.
class ETarnimSettingsError : public std::runtime_error {
 public:
  explicit ETarnimSettingsError(const std::string& message, int line = 0)
      : std::runtime_error(message), line_(line) {}
  int Line() const { return line_; }

 private:
  int line_;
};

enum class TSettingKind { Integer, Color, Int64, Enumeration, DateTime, Float, String, StringList, Object };

class TTarnimSettings;

// One declared property, bound to one settings object. Ordinal kinds (integer,
// colour, 64-bit integer, enumeration and boolean) go through GetOrdinal and
// SetOrdinal, floating-point kinds through GetFloat and SetFloat; strings,
// string lists and child objects are reached directly.
struct TSettingsProperty {
  std::string Name;
  TSettingKind Kind = TSettingKind::Integer;
  bool Stored = true;  // written to the file
  std::optional<int64_t> Default;
  int64_t Min = INT32_MIN, Max = INT32_MAX;             // accepted range of ordinal values
  const std::vector<std::string>* EnumNames = nullptr;  // identifiers of an enumeration, by value
  std::function<int64_t()> GetOrdinal;
  std::function<void(int64_t)> SetOrdinal;
  std::function<double()> GetFloat;
  std::function<void(double)> SetFloat;
  std::string* Str = nullptr;
  TStringList* List = nullptr;
  TTarnimSettings* Object = nullptr;

  TSettingsProperty& SetStored(bool stored) {
    Stored = stored;
    return *this;
  }
  TSettingsProperty& Range(int64_t min, int64_t max) {
    Min = min;
    Max = max;
    return *this;
  }
};

// Collects the declarations of one settings object.
class TPropertyList {
 public:
  TSettingsProperty& Integer(std::string name, int& value, std::optional<int> def = {});
  TSettingsProperty& Color(std::string name, TColor& value, std::optional<TColor> def = {});
  TSettingsProperty& Int64(std::string name, int64_t& value, std::optional<int64_t> def = {});
  TSettingsProperty& Boolean(std::string name, bool& value, std::optional<bool> def = {});
  // An enumeration stored in an int; names[i] is the identifier of value i.
  TSettingsProperty& Enumeration(std::string name, int& value, const std::vector<std::string>& names,
                                 std::optional<int> def = {});
  // A point in time or a duration, in days (whole days, fraction = time of day).
  TSettingsProperty& DateTime(std::string name, double& value);
  TSettingsProperty& Float(std::string name, double& value);
  TSettingsProperty& String(std::string name, std::string& value);
  TSettingsProperty& StringList(std::string name, TStringList& value);
  TSettingsProperty& Object(std::string name, TTarnimSettings& value);
  // A property with its own accessors (fill GetOrdinal/SetOrdinal etc. yourself).
  TSettingsProperty& Add(std::string name, TSettingKind kind);

  std::vector<TSettingsProperty>& Items() { return items_; }
  // Case-insensitive lookup; nullptr when not declared.
  TSettingsProperty* Find(std::string_view name);

 private:
  std::vector<TSettingsProperty> items_;
};

// Base of every settings object.
class TTarnimSettings {
 public:
  TTarnimSettings() = default;
  TTarnimSettings(const TTarnimSettings&) = delete;
  TTarnimSettings& operator=(const TTarnimSettings&) = delete;
  virtual ~TTarnimSettings() = default;

  // Declares this object's properties; a derived class calls its base first.
  virtual void DeclareProperties(TPropertyList&) {}
  TPropertyList Properties();

  // Special children are written before the properties and read by element
  // name (the window list's entries). Both default to none.
  virtual std::vector<std::pair<std::string, TTarnimSettings*>> SpecialChildren() { return {}; }
  virtual TTarnimSettings* FindSpecialChild(std::string_view) { return nullptr; }

 protected:
  // Sets every declared ordinal property that has a default to it. Called at
  // the end of each concrete class's constructor (child objects set their own).
  void ApplyDefaults();
};

// Run statistics.
class TTarnimExecutionSettings : public TTarnimSettings {
 public:
  TTarnimExecutionSettings();
  void DeclareProperties(TPropertyList& p) override;

  // Number of program starts; reading it from the file stores the read value + 1.
  int Count = 0;
  // Total running time in days up to this start; the written value adds ElapsedDays().
  double OverallTime = 0;
  // Time since this start in days; replaceable for tests.
  std::function<double()> ElapsedDays;
  // Total running time including this run.
  double TotalTime() const { return OverallTime + (ElapsedDays ? ElapsedDays() : 0.0); }

 private:
  bool countRead_ = false;
};

// A pair X, Y.
class TTarnimPointSettings : public TTarnimSettings {
 public:
  TTarnimPointSettings() { ApplyDefaults(); }
  void DeclareProperties(TPropertyList& p) override;
  int X = 0, Y = 0;
};

enum TWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// Option flags of a window entry.
enum : unsigned {
  woClientSize = 1,  // Size means the client area
  woState = 2,       // keep the window state
  woSize = 4,        // keep the size
  woWorkArea = 8,    // keep the window inside the work area when restoring
};

// One window placement.
class TTarnimWindowSettings : public TTarnimSettings {
 public:
  explicit TTarnimWindowSettings(std::string name = {}, unsigned options = 0);
  void DeclareProperties(TPropertyList& p) override;

  std::string Name;
  unsigned Options = 0;
  int State = wsNormal;           // TWindowState
  TTarnimPointSettings Position;  // X = left, Y = top
  TTarnimPointSettings Size;      // X = width, Y = height
  bool WasRead = false;           // the file contained this entry
};

// Window placements by name (case-insensitive), in registration order. Only
// registered names are read from the file.
class TTarnimWindowListSettings : public TTarnimSettings {
 public:
  TTarnimWindowListSettings() { ApplyDefaults(); }
  // Adds an entry (or returns the existing one of that name).
  TTarnimWindowSettings& Register(const std::string& name, unsigned options);
  TTarnimWindowSettings* Find(std::string_view name);

  std::vector<std::pair<std::string, TTarnimSettings*>> SpecialChildren() override;
  // Called by the reader for each element: a registered entry found here is
  // marked as read from the file.
  TTarnimSettings* FindSpecialChild(std::string_view name) override;
  const std::vector<std::unique_ptr<TTarnimWindowSettings>>& Entries() const { return entries_; }

 private:
  std::vector<std::unique_ptr<TTarnimWindowSettings>> entries_;
};

// Placement of a window of the given outer rectangle, moved (not resized)
// so that it lies inside the work area where it fits: a left edge left of the
// work area moves to its left edge, a right edge beyond it moves the window
// back so that the right edge touches it; the same for top and bottom.
TRect KeepInWorkArea(const TRect& window, const TRect& workArea);

class TTarnimApplicationSettings : public TTarnimSettings {};

class TTarnimTypicalApplicationSettings : public TTarnimApplicationSettings {
 public:
  void DeclareProperties(TPropertyList& p) override;
  TTarnimExecutionSettings Execution;
};

// Case-insensitive comparison of ASCII names.
bool SameText(std::string_view a, std::string_view b);
std::string LowerCase(std::string_view s);
