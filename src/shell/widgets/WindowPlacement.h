#pragma once
// Window frames and work areas for placing windows of both programs. A
// window's frame is only known once the window manager has framed it;
// before that, the frame of another framed window of the program stands in
// (they all wear the same decoration).
#include <QMargins>
#include <QRect>
#include <vector>

#include "common/types.h"

class QWidget;

TRect ToTRect(const QRect& r);
QRect ToQRect(const TRect& r);

// The window's frame margins: its own when known, else those of another
// framed top-level window, else an estimate of a usual frame.
QMargins FrameMargins(const QWidget* window);
// The outer rectangle the window covers at its position (pos() is the
// frame's top-left corner).
QRect OuterFrame(const QWidget* window);
// The available area (without panels) of the screen showing most of the
// rectangle, or of the primary screen.
QRect WorkAreaAt(const QRect& frame);

// Puts the window's frame at p. A window that exists on the screen but has
// no frame yet (it is being shown) is moved by its client area, which the
// window manager then frames around it.
void MoveFrameTo(QWidget* window, QPoint p);

// Moves the window to the spot nearest to wanted (its frame's top-left)
// where it lies in the work area and covers none of the given windows that
// are visible.
void PlaceClearOf(QWidget* window, QPoint wanted, const std::vector<QWidget*>& others);
