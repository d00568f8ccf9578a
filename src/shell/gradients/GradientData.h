#pragma once
// The program's gradient library (the data module's ColorGradientLibrary),
// shared by every gradient chooser, and the gradient helpers of the windows:
// drawing into a painter, names as text, the clipboard and the file dialogs.
#include <QString>
#include <string>
#include <vector>

#include "gradients/gradient_draw.h"
#include "gradients/gradient_library.h"

class QPainter;
class QRect;
class QWidget;

// The library: the five built-in groups, then the user's collection files.
TTarnimColorGradientLibrary& ColorGradientLibrary();
// Replaces the file groups by the files named (in order; files that cannot
// be read are left out), keeping the built-in groups.
void LoadGradientLibraryFiles(const std::vector<std::string>& fileNames);
// The file names to remember: the library's groups that have a file.
std::vector<std::string> GradientLibraryFileNames();
// SaveModified; a failure is shown as a message.
void SaveModifiedGradients(QWidget* parent);

// Names are bytes in files (UTF-8 from us, often Latin-1 from elsewhere).
QString GradientText(const std::string& name);
std::string GradientBytes(const QString& text);
// File names between the dialogs and the core.
std::string FileBytes(const QString& fileName);
QString FileText(const std::string& fileName);

// Paints the gradient from left to right into rect; opacity shows over a
// checkerboard unless the options ignore it.
void PaintGradient(QPainter& painter, const QRect& rect, const TTarnimCustomColorGradient& gradient,
                   TTarnimColorGradientOptions options = 0);

// The clipboard: the gradient's "VQDD" bytes under "Tarnim Color Gradient".
void CopyGradientToClipboard(const TTarnimCustomColorGradient& gradient);
bool ClipboardHasGradient();
// Reads the clipboard's gradient into target; false when there is none or
// it is not valid (with a message); the target then stays as it was.
bool PasteGradientFromClipboard(TTarnimCustomColorGradient& target);

// File dialogs: "Color gradient files (*.vqd)" and "All files".
QString GradientOpenFileName(QWidget* parent, const QString& caption);
QString GradientSaveFileName(QWidget* parent, const QString& caption, const QString& proposed = {});
// Opens a gradient file into target; for a collection with several gradients
// the user picks one. False when cancelled or failed (with a message).
bool OpenGradientFile(TTarnimCustomColorGradient& target, QWidget* parent);
bool SaveGradientFile(TTarnimCustomColorGradient& gradient, QWidget* parent);
// True for a regular file that starts like a gradient file ("VQDD", "VQDC"
// or "VQD1"), whatever its name.
bool IsGradientFile(const QString& fileName);

// Every colour choice of the gradient windows goes through here.
bool ChooseGradientColor(TColor& color, QWidget* parent);
