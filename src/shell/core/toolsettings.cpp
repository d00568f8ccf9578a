/*
 * Saves and loads one tool's settings object behind a fixed binary header. Saving builds the
 * complete file in memory before anything reaches the disk; opening reads the header first, since
 * its number picks the object in the table that then reads its own data from the same stream.
 * Failures found on either path surface as EToolSettingsError with one of the messages below.
 */
#include "shell/core/toolsettings.h"

#include "common/file_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

const char* const kToolSettingsFilter = "Tessly effects|*.tsx";
const char* const kToolSettingsOpenTitle = "Open tool settings";
const char* const kToolSettingsSaveTitle = "Save tool settings";
const char* const kToolSettingsSaveFailed = "Could not save tool settings.";
const char* const kToolSettingsMultiple = "Opening multiple effects is not supported yet.";
const char* const kToolSettingsIncompatible = "This effect file is not compatible to this version of Tessly.";
const char* const kToolSettingsOpenFailed = "Could not open tool settings.";

namespace {

// Lowest byte first: 257 in two bytes gives 01 01, and 130 in four gives 82 00 00 00. The string
// must already be long enough.
void PutLE(std::string& s, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = char((v >> (8 * i)) & 255);
}

uint32_t GetLE(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  // Without the uint8_t cast a byte such as 0x82 would be sign-extended where char is signed and
  // fill the upper bits.
  for (int i = 0; i < bytes; ++i) v |= uint32_t(uint8_t(s[at + i])) << (8 * i);
  return v;
}

}  // namespace

std::string ToolSettingsHeaderBytes(int number, const std::string& name) {
  std::string h(kToolSettingsHeaderSize, '\0');
  h.replace(0, 4, "TTSX");
  PutLE(h, 4, kToolSettingsVersion, 2);
  PutLE(h, 6, uint32_t(number), 2);
  PutLE(h, 8, kToolSettingsHeaderSize, 4);
  const size_t len = std::min<size_t>(name.size(), 31);
  h[34] = char(len);
  h.replace(35, len, name.substr(0, len));
  return h;
}

TToolSettingsHeader ReadToolSettingsHeader(std::istream& s) {
  std::string h(kToolSettingsHeaderSize, '\0');
  s.read(h.data(), kToolSettingsHeaderSize);
  if (s.gcount() != kToolSettingsHeaderSize || h.compare(0, 4, "TTSX") != 0)
    throw EToolSettingsError(kToolSettingsIncompatible);
  TToolSettingsHeader r;
  r.Version = int(GetLE(h, 4, 2));
  r.Number = int(GetLE(h, 6, 2));
  r.HeaderSize = int(GetLE(h, 8, 4));
  if (r.Number >= kToolSettingsObjects) throw EToolSettingsError(kToolSettingsIncompatible);
  // The length byte comes from the file, so it is capped to keep the name inside its field.
  const size_t len = std::min<size_t>(uint8_t(h[34]), 31);
  r.Name = h.substr(35, len);
  // A header of another size: skip the difference (a smaller one is read
  // already, nothing to skip).
  if (r.HeaderSize > kToolSettingsHeaderSize) {
    s.ignore(std::streamsize(r.HeaderSize - kToolSettingsHeaderSize));
    if (!s) throw EToolSettingsError(kToolSettingsOpenFailed);
  }
  return r;
}

void SaveToolSettingsFile(const std::string& fileName, int number, const TToolSettingsObject& object) {
  std::ostringstream data;
  data << ToolSettingsHeaderBytes(number, object.Name());
  try {
    object.WriteData(data);
  } catch (...) {
    throw EToolSettingsError(kToolSettingsSaveFailed);
  }
  data << "LOVE";
  // A stream that failed during WriteData stays failed unless cleared, so this one test covers the
  // header, the data and the closing bytes.
  if (!data) throw EToolSettingsError(kToolSettingsSaveFailed);
  std::string why;
  if (!WriteFileAtomically(fileName, data.str(), why)) throw EToolSettingsError(kToolSettingsSaveFailed);
}

int OpenToolSettingsFile(const std::string& fileName, const TToolSettingsTable& table) {
  TInputFile file;
  std::string why;
  if (!file.Open(fileName, why)) throw EToolSettingsError(kToolSettingsOpenFailed);
  std::istream& s = file.Stream();
  const TToolSettingsHeader h = ReadToolSettingsHeader(s);
  // The header reader has rejected numbers above 15, so the index is within the table.
  TToolSettingsObject* object = table[size_t(h.Number)];
  if (!object) throw EToolSettingsError(kToolSettingsIncompatible);
  // Only the object's own reading is wrapped, so header errors keep their own message.
  try {
    object->ReadData(s);
  } catch (...) {
    throw EToolSettingsError(kToolSettingsOpenFailed);
  }
  return h.Number;
}
