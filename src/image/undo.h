#pragma once
// Undo history of one document: whole pictures, kept by sharing (copy on
// write), so a step costs memory only once the document's picture changes.
#include <cstdint>
#include <deque>
#include <memory>

#include "image/dib.h"

// One step: the document's picture before the operation while the step is
// in the undo list, after it while in the redo list, with the modified flag
// that goes with that picture.
struct TImageUndoStep {
  TDIB Image;
  bool Modified = false;
};

class TImageUndoEngine {
 public:
  // Limits of the undo list; the redo list has none of its own.
  static constexpr int kMaxUndoSteps = 20;
  // Sum of the steps' TDIB::Size values, shared pictures counted in full.
  static constexpr int64_t kMaxUndoBytes = 8198144;

  enum class TList { Undo, Redo };

  TImageUndoEngine() = default;
  TImageUndoEngine(const TImageUndoEngine&) = delete;
  TImageUndoEngine& operator=(const TImageUndoEngine&) = delete;
  virtual ~TImageUndoEngine() = default;

  // Clears the redo list, puts an empty step at the front of the undo list
  // and applies the limits to the older steps (the new, still empty step is
  // not counted). The caller fills the returned step.
  virtual TImageUndoStep& NewUndoStep();
  // Exchange picture and modified flag with the newest undo (redo) step and
  // move that step to the front of the other list. Nothing when empty;
  // return whether a step was taken.
  virtual bool Undo(TDIB& picture, bool& modified);
  virtual bool Redo(TDIB& picture, bool& modified);

  int UndoCount() const { return int(undo_.size()); }
  int RedoCount() const { return int(redo_.size()); }
  int64_t UndoSize() const { return SizeOf(undo_); }
  int64_t RedoSize() const { return SizeOf(redo_); }
  void ClearUndo() { undo_.clear(); }
  void ClearRedo() { redo_.clear(); }
  // The picture before the last operation; nullptr without undo steps.
  const TDIB* LastUndoImage() const { return undo_.empty() ? nullptr : &undo_.front()->Image; }

 protected:
  using TSteps = std::deque<std::unique_ptr<TImageUndoStep>>;
  // Inserts a step at the front (newest end) of a list.
  virtual void AddStep(TList list, std::unique_ptr<TImageUndoStep> step);
  virtual TImageUndoStep& CreateStep(TList list);
  // Removes the step at index (0 = newest) of a list and frees it.
  virtual void DeleteStep(TList list, int index);
  TSteps& Steps(TList list) { return list == TList::Undo ? undo_ : redo_; }

 private:
  static int64_t SizeOf(const TSteps& steps);
  bool Exchange(TList from, TList to, TDIB& picture, bool& modified);
  TSteps undo_, redo_;  // newest first
};
