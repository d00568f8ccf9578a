/*
 * Declares the program's settings tree and holds the pointer through which the rest of the program
 * reaches it. Each class binds its members to named properties, from which defaults, reading and
 * writing follow. Constructing the root applies defaults and registers the windows, so a file
 * should be read only afterwards.
 */
#include "shell/core/settings.h"

void TImageSettings::DeclareProperties(TPropertyList& p) {
  p.String("CurrentDirectory", CurrentDirectory);
  p.StringList("RecentFiles", RecentFiles);
  p.StringList("RecentFolders", RecentFolders);
  // The reader ignores a value outside the range instead of clamping it: 101 in the file leaves
  // the 75 in place.
  p.Integer("DefaultJPGQuality", DefaultJPGQuality, 75).Range(1, 100);
  p.Boolean("DefaultJPGAsk", DefaultJPGAsk, true);
  p.Integer("DefaultFileNameMode", DefaultFileNameMode, 0).Range(0, 5);
  p.Boolean("OpenOverrideMode", OpenOverrideMode, false);
  p.Integer("DefaultWidth", DefaultWidth, 256);
  p.Integer("DefaultHeight", DefaultHeight, 256);
  p.Color("DefaultColor", DefaultColor, 0xFFFFFF);
}

void TDisplaySettings::DeclareProperties(TPropertyList& p) {
  p.Boolean("BorderLines", BorderLines, false);
  p.Boolean("Rulers", Rulers, true);
}

void TFilterSettings::DeclareProperties(TPropertyList& p) {
  p.Integer("FilterType", FilterType, 0);
  p.Boolean("WrapMode", WrapMode, true);
  p.Integer("GeneratorType", GeneratorType, 0);
  p.Integer("DecoType", DecoType, 0);
  p.Boolean("DecoOverlapMode", DecoOverlapMode, false);
}

void TColorGradientSettings::DeclareProperties(TPropertyList& p) { p.StringList("FileNames", FileNames); }

void TApplicationSettings::DeclareProperties(TPropertyList& p) {
  // The base adds the Execution object; without this call the run statistics would be neither read
  // nor written.
  TTarnimTypicalApplicationSettings::DeclareProperties(p);
  p.Object("Image", Image);
  p.Object("Display", Display);
  p.Object("Filter", Filter);
  p.Object("ColorGradients", ColorGradients);
  p.Object("Window", Window);
}

TApplicationSettings::TApplicationSettings() {
  ApplyDefaults();
  RegisterTesslyWindows(*this);
}

void RegisterTesslyWindows(TApplicationSettings& settings) {
  // The main window's size is its client area: the frame around it is only
  // known once the window manager has drawn it, after the size is applied.
  settings.RegisterWindow("main", woClientSize | woState | woSize | woWorkArea);
  // Without woSize and woState only the position of this entry is written.
  settings.RegisterWindow("image", woWorkArea);
  settings.RegisterWindow("tools", woWorkArea);
}

static TApplicationSettings* gSettings = nullptr;

TApplicationSettings& ApplicationSettings() {
  // A reference cannot express "not set", so early callers get an exception;
  // HasApplicationSettings lets them ask first.
  if (!gSettings) throw ETarnimSettingsError("The application settings are not set up yet.");
  return *gSettings;
}

bool HasApplicationSettings() { return gSettings != nullptr; }

// Only the pointer is kept: the caller owns the object and must keep it alive while it is set
// here.
void SetApplicationSettings(TApplicationSettings* settings) { gSettings = settings; }
