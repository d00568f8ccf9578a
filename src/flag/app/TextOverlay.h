#pragma once
// The text overlay of the text dialog: a multi-line text in a chosen font,
// size, colour, angle and alignment, with a soft drop shadow. Needs Qt Gui
// only (fonts and a painter), so the command-line program can draw it too.
#include <QString>

#include "common/types.h"
#include "image/dib.h"

struct TTextSettings {
  QString FontName = "Arial";
  int Size = 30;  // font height in percent of the picture width, 5..100
  TColor Color = RGB(0, 0, 0);
  int Angle = 0;               // degrees counter-clockwise, 0..360
  int Shadow = 25;             // shadow depth in percent, 0..100
  int AlignH = 1, AlignV = 1;  // 0 left/top, 1 center/middle, 2 right/bottom
  QString Text;
};

// Draws the text onto a 24-bit picture: nothing when the first line is
// empty; the shadow (box-blurred, offset by depth * width div 2500) darkens
// the picture before the text is drawn in its colour.
void DrawTextOverlay(const TTextSettings& t, TDIB& target);
