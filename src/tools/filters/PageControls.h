#pragma once
// Building blocks of the filter pages: sliders, range sliders, check boxes
// and channel selectors made from their declarations.
#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>

#include "shell/colors/ChannelSelector.h"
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

// A row with the caption (if any) and a selector of one channel out of red,
// green, blue, gray and RGB; gray at first.
inline TChannelSelector* AddChannelSelector(QWidget* page, QBoxLayout* layout, const char* caption = "") {
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  if (*caption) row->addWidget(new QLabel(QString::fromUtf8(caption), page));
  auto* selector = new TChannelSelector(page);
  selector->SetChannelsVisible(kColorChannels | ChannelBit(ccGray) | ChannelBit(ccRGB));
  selector->SetActiveChannel(ccGray);
  row->addWidget(selector);
  row->addStretch(1);
  layout->addLayout(row);
  return selector;
}
