/*
 * Works out which desktop is running, then reads or sets its wallpaper by starting that desktop's
 * command-line tools. The kind fixed at construction steers Read and Set to a gsettings, Plasma or
 * Xfce branch; Set uses the portal for the rest, while Read gives up. Each external call of the
 * class goes through run_, so a caller can supply its own runner in place of RunProcess. Mode
 * stays in the desktop's own terms throughout, which lets a setting taken by Read be handed to Set
 * later on the same desktop.
 */
#include "shell/DesktopWallpaper.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Where a gsettings desktop keeps its picture. The pointers refer to string literals, so copies
// stay valid for the whole run.
struct TGSchema {
  const char* Schema;
  const char* FileKey;
  bool Uri;  // the key holds a file:// URI rather than a path
};

// Read and SetGSettings call this for GNOME, Cinnamon and MATE only, so the default branch stands
// for GNOME.
TGSchema SchemaOf(TDesktopKind kind) {
  switch (kind) {
    case TDesktopKind::Cinnamon:
      return {"org.cinnamon.desktop.background", "picture-uri", true};
    case TDesktopKind::Mate:
      return {"org.mate.background", "picture-filename", false};
    default:
      return {"org.gnome.desktop.background", "picture-uri", true};
  }
}

// Names the desktop in the failure message of SetGSettings.
QString DesktopName(TDesktopKind kind) {
  switch (kind) {
    case TDesktopKind::Gnome:
      return QStringLiteral("GNOME");
    case TDesktopKind::Cinnamon:
      return QStringLiteral("Cinnamon");
    case TDesktopKind::Mate:
      return QStringLiteral("MATE");
    case TDesktopKind::Kde:
      return QStringLiteral("KDE Plasma");
    case TDesktopKind::Xfce:
      return QStringLiteral("Xfce");
    default:
      return QStringLiteral("unknown");
  }
}

QString FileOfUri(const QString& text) {
  QUrl url(text);
  return url.isLocalFile() ? url.toLocalFile() : text;
}

}  // namespace

// The desktop list and the session are joined into one list of lower-case names, and the first
// match wins. With both empty no name matches and the result is Unknown.
TDesktopKind DesktopKindFrom(const QString& currentDesktop, const QString& session) {
  const QStringList names = (currentDesktop + QLatin1Char(':') + session).toLower().split(QLatin1Char(':'));
  // The specific desktops are looked for in the whole list before any GNOME name counts: GNOME
  // with the session cinnamon gives Cinnamon. "mate" must match exactly, since it is short enough
  // to occur inside other words, while contains() accepts forms such as X-Cinnamon or
  // plasmawayland.
  for (const QString& n : names) {
    if (n.contains(QLatin1String("cinnamon"))) return TDesktopKind::Cinnamon;
    if (n == QLatin1String("mate")) return TDesktopKind::Mate;
    if (n == QLatin1String("kde") || n.contains(QLatin1String("plasma"))) return TDesktopKind::Kde;
    if (n.contains(QLatin1String("xfce"))) return TDesktopKind::Xfce;
  }
  // These desktops are all handled through the GNOME schema, so Budgie:GNOME and ubuntu:GNOME both
  // end here.
  for (const QString& n : names)
    if (n == QLatin1String("gnome") || n == QLatin1String("unity") || n == QLatin1String("budgie") ||
        n == QLatin1String("pantheon") || n.startsWith(QLatin1String("gnome-")) ||
        n == QLatin1String("ubuntu"))
      return TDesktopKind::Gnome;
  return TDesktopKind::Unknown;
}

TDesktopKind DetectDesktop() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  return DesktopKindFrom(env.value(QStringLiteral("XDG_CURRENT_DESKTOP")),
                         env.value(QStringLiteral("DESKTOP_SESSION")));
}

// Blocks the calling thread for up to about 9 seconds: 3 to start, 5 to finish and 1 after a kill.
// Started tells a missing program from one that ran and failed, and Plasma relies on that
// difference.
TProcessResult RunProcess(const QString& program, const QStringList& args) {
  TProcessResult r;
  QString path = QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return r;
  QProcess p;
  p.start(path, args);
  if (!p.waitForStarted(3000)) return r;
  r.Started = true;
  // A program that hangs is reported as started with exit code -1 and no output, so callers treat
  // it as a failure. The short wait after kill() lets the process end before p is destroyed.
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished(1000);
    return r;
  }
  // A crash has no meaningful exit code, so it becomes -1 and cannot pass for success.
  r.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.Output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  return r;
}

