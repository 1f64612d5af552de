/*
 * Implements runtime class descriptions, component ownership, collections with change notices,
 * text lists and byte streams. Owner lists and item lists hold raw pointers, and both ends of a
 * link are updated together, so either side may be destroyed first. Changes to a collection or
 * text list pass through its Changed method, which holds notices back while an update count is
 * above zero; each BeginUpdate therefore needs its EndUpdate, also when an exception passes. A
 * stream class supplies Read, Write and Seek, and the exact-count transfers, position handling and
 * copying are built on those three.
 */
#include "platform/Classes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Settings.h"

namespace vornel {

namespace {

// It does not return, so callers can use the index directly after their range check.
[[noreturn]] void ListIndexError(int index) {
  throw EListError(Format("List index out of bounds (%d)", index));
}

}  // namespace

// ---------------------------------------------------------------- TObject

const TClassInfo& TObject::StaticClassInfo() {
  static const TClassInfo info("TObject", nullptr);
  return info;
}
const TClassInfo& TObject::ClassInfo() const { return StaticClassInfo(); }
// The virtual ClassInfo decides the name, so a class that does not override it reports its nearest
// ancestor that does.
std::string TObject::ClassName() const { return ClassInfo().Name(); }
bool TObject::InheritsFrom(const TClassInfo& cls) const { return ClassInfo().InheritsFrom(cls); }

void Free(TObject* object) {
  if (!object) return;
  object->BeforeDestruction();
  delete object;
}

// ---------------------------------------------------------------- TPersistent

const TClassInfo& TPersistent::StaticClassInfo() {
  // Asking for the parent's description through its function builds that one first, whatever order
  // the source files are initialized in.
  static const TClassInfo info("TPersistent", &TObject::StaticClassInfo());
  return info;
}
const TClassInfo& TPersistent::ClassInfo() const { return StaticClassInfo(); }

// The call is turned round so that the source may know how to copy itself into this object. A
// class can therefore support a copy from either side: by overriding Assign in the target or
// AssignTo in the source. If neither does, AssignTo raises.
void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

void TPersistent::AssignTo(TPersistent& dest) const {
  throw EConvertError(Format("Cannot assign a %s to a %s", ClassName().c_str(), dest.ClassName().c_str()));
}

// ---------------------------------------------------------------- TComponent

const TClassInfo& TComponent::StaticClassInfo() {
  // The lambda adds the property while the description can still be changed; afterwards it is
  // const. The setter's cast is unchecked, so it must only be given a TComponent.
  static const TClassInfo info = [] {
    TClassInfo i("TComponent", &TPersistent::StaticClassInfo());
    i.AddProperty("Name", [](TPersistent& object, const TSettingsValue& value, TSettingsReader& reader) {
      static_cast<TComponent&>(object).SetName(TSettingsTraits<std::string>::Read(value, reader));
    });
    return i;
  }();
  return info;
}
const TClassInfo& TComponent::ClassInfo() const { return StaticClassInfo(); }

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Set here as well, because a plain delete does not pass through BeforeDestruction.
  FState |= std::uint8_t(TComponentStateFlag::csDestroying);
  // Last to first; a child may free siblings on its way out, so re-read the list each time.
  while (!FComponents.empty()) {
    // The child is unlinked on both sides before it is freed, so its destructor does not call
    // RemoveComponent here. With children A, B and C, C goes first; if that also frees B, B takes
    // itself off this list and the next pass finds A.
    TComponent* child = FComponents.back();
    FComponents.pop_back();
    child->FOwner = nullptr;
    Free(child);
  }
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::BeforeDestruction() { FState |= std::uint8_t(TComponentStateFlag::csDestroying); }

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) ListIndexError(index);
  return FComponents[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  // Components without a name would match an empty text, so that search ends here. Only direct
  // children are searched, not their own components.
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->FOwner == this) return;
  // The old owner must let go first: RemoveComponent clears FOwner, and doing it later would wipe
  // out the new link.
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  FComponents.push_back(component);
  component->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* component) {
  if (!component) return;
  const auto it = std::find(FComponents.begin(), FComponents.end(), component);
  // A component that is not in this list keeps its FOwner, which may point to another owner.
  if (it == FComponents.end()) return;
  FComponents.erase(it);
  component->FOwner = nullptr;
}

// Only the loading bit changes. With both flags set FState is 3; clearing masks it with 254 and
// leaves 2, so the destroying flag survives.
void TComponent::SetLoading(bool on) noexcept {
  if (on)
    FState |= std::uint8_t(TComponentStateFlag::csLoading);
  else
    FState &= std::uint8_t(~std::uint8_t(TComponentStateFlag::csLoading));
}

void TComponent::ReadState(TSettingsReader& reader, const TSettingsObject& object) {
  reader.ApplyProperties(*this, object.Properties);
  reader.ReadComponents(object.Children, this);
}

