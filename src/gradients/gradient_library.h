#pragma once
// Named lists of gradients (collections, the content of a "VQDC" file) and
// the gradient library: groups of collections, the built-in ones first, then
// the user's collection files.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gradients/chunks.h"
#include "gradients/gradient.h"

class TTarnimColorGradientCollection;
class TTarnimColorGradientLibrary;

// One gradient of a collection; a new one is "Untitled", black to white.
// Any change of its gradient marks the collection modified.
class TTarnimColorGradientItem {
 public:
  explicit TTarnimColorGradientItem(TTarnimColorGradientCollection& collection);
  ~TTarnimColorGradientItem();
  TTarnimColorGradientItem(const TTarnimColorGradientItem&) = delete;
  TTarnimColorGradientItem& operator=(const TTarnimColorGradientItem&) = delete;

  TTarnimColorGradient& Gradient() { return gradient_; }
  const TTarnimColorGradient& Gradient() const { return gradient_; }
  TTarnimColorGradientCollection& Collection() const { return *collection_; }
  int Index() const;

 private:
  friend class TTarnimColorGradientCollection;
  static void GradientChanged(void* data, TTarnimCustomColorGradient& gradient);
  TTarnimColorGradientCollection* collection_;
  TTarnimColorGradient gradient_;
};

// item is the item that changed, or nullptr for changes of the whole list.
using TCollectionUpdateEvent =
    std::function<void(TTarnimColorGradientCollection&, TTarnimColorGradientItem*)>;

class TTarnimColorGradientCollection {
 public:
  TTarnimColorGradientCollection() = default;
  TTarnimColorGradientCollection(const TTarnimColorGradientCollection&) = delete;
  TTarnimColorGradientCollection& operator=(const TTarnimColorGradientCollection&) = delete;

  // 31 bytes at most; longer names are cut.
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  // Set by every change (items added, deleted, changed, renamed, assigned);
  // cleared by saving and loading.
  bool Modified = false;
  // Called after every change (once per batch).
  TCollectionUpdateEvent OnUpdate;

  int Count() const { return int(items_.size()); }
  // nullptr for an index outside 0..Count - 1.
  TTarnimColorGradientItem* Items(int index) const;
  int IndexOf(const TTarnimColorGradientItem* item) const;
  TTarnimColorGradientItem* Add();
  void Delete(int index);
  void Clear();
  // Moves an item to another place in the list.
  void Move(int from, int to);
  void Assign(const TTarnimColorGradientCollection& source);
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();

  // Appends the "VQDC" chunk; Modified := false.
  void SaveToStream(TChunkOutput& out);
  // Replaces name and items from a "VQDC" stream, or the items by the one
  // gradient of a "VQDD"/"VQD1" stream (named singleName when it has no
  // name). Throws ETarnimGradientError and keeps the collection as it was
  // when the stream is not valid. Modified := false.
  void LoadFromStream(TChunkInput& in, const std::string& singleName = {});
  // An empty name becomes the file's base name first; the file is replaced
  // only once the new one is complete.
  void SaveToFile(const std::string& fileName);
  void LoadFromFile(const std::string& fileName);

 private:
  friend class TTarnimColorGradientItem;
  void Changed(TTarnimColorGradientItem* item);
  void TakeFrom(TTarnimColorGradientCollection& other, bool withName);

  std::string name_;
  std::vector<std::unique_ptr<TTarnimColorGradientItem>> items_;
  int updateCount_ = 0;
  bool pending_ = false;
};

// A component owning one collection; a change of the collection calls
// OnChange, then the listeners.
class TTarnimColorGradientList {
 public:
  using TListener = void (*)(void* data, TTarnimColorGradientList& list, TTarnimColorGradientItem* item);
  TTarnimColorGradientList();
  TTarnimColorGradientCollection& Items() { return items_; }
  std::function<void(TTarnimColorGradientList&, TTarnimColorGradientItem*)> OnChange;
  void AddListener(TListener callback, void* data);
  void RemoveListener(TListener callback, void* data);

 private:
  TTarnimColorGradientCollection items_;
  std::vector<std::pair<TListener, void*>> listeners_;
};

// A group of the library: a collection and the file it lives in (empty for
// built-in groups). Its changes are passed on to the library.
class TTarnimColorGradientListItem {
 public:
  explicit TTarnimColorGradientListItem(TTarnimColorGradientLibrary& library);
  TTarnimColorGradientListItem(const TTarnimColorGradientListItem&) = delete;
  TTarnimColorGradientListItem& operator=(const TTarnimColorGradientListItem&) = delete;

  const std::string& Name() const { return items_.Name(); }
  void SetName(const std::string& name) { items_.SetName(name); }
  TTarnimColorGradientCollection& Items() { return items_; }
  const TTarnimColorGradientCollection& Items() const { return items_; }
  TTarnimColorGradientLibrary& Library() const { return *library_; }
  std::string FileName;

 private:
  TTarnimColorGradientLibrary* library_;
  TTarnimColorGradientCollection items_;
};

class TTarnimColorGradientLibrary {
 public:
  // group: the group that changed (nullptr when groups were added, removed
  // or moved); item: the gradient that changed, or nullptr.
  using TListener = void (*)(void* data, TTarnimColorGradientLibrary& library,
                             TTarnimColorGradientListItem* group, TTarnimColorGradientItem* item);
  TTarnimColorGradientLibrary() = default;
  TTarnimColorGradientLibrary(const TTarnimColorGradientLibrary&) = delete;
  TTarnimColorGradientLibrary& operator=(const TTarnimColorGradientLibrary&) = delete;

  int Count() const { return int(groups_.size()); }
  // nullptr for an index outside 0..Count - 1.
  TTarnimColorGradientListItem* Items(int index) const;
  int IndexOf(const TTarnimColorGradientListItem* group) const;
  TTarnimColorGradientListItem* Add();
  void Delete(int index);
  void Clear();

  // Appends a group read from a collection file (named after the file when
  // the file gives no name). On failure the group is removed again and the
  // error (ETarnimGradientError) passed on.
  TTarnimColorGradientListItem* AddFile(const std::string& fileName);
  // AddFile for each name in order; files that cannot be read are skipped.
  void LoadFromStrings(const std::vector<std::string>& fileNames);
  // The non-empty file names of the groups, in group order.
  void GetFileNames(std::vector<std::string>& fileNames) const;
  // Writes every group that has a file and was modified. Tries them all;
  // throws the first failure (ETarnimGradientError) afterwards.
  void SaveModified();

  std::function<void(TTarnimColorGradientLibrary&, TTarnimColorGradientListItem*, TTarnimColorGradientItem*)>
      OnChange;
  void AddListener(TListener callback, void* data);
  void RemoveListener(TListener callback, void* data);

 private:
  friend class TTarnimColorGradientListItem;
  void Changed(TTarnimColorGradientListItem* group, TTarnimColorGradientItem* item);
  std::vector<std::unique_ptr<TTarnimColorGradientListItem>> groups_;
  std::vector<std::pair<TListener, void*>> listeners_;
};

// The five built-in groups, in order: "Color", "Clouds", "Marble", "Skin",
// "Wood"; no file names.
void AddBuiltInGradientGroups(TTarnimColorGradientLibrary& library);
