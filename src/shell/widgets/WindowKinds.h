#pragma once
// The kinds of secondary windows both programs open, with the decorations a
// desktop gives each: a title and a close button, never minimise or
// maximise buttons.
#include <Qt>

class QDialog;
class QWidget;

// Small windows beside the main window (the Image window, tool windows),
// closed with their close button. Created with the main window as parent,
// they are transient for it: window managers keep them above that window
// only, never above other programs.
constexpr Qt::WindowFlags kToolWindowFlags =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
// Dialogs: a title and a close button.
constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// Gives a dialog a dialog's decorations. Create every dialog with the window
// it belongs to as its parent: it is then transient for that window, which
// window managers need to keep it above that window, place it over it and
// treat it as a dialog rather than as a window of its own.
void MakeDialog(QDialog* dialog);

// A dialog as above, sized by its contents, that the user cannot resize,
// which also keeps window managers from offering to maximise it.
void MakeFixedDialog(QDialog* dialog);

// Makes the window at least as wide as its title needs in the title bar
// (with the program's name the desktop appends, the window icon and the
// close button), so that the title is never cut.
void KeepTitleVisible(QWidget* window);