// ---------------------------------------------------------------- TCollectionItem

const TClassInfo& TCollectionItem::StaticClassInfo() {
  static const TClassInfo info("TCollectionItem", &TPersistent::StaticClassInfo());
  return info;
}
const TClassInfo& TCollectionItem::ClassInfo() const { return StaticClassInfo(); }

TCollectionItem::TCollectionItem(TCollection* collection) { SetCollection(collection); }

TCollectionItem::~TCollectionItem() {
  // Deleting an item is enough to take it out of its collection. Delete, Clear and the
  // collection's destructor all depend on this to shrink the list.
  if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* collection) {
  if (collection == FCollection) return;
  // The item leaves its old collection before joining the new one, as RemoveItem resets
  // FCollection. Joining places it at the end and gives it a new ID from the new collection; a
  // null collection only detaches it.
  if (FCollection) FCollection->RemoveItem(this);
  if (collection) collection->InsertItem(this);
}

int TCollectionItem::Index() const {
  if (!FCollection) return -1;
  const auto& items = FCollection->FItems;
  const auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int index) {
  const int current = Index();
  if (current < 0 || index == current) return;
  auto& items = FCollection->FItems;
  if (index < 0 || index >= static_cast<int>(items.size())) ListIndexError(index);
  // The index means the final position, counted after the item is taken out. Moving A from 0 to 2
  // in A B C D gives B C D, then B C A D. The last valid index equals the shortened size, so the
  // insert then appends.
  items.erase(items.begin() + current);
  items.insert(items.begin() + index, this);
  Changed(true);
}

std::string TCollectionItem::GetDisplayName() const { return ClassName(); }

void TCollectionItem::SetDisplayName(const std::string&) { Changed(false); }

void TCollectionItem::Changed(bool allItems) {
  // A null item tells Update that the whole collection is affected, as after a move that shifts
  // several positions.
  if (FCollection && FCollection->FUpdateCount == 0) FCollection->Update(allItems ? nullptr : this);
}

// ---------------------------------------------------------------- TCollection

const TClassInfo& TCollection::StaticClassInfo() {
  static const TClassInfo info("TCollection", &TPersistent::StaticClassInfo());
  return info;
}
const TClassInfo& TCollection::ClassInfo() const { return StaticClassInfo(); }

TCollection::TCollection(const TClassInfo& itemClass) : FItemClass(&itemClass) {}

TCollection::~TCollection() {
  FUpdateCount = 1;  // no change notices from a dying collection
  while (!FItems.empty()) delete FItems.back();
}

TCollectionItem* TCollection::Add() {
  const TClassInfo::TItemFactory factory = FItemClass->ItemFactory();
  // The class description must carry a factory; without one nothing is created and the collection
  // stays as it was.
  if (!factory) throw EInvalidOperation(Format("Class %s cannot create collection items", FItemClass->Name().c_str()));
  TCollectionItem* item = factory(this);
  // A factory that did not hand the collection to the item's constructor.
  if (item && item->FCollection != this) item->SetCollection(this);
  return item;
}

