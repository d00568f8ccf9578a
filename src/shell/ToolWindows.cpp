#include "shell/ToolWindows.h"

#include "shell/MainForm.h"
#include "shell/SmartToolForm.h"
#include "tools/color/AddForm.h"
#include "tools/color/FadeAwayForm.h"
#include "tools/color/MergeForm.h"
#include "tools/color/RecolorForm.h"
#include "tools/color/StatisticsForm.h"
#include "tools/color/ZoomForm.h"
#include "tools/filters/FilterForm.h"
#include "tools/decoration/DecoForm.h"
#include "tools/decoration/StereoForm.h"
#include "tools/generators/GenerateForm.h"
#include "tools/generators/SmallReliefForm.h"
#include "tools/material/MaterialForm.h"
#include "tools/seamless/CropForm.h"
#include "tools/seamless/FadeForm.h"
#include "tools/seamless/ScrollForm.h"
#include "tools/seamless/SeamCutForm.h"

namespace {

// Windows that belong to a tool but are no tool themselves are made by the
// tool's entry (the fade tool makes its "Crop image" editor).
TSmartToolForm* MakeFade(TSmartToolFrame* frame, TMainForm* main) {
  auto* fade = new TFadeForm(frame, main);
  fade->SetCropWindow(new TCropForm(frame, fade, main));
  return fade;
}

// The decoration brings its "Second light source" window, made first.
TSmartToolForm* MakeDecoration(TSmartToolFrame* frame, TMainForm* main) {
  return new TDecoForm(frame, main, new TSmallBubbleForm(main));
}

// The generator brings its small "Relief" window.
TSmartToolForm* MakeGenerate(TSmartToolFrame* frame, TMainForm* main) {
  return new TGenerateForm(frame, main, new TSmallReliefForm(main));
}

// The statistics window is no tool of the frame: View > Statistics shows it
// for the picture the view shows.
TSmartToolForm* MakeStatistics(TSmartToolFrame*, TMainForm* main) {
  auto* statistics = new TStatisticsForm(main);
  main->ShowStatistics = [statistics, main] { statistics->ShowStatistics(main->ResultImage()); };
  return nullptr;
}

template <typename Form>
TSmartToolForm* Make(TSmartToolFrame* frame, TMainForm* main) {
  return new Form(frame, main);
}

using ToolFactory = TSmartToolForm* (*)(TSmartToolFrame*, TMainForm*);

// Start-up order: "Colors", "Shift edges", "Crop image", "Add image",
// "Resize image", the fade tool, "Stereogram", "Statistics", "Filter",
// "Generate", "Relief", "Second light source", "Decoration",
// "Fade recent effect", "Merge image". Adding a tool is one line here.
constexpr ToolFactory kToolWindows[] = {
    Make<TRecolorForm>,
    Make<TScrollForm>,
    Make<TAddForm>,
    Make<TZoomForm>,
    MakeFade,
    Make<TStereoForm>,
    MakeStatistics,
    Make<TFilterAForm>,
    MakeGenerate,
    MakeDecoration,
    Make<TFadeAwayForm>,
    Make<TMergeForm>,
    Make<TSeamCutForm>,
    Make<TMaterialForm>,
};

}  // namespace

void CreateToolWindows(TSmartToolFrame* frame, TMainForm* main) {
  for (ToolFactory make : kToolWindows) make(frame, main);
}
