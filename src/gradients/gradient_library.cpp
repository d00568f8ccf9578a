/*
 * Carries changes upward from gradient to collection to list or library. An item listens to its
 * gradient and calls its collection's Changed, which sets Modified and calls OnUpdate; a list or a
 * library group hooks in there and tells its own OnChange and listeners. Updates between
 * BeginUpdate and EndUpdate merge into one call. Owners hold their items through unique_ptr, so
 * addresses survive growth of the vectors, but the pointer back to the owner must be reset when
 * items change hands. The library also loads collection files as groups and writes modified ones
 * back.
 */
#include "gradients/gradient_library.h"

#include <algorithm>

#include "gradients/gradient_files.h"

// ------------------------------------------------------------------- items

TTarnimColorGradientItem::TTarnimColorGradientItem(TTarnimColorGradientCollection& collection)
    : collection_(&collection), gradient_({RGB(0, 0, 0), RGB(255, 255, 255)}) {
  // Named before the listener is added; otherwise the collection would report a change of an item
  // it does not hold yet.
  gradient_.SetName("Untitled");
  gradient_.AddListener(&GradientChanged, this);
}

TTarnimColorGradientItem::~TTarnimColorGradientItem() { gradient_.RemoveListener(&GradientChanged, this); }

int TTarnimColorGradientItem::Index() const { return collection_->IndexOf(this); }

void TTarnimColorGradientItem::GradientChanged(void* data, TTarnimCustomColorGradient&) {
  // data is the item passed to AddListener. Its collection is looked up at the time of the call,
  // so after TakeFrom the new owner is told.
  auto* item = static_cast<TTarnimColorGradientItem*>(data);
  item->collection_->Changed(item);
}

// ------------------------------------------------------------- collections

void TTarnimColorGradientCollection::SetName(const std::string& name) {
  // Compared after cutting, so a long name that differs only in the part cut off is no change.
  const std::string cut = CutGradientName(name);
  if (cut == name_) return;
  name_ = cut;
  Changed(nullptr);
}

TTarnimColorGradientItem* TTarnimColorGradientCollection::Items(int index) const {
  return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
}

int TTarnimColorGradientCollection::IndexOf(const TTarnimColorGradientItem* item) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[size_t(i)].get() == item) return i;
  return -1;
}

TTarnimColorGradientItem* TTarnimColorGradientCollection::Add() {
  items_.push_back(std::make_unique<TTarnimColorGradientItem>(*this));
  Changed(nullptr);
  return items_.back().get();
}

void TTarnimColorGradientCollection::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // The item is destroyed before the notice goes out, so handlers must not use pointers to it.
  items_.erase(items_.begin() + index);
  Changed(nullptr);
}

void TTarnimColorGradientCollection::Clear() {
  if (items_.empty()) return;
  items_.clear();
  Changed(nullptr);
}

void TTarnimColorGradientCollection::Move(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
  // Taken out first, so erase removes just an empty pointer. to is the final index: with A B C D,
  // Move(0, 2) leaves B C D, then inserts at 2 for B C A D.
  auto item = std::move(items_[size_t(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(item));
  Changed(nullptr);
}

void TTarnimColorGradientCollection::Assign(const TTarnimColorGradientCollection& source) {
  // Without this, items_.clear() would empty the source as well.
  if (&source == this) return;
  BeginUpdate();
  SetName(source.name_);
  items_.clear();
  for (const auto& item : source.items_) {
    // New items are made rather than shared, since each needs this collection as its owner. The
    // notices from their gradients are held back by the batch.
    items_.push_back(std::make_unique<TTarnimColorGradientItem>(*this));
    items_.back()->Gradient().Assign(item->Gradient());
  }
  Changed(nullptr);
  EndUpdate();
}

void TTarnimColorGradientCollection::TakeFrom(TTarnimColorGradientCollection& other, bool withName) {
  BeginUpdate();
  if (withName) SetName(other.name_);
  items_ = std::move(other.items_);
  // The items still point to other. Left so, later changes would be reported to a collection that
  // LoadFromStream destroys on return.
  for (auto& item : items_) item->collection_ = this;
  Changed(nullptr);
  EndUpdate();
}

void TTarnimColorGradientCollection::EndUpdate() {
  // A call without a matching BeginUpdate leaves the count at 0. Nested batches report at the
  // outermost end, and only if something changed.
  if (updateCount_ > 0) --updateCount_;
  if (updateCount_ == 0 && pending_) Changed(nullptr);
}

// Modified is set at once, even inside a batch. The item is not remembered there, so a batch is
// reported with nullptr, as a change of the whole list.
void TTarnimColorGradientCollection::Changed(TTarnimColorGradientItem* item) {
  Modified = true;
  if (updateCount_ > 0) {
    pending_ = true;
    return;
  }
  // Reset before the handler runs, so a batch opened inside it does not report this change again.
  pending_ = false;
  if (OnUpdate) OnUpdate(*this, item);
}

// ------------------------------------------------------------------- lists

TTarnimColorGradientList::TTarnimColorGradientList() {
  items_.OnUpdate = [this](TTarnimColorGradientCollection&, TTarnimColorGradientItem* item) {
    if (OnChange) OnChange(*this, item);
    // Walks by index because a listener may add another one during the call, and growth would
    // invalidate iterators.
    for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i].first(listeners_[i].second, *this, item);
  };
}

void TTarnimColorGradientList::AddListener(TListener callback, void* data) {
  listeners_.push_back({callback, data});
}

void TTarnimColorGradientList::RemoveListener(TListener callback, void* data) {
  // Function and data must both match; all equal entries go, and an unknown pair is ignored.
  std::erase(listeners_, std::pair<TListener, void*>{callback, data});
}

// ------------------------------------------------------------------ groups

TTarnimColorGradientListItem::TTarnimColorGradientListItem(TTarnimColorGradientLibrary& library)
    : library_(&library) {
  items_.OnUpdate = [this](TTarnimColorGradientCollection& c, TTarnimColorGradientItem* item) {
    c.Modified = true;
    library_->Changed(this, item);
  };
}

// ----------------------------------------------------------------- library

TTarnimColorGradientListItem* TTarnimColorGradientLibrary::Items(int index) const {
  return index >= 0 && index < Count() ? groups_[size_t(index)].get() : nullptr;
}

int TTarnimColorGradientLibrary::IndexOf(const TTarnimColorGradientListItem* group) const {
  for (int i = 0; i < Count(); ++i)
    if (groups_[size_t(i)].get() == group) return i;
  return -1;
}

TTarnimColorGradientListItem* TTarnimColorGradientLibrary::Add() {
  // The new group has no file name, so SaveModified and GetFileNames pass over it until one is
  // set.
  groups_.push_back(std::make_unique<TTarnimColorGradientListItem>(*this));
  Changed(nullptr, nullptr);
  return groups_.back().get();
}

void TTarnimColorGradientLibrary::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  groups_.erase(groups_.begin() + index);
  Changed(nullptr, nullptr);
}