TCollectionItem* TCollection::Insert(int index) {
  // An index equal to Count is allowed and appends. The new item always joins at the end first and
  // is then moved, so with three items Insert(1) creates it at 3 and SetIndex brings it to 1.
  if (index < 0 || index > Count()) ListIndexError(index);
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

// GetItem checks the range, so a bad index raises before anything is deleted.
void TCollection::Delete(int index) { delete GetItem(index); }

void TCollection::Clear() {
  if (FItems.empty()) return;
  // Each deleted item reports a change through RemoveItem; the raised count merges these into one
  // Update at the end. The catch keeps the count balanced.
  BeginUpdate();
  try {
    while (!FItems.empty()) delete FItems.back();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TCollectionItem* TCollection::GetItem(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return FItems[static_cast<std::size_t>(index)];
}

void TCollection::SetItem(int index, TCollectionItem* value) {
  // The index is checked even when value is null and nothing is copied.
  TCollectionItem* item = GetItem(index);
  if (value) item->Assign(*value);
}

TCollectionItem* TCollection::FindItemID(int id) const {
  for (TCollectionItem* item : FItems)
    if (item->FID == id) return item;
  return nullptr;
}

void TCollection::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TCollection*>(&source);
  if (!other) {
    // The base version gives a source of another kind the chance to copy itself through AssignTo,
    // which raises by default.
    TPersistent::Assign(source);
    return;
  }
  if (other == this) return;  // clearing first would lose the very items to copy
  BeginUpdate();
  try {
    // If an item's copy fails, the old items are already gone and those copied so far remain; only
    // the update count is restored.
    Clear();
    for (const TCollectionItem* item : other->FItems) Add()->Assign(*item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::BeginUpdate() { ++FUpdateCount; }

void TCollection::EndUpdate() {
  // Nested updates notify only when the outermost one ends, and a surplus call is ignored. Unlike
  // TStrings, this notifies even if nothing changed in between.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TCollection::Added(TCollectionItem&) {}
void TCollection::Deleting(TCollectionItem&) {}
void TCollection::Update(TCollectionItem*) {}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* item) {
  FItems.push_back(item);
  item->FCollection = this;
  // IDs count up and are not reused within a collection: after 0, 1 and 2, deleting 1 and adding
  // an item gives 3. The link and the ID are set before Added, so the hook can use both.
  item->FID = FNextID++;
  Added(*item);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  const auto it = std::find(FItems.begin(), FItems.end(), item);
  if (it == FItems.end()) return;
  // The hook runs while the item is still listed and linked, so its Index is still valid there.
  Deleting(*item);
  const auto at = std::find(FItems.begin(), FItems.end(), item);  // the hook may have moved it
  if (at != FItems.end()) FItems.erase(at);
  item->FCollection = nullptr;
  Changed();
}

// ---------------------------------------------------------------- TOwnedCollection

const TClassInfo& TOwnedCollection::StaticClassInfo() {
  static const TClassInfo info("TOwnedCollection", &TCollection::StaticClassInfo());
  return info;
}
const TClassInfo& TOwnedCollection::ClassInfo() const { return StaticClassInfo(); }

// The owner is only remembered for GetOwner; it is not freed here.
TOwnedCollection::TOwnedCollection(TPersistent* owner, const TClassInfo& itemClass)
    : TCollection(itemClass), FOwner(owner) {}

// ---------------------------------------------------------------- TStrings

const TClassInfo& TStrings::StaticClassInfo() {
  static const TClassInfo info("TStrings", &TPersistent::StaticClassInfo());
  return info;
}
const TClassInfo& TStrings::ClassInfo() const { return StaticClassInfo(); }

const std::string& TStrings::Strings(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return FItems[static_cast<std::size_t>(index)];
}

void TStrings::SetStrings(int index, const std::string& text) {
  if (index < 0 || index >= Count()) ListIndexError(index);
  FItems[static_cast<std::size_t>(index)] = text;
  Changed();
}

int TStrings::Add(const std::string& text) {
  FItems.push_back(text);
  Changed();
  return Count() - 1;
}

void TStrings::Insert(int index, const std::string& text) {
  // An index equal to Count is valid here and appends, unlike in Delete and SetStrings.
  if (index < 0 || index > Count()) ListIndexError(index);
  FItems.insert(FItems.begin() + index, text);
  Changed();
}

void TStrings::Delete(int index) {
  if (index < 0 || index >= Count()) ListIndexError(index);
  FItems.erase(FItems.begin() + index);
  Changed();
}

void TStrings::Clear() {
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

int TStrings::IndexOf(const std::string& text) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(FItems[static_cast<std::size_t>(i)], text)) return i;
  return -1;
}

void TStrings::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TStrings*>(&source);
  if (!other) return TPersistent::Assign(source);
  if (other == this) return;
  FItems = other->FItems;
  Changed();
}

void TStrings::EndUpdate() {
  // The flag makes an update without changes end silently. It is cleared before Changed, which now
  // finds the count at 0 and fires OnChange.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangedInUpdate) {
    FChangedInUpdate = false;
    Changed();
  }
}

void TStrings::Changed() {
  if (FUpdateCount > 0) {
    FChangedInUpdate = true;
    return;
  }
  if (OnChange.Assigned()) OnChange(this);
}

// ---------------------------------------------------------------- TStream

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  // A count of 0 succeeds without touching the stream or the buffer. On a short read the bytes
  // already moved stay consumed.
  if (count != 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

std::int64_t TStream::Position() { return Seek(0, TSeekOrigin::soCurrent); }

void TStream::SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

std::int64_t TStream::Size() {
  // The end offset serves as the size, and the old position is restored so that callers do not
  // notice the detour.
  const std::int64_t position = Seek(0, TSeekOrigin::soCurrent);
  const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
  Seek(position, TSeekOrigin::soBeginning);
  return size;
}

// Streams that cannot be resized ignore the request; TFileStream keeps this version.
void TStream::SetSize(std::int64_t) {}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // Count 0 rewinds the source and copies all of it; any other count starts at the source's
  // current position.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  std::uint8_t buffer[65536];
  std::int64_t left = count;
  while (left > 0) {
    // The copy goes in pieces of at most 65536 bytes: 150000 bytes take 65536, 65536 and 18928.
    const std::int64_t n = std::min<std::int64_t>(left, sizeof buffer);
    source.ReadBuffer(buffer, n);
    WriteBuffer(buffer, n);
    left -= n;
  }
  return count;
}

// ---------------------------------------------------------------- TMemoryStream

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
  const auto size = static_cast<std::int64_t>(FData.size());
  // Seek may leave the position before the start or past the end; both read as no data. With 10
  // bytes and the position at 8, a request for 5 yields 2.
  if (count <= 0 || FPosition < 0 || FPosition >= size) return 0;
  const std::int64_t n = std::min(count, size - FPosition);
  std::memcpy(buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0 || FPosition < 0) return 0;
  const std::int64_t end = FPosition + count;
  // Writing past the end grows the data, and a gap is filled with zeros: with 10 bytes and the
  // position at 15, writing 2 makes 17 bytes, of which 10 to 14 are zero.
  if (end > static_cast<std::int64_t>(FData.size())) FData.resize(static_cast<std::size_t>(end));
  std::memcpy(FData.data() + FPosition, buffer, static_cast<std::size_t>(count));
  FPosition = end;
  return count;
}

// The position is not checked against the data here; Read and Write do that. From the end, a
// negative offset goes back into the data.
std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case TSeekOrigin::soBeginning: FPosition = offset; break;
    case TSeekOrigin::soCurrent: FPosition += offset; break;
    case TSeekOrigin::soEnd: FPosition = static_cast<std::int64_t>(FData.size()) + offset; break;
  }
  return FPosition;
}