// The values are text because they travel as command arguments or inside a script. For Unknown the
// value has no effect, as SetPortal takes only the file.
QString TiledMode(TDesktopKind kind) {
  switch (kind) {
    case TDesktopKind::Kde:
      return QStringLiteral("3");
    case TDesktopKind::Xfce:
      return QStringLiteral("2");
    default:
      return QStringLiteral("wallpaper");
  }
}

// Backslashes must be doubled first; otherwise the ones added before quotes would be doubled as
// well and the quote would end the string early. The text it's becomes 'it\'s'.
QString GVariantString(const QString& s) {
  QString out = s;
  out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  out.replace(QLatin1Char('\''), QStringLiteral("\\'"));
  return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// Accepts double quotes as well, because GVariant prints a string that contains a single quote
// that way. A lone quote character is too short to be a pair and is returned as it is.
QString FromGVariantString(const QString& text) {
  QString t = text.trimmed();
  if (t.size() < 2 || !((t.startsWith('\'') && t.endsWith('\'')) || (t.startsWith('"') && t.endsWith('"'))))
    return t;
  QString out;
  for (int i = 1; i < t.size() - 1; ++i) {
    // Skips the backslash and keeps the character after it, so 'it\'s' gives it's. The bound keeps
    // the closing quote from being taken as an escaped character.
    if (t[i] == QLatin1Char('\\') && i + 1 < t.size() - 1) ++i;
    out += t[i];
  }
  return out;
}

QString JsString(const QString& s) {
  QString out = QStringLiteral("\"");
  for (QChar c : s) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
      out += QLatin1Char('\\') + QString(c);
    else if (c.unicode() < 0x20)
      out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
    else
      out += c;
  }
  return out + QLatin1Char('"');
}

QString FindRippeloProgram(const QString& folder) {
  // An empty path would make QDir look in the current directory and could find an unrelated
  // program there.
  if (folder.isEmpty()) return {};
  QDir dir(folder);
  // The names are tried in this order and the first executable file wins; a folder of the same
  // name is passed over by isFile().
  for (const char* name : {"rippelo", "Rippelo", "Rippelo.exe"}) {
    QFileInfo f(dir.filePath(QString::fromLatin1(name)));
    if (f.isFile() && f.isExecutable()) return f.absoluteFilePath();
  }
  return {};
}

// ---------------------------------------------------------------- TDesktopWallpaper

TDesktopWallpaper::TDesktopWallpaper(TDesktopKind kind, TProcessRunner run)
    : kind_(kind), run_(std::move(run)) {}

// Evaluates a script in plasmashell. The tools are tried in turn until one starts; one that starts
// but fails ends the search, so callers must check both Started and ExitCode.
TProcessResult TDesktopWallpaper::Plasma(const QString& script) {
  const QString service = QStringLiteral("org.kde.plasmashell"), path = QStringLiteral("/PlasmaShell");
  for (const char* qdbus : {"qdbus6", "qdbus", "qdbus-qt5"}) {
    TProcessResult r = run_(QString::fromLatin1(qdbus),
                            {service, path, QStringLiteral("org.kde.PlasmaShell.evaluateScript"), script});
    if (r.Started) return r;
  }
  // gdbus parses its arguments as GVariant text, so the script has to be quoted here, whereas the
  // qdbus tools take it raw.
  TProcessResult r = run_(QStringLiteral("gdbus"),
                          {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                           service, QStringLiteral("--object-path"), path, QStringLiteral("--method"),
                           QStringLiteral("org.kde.PlasmaShell.evaluateScript"), GVariantString(script)});
  if (r.Started && r.Output.startsWith(QLatin1Char('('))) {
    // gdbus prints a tuple: ('text',)
    QString inner = r.Output.mid(1, r.Output.size() - 2);
    // Without the parentheses ('a',) leaves 'a', and the comma must go too: FromGVariantString
    // unquotes only text that ends in a quote.
    if (inner.endsWith(QLatin1Char(','))) inner.chop(1);
    r.Output = FromGVariantString(inner).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
  }
  return r;
}

