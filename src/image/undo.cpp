#include "image/undo.h"

#include <utility>

void TImageUndoEngine::AddStep(TList list, std::unique_ptr<TImageUndoStep> step) {
  Steps(list).push_front(std::move(step));
}

TImageUndoStep& TImageUndoEngine::CreateStep(TList list) {
  AddStep(list, std::make_unique<TImageUndoStep>());
  return *Steps(list).front();
}

void TImageUndoEngine::DeleteStep(TList list, int index) {
  TSteps& steps = Steps(list);
  if (index < 0 || index >= int(steps.size())) return;
  steps.erase(steps.begin() + index);
}

int64_t TImageUndoEngine::SizeOf(const TSteps& steps) {
  int64_t sum = 0;
  for (const auto& s : steps) sum += s->Image.Size();
  return sum;
}

TImageUndoStep& TImageUndoEngine::NewUndoStep() {
  ClearRedo();
  TImageUndoStep& step = CreateStep(TList::Undo);
  // One step comes in at a time, so one removal keeps the count limit; the
  // memory limit may need several. The new step is empty and newest, so it
  // is never the one removed.
  if (UndoCount() > kMaxUndoSteps) DeleteStep(TList::Undo, UndoCount() - 1);
  while (UndoCount() > 1 && UndoSize() > kMaxUndoBytes) DeleteStep(TList::Undo, UndoCount() - 1);
  return step;
}

bool TImageUndoEngine::Exchange(TList from, TList to, TDIB& picture, bool& modified) {
  TSteps& source = Steps(from);
  if (source.empty()) return false;
  std::unique_ptr<TImageUndoStep> step = std::move(source.front());
  source.pop_front();
  std::swap(modified, step->Modified);
  std::swap(picture, step->Image);
  AddStep(to, std::move(step));
  return true;
}

bool TImageUndoEngine::Undo(TDIB& picture, bool& modified) {
  return Exchange(TList::Undo, TList::Redo, picture, modified);
}

bool TImageUndoEngine::Redo(TDIB& picture, bool& modified) {
  return Exchange(TList::Redo, TList::Undo, picture, modified);
}
