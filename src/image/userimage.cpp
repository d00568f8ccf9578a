/*
 * Keeps a document's picture, modified flag and undo history in step with the list of tool changes
 * that made the picture. RememberUndo opens an undo step and an empty change entry together,
 * RecordSteps fills that entry afterwards, and Undo and Redo move ChangesDone along with the
 * picture. The name functions work on plain strings with '/' as the folder separator.
 */
#include "image/userimage.h"

#include <cctype>
#include <utility>

namespace {

// Adds 1 to a run of decimal digits of any length ("" counts as "1").
std::string IncrementDecimal(std::string digits) {
  if (digits.empty()) digits = "1";
  const size_t first = digits.find_first_not_of('0');
  // Leading zeros go first, so "007" becomes "8"; a run of zeros keeps one.
  digits = first == std::string::npos ? "0" : digits.substr(first);
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return digits;
    }
    digits[i] = '0';
  }
  // Reached only when every digit was 9: "99" is "00" by now and becomes "100".
  digits.insert(digits.begin(), '1');
  return digits;
}

}  // namespace

std::string FileNameWithoutFolder(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

std::string DuplicateFileName(const std::string& fileName) {
  // The extension starts at the last dot after the last folder separator.
  const size_t slash = fileName.find_last_of('/');
  const size_t dot = fileName.find_last_of('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string name = hasExt ? fileName.substr(0, dot) : fileName;
  const std::string ext = hasExt ? fileName.substr(dot) : std::string();

  size_t cut = name.size();
  while (cut > 0 && std::isdigit(static_cast<unsigned char>(name[cut - 1]))) --cut;
  const std::string base = name.substr(0, cut), digits = name.substr(cut);

  // A name that is just "copy" is too short to count as a duplicate, so it becomes "copy copy".
  if (base.size() < 5) return base + " copy" + ext;
  std::string tail = base.substr(base.size() - 4);
  for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (tail != "copy") return base + " copy" + ext;
  return base + IncrementDecimal(digits) + ext;
}

TUserImage::TUserImage(std::string fileName, int width, int height) : FileName(std::move(fileName)) {
  if (width > 0 && height > 0) Image.SetSize(width, height, 24);
}

void TUserImage::RememberUndo(const TDIB& source) {
  TImageUndoStep& step = UndoEngine.NewUndoStep();
  step.Image.Assign(source);
  // The old flag has to be stored before the next line overwrites it.
  step.Modified = Modified;
  Modified = true;
  // NewUndoStep has cleared the redo list, so the entries of undone changes go too.
  Changes.resize(ChangesDone);
  Changes.emplace_back();
  ChangesDone = Changes.size();
}

bool TUserImage::Undo() {
  if (!UndoEngine.Undo(Image, Modified)) return false;
  // The count can reach 0 only together with the start of Changes; entries past it stay for Redo.
  if (ChangesDone > 0) --ChangesDone;
  return true;
}

bool TUserImage::Redo() {
  if (!UndoEngine.Redo(Image, Modified)) return false;
  if (ChangesDone < Changes.size()) ++ChangesDone;
  return true;
}

void TUserImage::RecordSteps(std::vector<TToolStep> steps) {
  if (ChangesDone > 0) Changes[ChangesDone - 1] = std::move(steps);
}

std::vector<TToolStep> TUserImage::StepsDone(int* changesWithout) const {
  std::vector<TToolStep> steps;
  int without = 0;
  for (size_t i = 0; i < ChangesDone; ++i) {
    steps.insert(steps.end(), Changes[i].begin(), Changes[i].end());
    // An empty entry adds 1, a filled one 0.
    without += Changes[i].empty();
  }
  if (changesWithout) *changesWithout = without;
  return steps;
}

std::unique_ptr<TUserImage> TUserImage::Duplicate() const {
  auto copy = std::make_unique<TUserImage>(DuplicateFileName(FileName));
  copy->Image = Image;
  copy->Image.MakeUnique();  // a private copy, not shared with this document
  if (!copy->Image.Empty() && copy->Image.BitCount() != 24) copy->Image.SetBitCount(24);
  copy->Modified = Modified;
  return copy;
}
