#pragma once
// The settings file: a small XML-like text, one element per line, indented by
// tabs, lines ending in CR LF. Any settings tree is written and read through
// its declared properties alone.
#include <string>
#include <string_view>

#include "shell/core/settingsbase.h"
#include "shell/core/settingsxml.h"

// A structure error of the reader ("... <settings> tag expected.").
class ETarnimSettingsFileParseError : public ETarnimSettingsError {
 public:
  using ETarnimSettingsError::ETarnimSettingsError;
};

// The file could not be created, written or put in place.
class ETarnimSettingsWriteError : public ETarnimSettingsError {
 public:
  using ETarnimSettingsError::ETarnimSettingsError;
};

// The whole file text of a tree, root element rootName.
std::string WriteSettingsText(TTarnimSettings& settings, std::string_view rootName = "settings");

// Reads a file text into the tree. Values read before an error stay; the
// others keep what they had. Throws ETarnimXmlError (malformed markup) or
// ETarnimSettingsFileParseError (unexpected structure), both with the line.
void ReadSettingsText(TTarnimSettings& settings, std::string_view text,
                      std::string_view rootName = "settings");

// Reads the file into the tree; false (tree untouched) when the file does
// not exist. Throws like ReadSettingsText, or ETarnimSettingsError when the
// file exists but cannot be read.
bool LoadSettingsFile(TTarnimSettings& settings, const std::string& fileName,
                      std::string_view rootName = "settings");

// Writes the tree, creating missing folders. The text goes to a temporary
// file in the same folder that replaces the old file only once it is complete
// and flushed, so a failure never leaves a truncated settings file. Throws
// ETarnimSettingsWriteError when the file cannot be created or written.
void SaveSettingsFile(TTarnimSettings& settings, const std::string& fileName,
                      std::string_view rootName = "settings");

// Value texts as the file holds them (exposed for tests).
std::string EscapeSettingsString(std::string_view s);
std::string FormatSettingsDateTime(double days);
// False when the text does not convert (the value then stays unchanged).
bool ParseSettingsDateTime(std::string_view text, double& days);
bool ParseSettingsOrdinal(std::string_view text, int64_t& value);