void TTarnimColorGradientLibrary::Clear() {
  // Notifies even when there were no groups, unlike the collection's Clear.
  groups_.clear();
  Changed(nullptr, nullptr);
}

TTarnimColorGradientListItem* TTarnimColorGradientLibrary::AddFile(const std::string& fileName) {
  // Read first, so listeners never see a group that is about to go again.
  auto group = std::make_unique<TTarnimColorGradientListItem>(*this);
  group->FileName = fileName;
  TTarnimColorGradientCollection& items = group->Items();
  // The handler is taken off while loading, as it would report a group not yet in groups_. If
  // loading throws, the group is freed and the library has not changed.
  TCollectionUpdateEvent passOn = std::move(items.OnUpdate);
  // A moved-from std::function may still hold something, so it is emptied explicitly.
  items.OnUpdate = nullptr;
  items.LoadFromFile(fileName);
  if (items.Name().empty()) items.SetName(GradientBaseName(fileName));
  // Naming the collection set the flag; cleared, so SaveModified does not rewrite a file that was
  // just read.
  items.Modified = false;
  items.OnUpdate = std::move(passOn);
  groups_.push_back(std::move(group));
  Changed(nullptr, nullptr);
  return groups_.back().get();
}

void TTarnimColorGradientLibrary::LoadFromStrings(const std::vector<std::string>& fileNames) {
  for (const std::string& name : fileNames) {
    // Only ETarnimGradientError is swallowed; another exception ends the loop and keeps the groups
    // added so far. A name listed twice gives two groups.
    try {
      AddFile(name);
    } catch (const ETarnimGradientError&) {
    }
  }
}

void TTarnimColorGradientLibrary::GetFileNames(std::vector<std::string>& fileNames) const {
  fileNames.clear();
  for (const auto& g : groups_)
    if (!g->FileName.empty()) fileNames.push_back(g->FileName);
}

void TTarnimColorGradientLibrary::SaveModified() {
  std::string firstError;
  for (const auto& g : groups_) {
    if (g->FileName.empty() || !g->Items().Modified) continue;
    try {
      g->Items().SaveToFile(g->FileName);
    } catch (const ETarnimGradientError& e) {
      // Later failures are dropped; the first message is thrown after the loop, so one bad file
      // does not keep the others from being written.
      if (firstError.empty()) firstError = e.what();
    }
  }
  if (!firstError.empty()) throw ETarnimGradientError(firstError);
}

void TTarnimColorGradientLibrary::Changed(TTarnimColorGradientListItem* group,
                                          TTarnimColorGradientItem* item) {
  if (OnChange) OnChange(*this, group, item);
  for (size_t i = 0; i < listeners_.size(); ++i)
    listeners_[i].first(listeners_[i].second, *this, group, item);
}

void TTarnimColorGradientLibrary::AddListener(TListener callback, void* data) {
  listeners_.push_back({callback, data});
}

void TTarnimColorGradientLibrary::RemoveListener(TListener callback, void* data) {
  std::erase(listeners_, std::pair<TListener, void*>{callback, data});
}