// Lists the picture properties xfconf holds for the desktop. A failed query and a desktop without
// such properties both give an empty list, which Read and SetXfce treat as failure.
QStringList TDesktopWallpaper::XfceImageProperties() {
  TProcessResult r = run_(QStringLiteral("xfconf-query"),
                          {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l")});
  QStringList props;
  if (!r.Started || r.ExitCode != 0) return props;
  for (const QString& line : r.Output.split(QLatin1Char('\n')))
    if (line.trimmed().endsWith(QLatin1String("/last-image"))) props << line.trimmed();
  return props;
}

// On false, current may already have been changed in the KDE branch, so callers should use it only
// after true.
bool TDesktopWallpaper::Read(TWallpaperSetting& current) {
  switch (kind_) {
    case TDesktopKind::Gnome:
    case TDesktopKind::Cinnamon:
    case TDesktopKind::Mate: {
      TGSchema s = SchemaOf(kind_);
      TProcessResult file =
          run_(QStringLiteral("gsettings"),
               {QStringLiteral("get"), QString::fromLatin1(s.Schema), QString::fromLatin1(s.FileKey)});
      TProcessResult mode =
          run_(QStringLiteral("gsettings"),
               {QStringLiteral("get"), QString::fromLatin1(s.Schema), QStringLiteral("picture-options")});
      if (!file.Started || file.ExitCode != 0) return false;
      QString f = FromGVariantString(file.Output);
      current.File = s.Uri ? FileOfUri(f) : f;
      // Only the picture is essential. A mode query that never started has exit code -1 and so
      // falls back to zoom as well.
      current.Mode = mode.ExitCode == 0 ? FromGVariantString(mode.Output) : QStringLiteral("zoom");
      return true;
    }
    case TDesktopKind::Kde: {
      // Reads the first desktop only, although SetPlasma writes to all of them.
      TProcessResult r = Plasma(QStringLiteral(
          "var d = desktops()[0]; d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
          " print(d.readConfig(\"Image\") + \"\\n\" + d.readConfig(\"FillMode\"));"));
      if (!r.Started || r.ExitCode != 0) return false;
      QStringList lines = r.Output.split(QLatin1Char('\n'));
      current.File = FileOfUri(lines.value(0).trimmed());
      // value() yields an empty string when the line is absent, so Mode may be empty; SetPlasma
      // then uses the tiled mode.
      current.Mode = lines.value(1).trimmed();
      return !current.File.isEmpty();
    }
    case TDesktopKind::Xfce: {
      QStringList props = XfceImageProperties();
      if (props.isEmpty()) return false;
      const QString c = QStringLiteral("xfce4-desktop");
      TProcessResult file =
          run_(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), c, QStringLiteral("-p"), props[0]});
      // The style sits beside the picture: cutting the 10 characters of last-image from
      // /x/last-image leaves /x/, which becomes /x/image-style.
      QString styleProp =
          props[0].left(props[0].size() - int(qstrlen("last-image"))) + QStringLiteral("image-style");
      TProcessResult style =
          run_(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), c, QStringLiteral("-p"), styleProp});
      if (!file.Started || file.ExitCode != 0) return false;
      current.File = file.Output;
      // An empty mode makes a later SetXfce leave the style alone.
      current.Mode = style.ExitCode == 0 ? style.Output : QString();
      return true;
    }
    default:
      return false;
  }
}

bool TDesktopWallpaper::SetTiled(const QString& file, QString& message) {
  return Set({file, TiledMode(kind_)}, message);
}

bool TDesktopWallpaper::Set(const TWallpaperSetting& setting, QString& message) {
  switch (kind_) {
    case TDesktopKind::Gnome:
    case TDesktopKind::Cinnamon:
    case TDesktopKind::Mate:
      return SetGSettings(setting, message);
    case TDesktopKind::Kde:
      return SetPlasma(setting, message);
    case TDesktopKind::Xfce:
      return SetXfce(setting, message);
    default:
      return SetPortal(setting.File, message);
  }
}

