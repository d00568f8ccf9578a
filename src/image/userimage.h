#pragma once
// One open document: its picture, file name, modified flag and undo history.
// Qt-free; the main window keeps the list of documents and their tabs.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/dib.h"
#include "image/undo.h"

// File name of a new picture opened in its own tab, and of a new picture
// that replaces the current document.
inline constexpr const char* kNewTextureFileName = "newtexture.bmp";
inline constexpr const char* kNewImageFileName = "NewImage";

// File name for a duplicate: "texture.bmp" -> "texture copy.bmp" ->
// "texture copy2.bmp" -> "texture copy3.bmp"; digits ending a name that does
// not end in "copy" are dropped ("wall12.jpg" -> "wall copy.jpg").
std::string DuplicateFileName(const std::string& fileName);

// The name without its folder, as a tab shows it.
std::string FileNameWithoutFolder(const std::string& fileName);

// A change of the picture as a tool's command-line step: the command's name
// and its options (names without "--", values as the command line reads
// them), so the changes made with tools can be saved as a recipe.
struct TToolStep {
  std::string Tool;
  std::vector<std::pair<std::string, std::string>> Options;
};

class TUserImage {
 public:
  // A document with a 24-bit picture of the given size (contents undefined
  // until the caller loads or fills it); 0 x 0 leaves the picture empty.
  explicit TUserImage(std::string fileName = kNewTextureFileName, int width = 0, int height = 0);

  TDIB Image;  // 24 bits
  std::string FileName;
  int TabIndex = -1;  // equals the document's index in the main window's list
  bool Modified = false;
  TImageUndoEngine UndoEngine;

  // Before every change: a new undo step keeps `source` (shared, no pixel
  // copy) with the current modified flag, then the document is modified.
  // `source` is the picture about to change, normally Image itself.
  void RememberUndo(const TDIB& source);
  void RememberUndo() { RememberUndo(Image); }
  // Exchange Image and Modified with the newest undo (redo) step. Holders of
  // the old picture must take Image again afterwards. False when nothing to do.
  bool Undo();
  bool Redo();

  // What each change did, one entry per RememberUndo in order: the tool
  // steps that made it (none for a change without a command, such as a
  // paste). The first ChangesDone entries made the current picture, the
  // rest can be redone. Unlike the undo list this keeps no pictures, so it
  // is not shortened for memory: steps that can no longer be undone still
  // made the picture.
  std::vector<std::vector<TToolStep>> Changes;
  size_t ChangesDone = 0;
  // Describes the newest change (after RememberUndo).
  void RecordSteps(std::vector<TToolStep> steps);
  // The tool steps of the changes that made the picture, oldest first, and
  // how many changes had none.
  std::vector<TToolStep> StepsDone(int* changesWithout = nullptr) const;

  // A new document with the derived file name, a private 24-bit copy of the
  // picture and the same modified flag; the history is not copied.
  std::unique_ptr<TUserImage> Duplicate() const;

  std::string Caption() const { return FileNameWithoutFolder(FileName); }
};