void TMemoryStream::SetSize(std::int64_t size) {
  if (size < 0) size = 0;
  FData.resize(static_cast<std::size_t>(size));
  // Shrinking pulls the position back to the new end; growing adds zero bytes and leaves it alone.
  if (FPosition > size) FPosition = size;
}

void TMemoryStream::Clear() {
  FData.clear();
  // Clearing a vector keeps its capacity, so this asks for the memory to be released too.
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  stream.SetPosition(0);
  const std::int64_t count = stream.Size();
  // The old contents are replaced in full. The position is not rewound, only limited to the new
  // size.
  SetSize(count);
  if (count != 0) stream.ReadBuffer(FData.data(), count);
}

void TMemoryStream::SaveToStream(TStream& stream) {
  // All the data is written whatever this stream's own position, starting at the target's current
  // one.
  if (!FData.empty()) stream.WriteBuffer(FData.data(), static_cast<std::int64_t>(FData.size()));
}

// ---------------------------------------------------------------- TFileStream

namespace {
std::FILE* File(void* handle) { return static_cast<std::FILE*>(handle); }

// A long has 32 bits on Windows, so plain fseek could not reach beyond 2 GB there.
int Seek64(std::FILE* f, std::int64_t offset, int whence) {
#if defined(_WIN32)
  return _fseeki64(f, offset, whence);
#else
  return fseeko(f, static_cast<off_t>(offset), whence);
#endif
}

std::int64_t Tell64(std::FILE* f) {
#if defined(_WIN32)
  return _ftelli64(f);
#else
  return ftello(f);
#endif
}
}  // namespace

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : FFileName(fileName) {
  // Creating empties an existing file, while the two write modes need the file to exist and keep
  // its contents. All modes are binary, so line ends are not translated.
  const char* how = "rb";
  switch (mode) {
    case TFileMode::fmCreate: how = "w+b"; break;
    case TFileMode::fmOpenRead: how = "rb"; break;
    case TFileMode::fmOpenWrite:
    case TFileMode::fmOpenReadWrite: how = "r+b"; break;
  }
  FHandle = std::fopen(fileName.c_str(), how);
  if (!FHandle) {
    // TVstPlugIn::SavePreset matches the start of this message exactly to cut out the reason, so
    // its wording must change in both places.
    if (mode == TFileMode::fmCreate)
      throw EFCreateError(Format("Cannot create file \"%s\". %s", fileName.c_str(), SystemErrorText(errno).c_str()));
    throw EFOpenError(Format("Cannot open file \"%s\"", fileName.c_str()));
  }
}

TFileStream::~TFileStream() {
  if (FHandle) std::fclose(File(FHandle));
}

// A C stream must be repositioned between a read and a write; a seek to the
// current position does that for every call.
std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  Seek64(File(FHandle), 0, SEEK_CUR);
  return static_cast<std::int64_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), File(FHandle)));
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  Seek64(File(FHandle), 0, SEEK_CUR);
  const auto n = static_cast<std::int64_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), File(FHandle)));
  // Flushing at once brings a failure such as a full disk to light in this call; the 0 then makes
  // WriteBuffer raise.
  if (std::fflush(File(FHandle)) != 0) return 0;
  return n;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  // A failed seek answers -1; otherwise the result is the new offset from the start, whatever the
  // origin.
  if (Seek64(File(FHandle), offset, whence) != 0) return -1;
  return Tell64(File(FHandle));
}

}  // namespace vornel
