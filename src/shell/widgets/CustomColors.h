#pragma once
// The user's custom colours, shared by every colour choice of both
// programs: sixteen colours in one small file in the config folder, one
// "#rrggbb" per line. Changes are written under a lock file, each writer
// reading the file again and changing only the colours it changed, and the
// file is replaced whole (atomic rename), so programs changing colours at
// the same time lose nothing and a reader never sees half a file.
#include <QColor>
#include <QString>
#include <array>
#include <map>

class QWidget;

constexpr int kCustomColorCount = 16;
using TCustomColors = std::array<QColor, kCustomColorCount>;

// ~/.config/Tarnim/CustomColors.conf
QString CustomColorsFileName();
// The colours in the file; a missing file or a line that is not "#rrggbb"
// gives white for that colour.
TCustomColors ReadCustomColors(const QString& fileName = CustomColorsFileName());
// Sets the colours by index (0..15) in the file. False when the lock could
// not be taken within a few seconds or the file could not be written; the
// file then stays as it was.
bool StoreCustomColors(const std::map<int, QColor>& changed,
                       const QString& fileName = CustomColorsFileName());

// The colour dialog of both programs, showing the shared custom colours
// and storing those the user changed in it (also when cancelled). Returns
// an invalid colour when cancelled.
QColor ChooseColor(const QColor& initial, QWidget* parent, const QString& title = QString());
