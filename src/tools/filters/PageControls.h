#pragma once
// Building blocks of the filter pages: sliders, range sliders and check
// boxes made from their declarations.
#include <QBoxLayout>
#include <QCheckBox>

#include "shell/widgets/NiceScrollBar.h"
#include "tools/filters/blurparams.h"

inline TNiceScrollBar* AddSlider(QWidget* page, QBoxLayout* layout, const TSliderSpec& s) {
  auto* bar = new TNiceScrollBar(page);
  bar->Setup(QString::fromUtf8(s.Caption), s.Min, s.Max, s.Step, s.Default, QString::fromUtf8(s.Hint));
  layout->addWidget(bar);
  return bar;
}

template <typename Range>
TNiceRangeBar* AddRangeSlider(QWidget* page, QBoxLayout* layout, const Range& r) {
  auto* bar = new TNiceRangeBar(page);
  bar->Setup(QString::fromUtf8(r.Caption), r.Min, r.Max, r.Low, r.High, QString::fromUtf8(r.Hint));
  layout->addWidget(bar);
  return bar;
}

inline QCheckBox* AddCheckBox(QWidget* page, QBoxLayout* layout, const char* caption, bool checked,
                              const char* hint = "") {
  auto* box = new QCheckBox(QString::fromUtf8(caption), page);
  box->setChecked(checked);
  if (*hint) box->setToolTip(QString::fromUtf8(hint));
  layout->addWidget(box);
  return box;
}
