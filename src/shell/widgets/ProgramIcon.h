#pragma once
// The programs' window icon: the icon theme's (an installed package's), or
// the PNGs of the hicolor folder beside the data folder (an unpacked copy,
// the build tree).

// Sets the application's window icon for the desktop id, e.g. "org.tarnim.Tessly".
void SetProgramIcon(const char* desktopId);
