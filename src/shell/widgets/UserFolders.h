#pragma once
// Where both programs keep the user's settings: the XDG config folder, or in
// portable mode the "settings" folder beside the executable.
#include <QString>

// The folder that holds "Tarnim/..." settings: the portable settings folder
// or the XDG config folder (~/.config); empty when neither is known.
QString UserConfigFolder();

// In portable mode, points every QSettings of the user scope (INI files such
// as Tarnim/Wimplix.ini) at the portable settings folder. Call once at start,
// after the application object exists and before any QSettings is opened.
void UsePortableSettings();
