#pragma once
// Shared by the MainForm*.cpp files only: conversions and the message
// wrappers the commands use.
#include <QString>
#include <string>

#include "image/userimage.h"
#include "shell/MainForm.h"

inline QString QStr(const std::string& s) { return QString::fromStdString(s); }
inline std::string StdStr(const QString& s) { return s.toStdString(); }

namespace mainform {

// The program's message dialog with the application title as caption:
// information, or a failure (the error icon).
void Message(QWidget* parent, const QString& text);
void Error(QWidget* parent, const QString& text);
// "&Yes" / "&No": true for Yes.
bool AskYesNo(QWidget* parent, const QString& text);
// "&Yes" / "&No" / "&Cancel": 6 Yes, 7 No, 2 Cancel (and Escape).
int AskYesNoCancel(QWidget* parent, const QString& text);
// The platform's plain warning box.
void Warning(QWidget* parent, const QString& text);
// Any dialog with a caption of its own.
void MessageWithCaption(QWidget* parent, const QString& caption, const QString& text);

constexpr int kResultYes = 6, kResultNo = 7, kResultCancel = 2;

}  // namespace mainform
