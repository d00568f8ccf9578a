#pragma once
// Every tool window of Tessly, created in one place.
class TMainForm;
class TSmartToolFrame;

// Creates the tool windows (and the windows they bring along) in the order
// of start-up; each registers itself with the frame by its tool number.
void CreateToolWindows(TSmartToolFrame* frame, TMainForm* main);
