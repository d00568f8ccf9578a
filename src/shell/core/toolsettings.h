#pragma once
// Tool-settings files ("*.tsx", magic "TTSX"): the settings object of one
// tool behind a 130-byte header, closed by the four bytes "LOVE".
//
//   0   4  "TTSX"               34  32  name: length byte (<= 31), characters
//   4   2  version 257 (LE)      66  64  zero
//   6   2  settings-object number 130  .. the object's own data
//   8   4  header size 130      end  4  "LOVE"
//  12  22  zero
//
// The seam cut is the tool with a settings object; File > Tool settings
// opens and saves its files.
#include <array>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

constexpr int kToolSettingsVersion = 257;
constexpr int kToolSettingsHeaderSize = 130;
constexpr int kToolSettingsObjects = 16;  // settings-object numbers 0..15

extern const char* const kToolSettingsFilter;      // "Tessly effects|*.tsx"
extern const char* const kToolSettingsOpenTitle;   // "Open tool settings"
extern const char* const kToolSettingsSaveTitle;   // "Save tool settings"
extern const char* const kToolSettingsSaveFailed;  // "Could not save tool settings."
extern const char* const kToolSettingsMultiple;    // "Opening multiple effects is not supported yet."
extern const char* const
    kToolSettingsIncompatible;  // "This effect file is not compatible to this version of Tessly."
extern const char* const kToolSettingsOpenFailed;  // "Could not open tool settings."

// A failure with the message to show.
struct EToolSettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// What a tool keeps in a tool-settings file.
class TToolSettingsObject {
 public:
  virtual ~TToolSettingsObject() = default;
  virtual std::string Name() const = 0;  // at most 31 characters are stored
  virtual bool CanSave() const { return true; }
  virtual void WriteData(std::ostream& s) const = 0;
  virtual void ReadData(std::istream& s) = 0;
};

struct TToolSettingsHeader {
  int Version = kToolSettingsVersion;
  int Number = 0;  // settings-object number
  int HeaderSize = kToolSettingsHeaderSize;
  std::string Name;
};

// The 130 header bytes for an object.
std::string ToolSettingsHeaderBytes(int number, const std::string& name);
// Reads and checks the header, skipping any difference to the stored header
// size. Throws EToolSettingsError(kToolSettingsIncompatible) for a short
// header, another magic or a number above 15.
TToolSettingsHeader ReadToolSettingsHeader(std::istream& s);

// Settings objects by number; a tool with one fills its slot.
using TToolSettingsTable = std::array<TToolSettingsObject*, kToolSettingsObjects>;

// Writes header, data and "LOVE" to fileName, replacing an existing file
// only once the new one is complete. Throws EToolSettingsError
// (kToolSettingsSaveFailed) on any failure.
void SaveToolSettingsFile(const std::string& fileName, int number, const TToolSettingsObject& object);
// Reads fileName into the registered object of its number and returns the
// number. Throws EToolSettingsError with kToolSettingsIncompatible (header,
// or no object of that number) or kToolSettingsOpenFailed (anything else).
int OpenToolSettingsFile(const std::string& fileName, const TToolSettingsTable& table);
