#pragma once
// The desktop's wallpaper, read and set through the desktop's own settings
// tools, always with argument lists (never a shell):
//   GNOME, Cinnamon, MATE  gsettings, picture-options 'wallpaper' (tiled)
//   KDE Plasma             plasmashell's scripting interface over D-Bus, FillMode 3
//   Xfce                   xfconf-query, image-style 2
//   anything else          the desktop portal, which can neither tile nor
//                          tell the current wallpaper (last resort)
#include <QString>
#include <QStringList>
#include <functional>

enum class TDesktopKind { Gnome, Cinnamon, Mate, Kde, Xfce, Unknown };

// From XDG_CURRENT_DESKTOP (a colon-separated list) and DESKTOP_SESSION.
TDesktopKind DesktopKindFrom(const QString& currentDesktop, const QString& session);
TDesktopKind DetectDesktop();

struct TProcessResult {
  bool Started = false;
  int ExitCode = -1;
  QString Output;  // standard output, trimmed
};
// Runs a program with arguments and waits (a few seconds at most).
using TProcessRunner = std::function<TProcessResult(const QString& program, const QStringList& args)>;
TProcessResult RunProcess(const QString& program, const QStringList& args);

// A wallpaper file and the desktop's own placement value for it.
struct TWallpaperSetting {
  QString File;
  QString Mode;
};

class TDesktopWallpaper {
 public:
  explicit TDesktopWallpaper(TDesktopKind kind = DetectDesktop(), TProcessRunner run = RunProcess);
  // The current wallpaper; false when the desktop cannot tell.
  bool Read(TWallpaperSetting& current);
  // Sets file tiled. On failure message says why, for the user.
  bool SetTiled(const QString& file, QString& message);
  // Sets a remembered wallpaper with its own placement.
  bool Set(const TWallpaperSetting& setting, QString& message);
  TDesktopKind Kind() const { return kind_; }

 private:
  bool SetGSettings(const TWallpaperSetting& s, QString& message);
  bool SetPlasma(const TWallpaperSetting& s, QString& message);
  bool SetXfce(const TWallpaperSetting& s, QString& message);
  bool SetPortal(const QString& file, QString& message);
  TProcessResult Plasma(const QString& script);
  QStringList XfceImageProperties();

  TDesktopKind kind_;
  TProcessRunner run_;
};

// The placement value that tiles on each desktop.
QString TiledMode(TDesktopKind kind);
// A string as GVariant text: single quotes, backslash and quote escaped.
QString GVariantString(const QString& s);
// The string inside GVariant text such as 'file:///a.bmp' (as printed by
// gsettings); the text unchanged when it is not quoted.
QString FromGVariantString(const QString& text);
// A string as a JavaScript literal for plasmashell scripts.
QString JsString(const QString& s);

// The Rippelo program inside its installation folder; empty when missing.
QString FindRippeloProgram(const QString& installFolder);
