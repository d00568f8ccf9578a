#pragma once
// Wimplix from start to exit: the four windows, the message loop until the
// control window closes, the settings written on the way out.
class QApplication;

int RunWimplix(QApplication& app);