bool TDesktopWallpaper::SetGSettings(const TWallpaperSetting& setting, QString& message) {
  TGSchema s = SchemaOf(kind_);
  const QString schema = QString::fromLatin1(s.Schema);
  const QString value = s.Uri ? QUrl::fromLocalFile(setting.File).toString(QUrl::FullyEncoded) : setting.File;
  TProcessResult r =
      run_(QStringLiteral("gsettings"),
           {QStringLiteral("set"), schema, QString::fromLatin1(s.FileKey), GVariantString(value)});
  // This first write alone decides the result. The dark picture and the placement follow only
  // after it succeeds, and their own failures are ignored.
  if (!r.Started || r.ExitCode != 0) {
    message = QStringLiteral("The wallpaper could not be set: gsettings failed on the %1 desktop.")
                  .arg(DesktopName(kind_));
    return false;
  }
  if (kind_ == TDesktopKind::Gnome)  // the dark style has a picture of its own; older GNOME lacks the key
    run_(QStringLiteral("gsettings"),
         {QStringLiteral("set"), schema, QStringLiteral("picture-uri-dark"), GVariantString(value)});
  if (!setting.Mode.isEmpty())
    run_(QStringLiteral("gsettings"),
         {QStringLiteral("set"), schema, QStringLiteral("picture-options"), GVariantString(setting.Mode)});
  return true;
}

bool TDesktopWallpaper::SetPlasma(const TWallpaperSetting& setting, QString& message) {
  QString mode = setting.Mode;
  bool numeric = false;
  mode.toInt(&numeric);
  // A mode that is not a number, such as an empty one or "zoom", would not be valid for FillMode
  // and is replaced by 3.
  if (!numeric) mode = TiledMode(TDesktopKind::Kde);
  // Both values go into a single arg() call on purpose: chained calls would take the %20 of an
  // encoded path for a placeholder.
  const QString script =
      QStringLiteral(
          "var all = desktops(); for (var i = 0; i < all.length; i++) { var d = all[i];"
          " d.wallpaperPlugin = \"org.kde.image\";"
          " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
          " d.writeConfig(\"Image\", %1); d.writeConfig(\"FillMode\", %2); }")
          .arg(JsString(QUrl::fromLocalFile(setting.File).toString(QUrl::FullyEncoded)), mode);
  TProcessResult r = Plasma(script);
  if (!r.Started || r.ExitCode != 0) {
    message = QStringLiteral("The wallpaper could not be set: the Plasma desktop did not answer.");
    return false;
  }
  return true;
}

bool TDesktopWallpaper::SetXfce(const TWallpaperSetting& setting, QString& message) {
  QStringList props = XfceImageProperties();
  if (props.isEmpty()) {
    message = QStringLiteral("The wallpaper could not be set: xfconf-query found no Xfce desktop settings.");
    return false;
  }
  const QString c = QStringLiteral("xfce4-desktop");
  bool ok = true;
  // Each property is written even after an earlier one failed, so false can mean that part of the
  // desktop already shows the new picture.
  for (const QString& prop : props) {
    QString styleProp = prop.left(prop.size() - int(qstrlen("last-image"))) + QStringLiteral("image-style");
    TProcessResult r = run_(QStringLiteral("xfconf-query"), {QStringLiteral("-c"), c, QStringLiteral("-p"),
                                                             prop, QStringLiteral("-s"), setting.File});
    ok = ok && r.Started && r.ExitCode == 0;
    // The style property may not exist yet; -n creates it, and that requires the type given by -t.
    // Its result does not affect ok.
    if (!setting.Mode.isEmpty())
      run_(QStringLiteral("xfconf-query"),
           {QStringLiteral("-c"), c, QStringLiteral("-p"), styleProp, QStringLiteral("-n"),
            QStringLiteral("-t"), QStringLiteral("int"), QStringLiteral("-s"), setting.Mode});
  }
  if (!ok) message = QStringLiteral("The wallpaper could not be set: xfconf-query failed.");
  return ok;
}

// Last resort for desktops without a branch of their own. True means that gdbus got an answer to
// the call.
bool TDesktopWallpaper::SetPortal(const QString& file, QString& message) {
  TProcessResult r =
      run_(QStringLiteral("gdbus"),
           {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
            QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("--object-path"),
            QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("--method"),
            QStringLiteral("org.freedesktop.portal.Wallpaper.SetWallpaperURI"), QStringLiteral("''"),
            GVariantString(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)),
            QStringLiteral("{'show-preview': <false>, 'set-on': <'background'>}")});
  if (!r.Started || r.ExitCode != 0) {
    message = QStringLiteral(
        "The wallpaper could not be set: this desktop is not supported (GNOME, Cinnamon, MATE, KDE Plasma "
        "and Xfce "
        "are), and the desktop portal did not answer.");
    return false;
  }
  return true;
}
