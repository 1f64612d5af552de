// Objects, components with ownership, collections and streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Events.h"
#include "platform/SysUtils.h"

namespace vornel {

class TClassInfo;         // platform/Settings.h
class TSettingsReader;    // platform/Settings.h
struct TSettingsObject;   // platform/Settings.h

class TObject {
 public:
  virtual ~TObject() = default;
  // Two-phase life: C++ constructors and destructors cannot reach derived
  // code, so what must run on the whole object goes here. CreateObject calls
  // AfterConstruction after the constructor; Free (and an owner freeing its
  // components) calls BeforeDestruction before delete. A plain delete skips it.
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}
  // The runtime class description: name, parent, published properties and
  // handlers, settings resource. Every published class overrides this.
  virtual const TClassInfo& ClassInfo() const;
  static const TClassInfo& StaticClassInfo();
  std::string ClassName() const;
  bool InheritsFrom(const TClassInfo& cls) const;
};

// new T(args...), then AfterConstruction; the object is deleted if that throws.
template <class T, class... Args>
T* CreateObject(Args&&... args) {
  T* object = new T(static_cast<Args&&>(args)...);
  try {
    object->AfterConstruction();
  } catch (...) {
    delete object;
    throw;
  }
  return object;
}

// BeforeDestruction, then delete; nothing for nullptr.
void Free(TObject* object);

class TPersistent : public TObject {
 public:
  // Copies Source into this object: Source.AssignTo(*this) unless overridden.
  virtual void Assign(const TPersistent& source);
  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  // Raises EConvertError "Cannot assign a <source class> to a <dest class>".
  virtual void AssignTo(TPersistent& dest) const;
};

enum class TComponentStateFlag : std::uint8_t { csLoading = 1, csDestroying = 2 };

class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner);
  // Frees the owned components last to first (each through Free, so their
  // BeforeDestruction runs), then leaves the owner's list; a component that
  // deletes itself therefore never leaves a dangling entry.
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const noexcept { return FOwner; }
  int ComponentCount() const noexcept { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const;  // EListError on a bad index
  TComponent* FindComponent(const std::string& name) const;
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  const std::string& Name() const noexcept { return FName; }
  void SetName(const std::string& name) { FName = name; }

  bool Loading() const noexcept { return FState & std::uint8_t(TComponentStateFlag::csLoading); }
  bool Destroying() const noexcept { return FState & std::uint8_t(TComponentStateFlag::csDestroying); }
  void SetLoading(bool on) noexcept;

  // Sets the destroying flag.
  void BeforeDestruction() override;

  // Reading of this component's settings object: applies the properties in
  // order, then creates the child objects. Derived classes override it to
  // run steps after their settings are in place (calling this first).
  virtual void ReadState(TSettingsReader& reader, const TSettingsObject& object);

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 private:
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::string FName;
  std::uint8_t FState = 0;
};

class TCollection;

class TCollectionItem : public TPersistent {
 public:
  // Joins the collection (at its end) when one is given. The collection's
  // Added hook runs from here, before the derived item's constructor body.
  explicit TCollectionItem(TCollection* collection);
  // Leaves the collection.
  ~TCollectionItem() override;

  TCollection* Collection() const noexcept { return FCollection; }
  void SetCollection(TCollection* collection);
  int Index() const;  // position in the collection, -1 when in none
  void SetIndex(int index);
  int ID() const noexcept { return FID; }
  virtual std::string GetDisplayName() const;  // default: the class name
  virtual void SetDisplayName(const std::string& name);
  std::string DisplayName() const { return GetDisplayName(); }

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  void Changed(bool allItems);

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int FID = 0;
};

class TCollection : public TPersistent {
 public:
  // ItemClass describes the items Add creates (its TClassInfo has a factory).
  explicit TCollection(const TClassInfo& itemClass);
  // Frees the items last to first. By then the derived collection is gone:
  // a derived collection whose items reach it (or whose Deleting hook must
  // run) while they are destroyed calls Clear() in its own destructor.
  ~TCollection() override;

  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  const TClassInfo& ItemClass() const noexcept { return *FItemClass; }
  TCollectionItem* Add();  // creates an item of ItemClass; it joins in its constructor
  TCollectionItem* Insert(int index);
  void Delete(int index);  // EListError on a bad index
  void Clear();
  // Range-checked access; raises EListError "List index out of bounds (%d)".
  TCollectionItem* GetItem(int index) const;
  void SetItem(int index, TCollectionItem* value);  // value's properties assigned into item index
  TCollectionItem* FindItemID(int id) const;
  // Replaces the items by copies of Source's items (each item's Assign).
  void Assign(const TPersistent& source) override;
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const noexcept { return FUpdateCount; }
  virtual TPersistent* GetOwner() const { return nullptr; }

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  // Hooks for derived collections: an item was added / is about to leave.
  // Deleting runs from the item's base destructor: the item is in the list
  // but its derived part is already destroyed.
  virtual void Added(TCollectionItem& item);
  virtual void Deleting(TCollectionItem& item);
  // Something changed (item nil: the whole collection).
  virtual void Update(TCollectionItem* item);
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);
  const TClassInfo* FItemClass;
  std::vector<TCollectionItem*> FItems;
  int FNextID = 0;
  int FUpdateCount = 0;
};

class TOwnedCollection : public TCollection {
 public:
  TOwnedCollection(TPersistent* owner, const TClassInfo& itemClass);
  TPersistent* GetOwner() const override { return FOwner; }

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 private:
  TPersistent* FOwner;
};

// A list of texts (items of a list or combo box).
class TStrings : public TPersistent {
 public:
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  // EListError "List index out of bounds (%d)" on a bad index.
  const std::string& Strings(int index) const;
  void SetStrings(int index, const std::string& text);
  const std::string& operator[](int index) const { return Strings(index); }
  int Add(const std::string& text);
  void Insert(int index, const std::string& text);
  void Delete(int index);
  void Clear();
  // The first item equal to Text without regard to case; -1 when none is.
  int IndexOf(const std::string& text) const;
  void Assign(const TPersistent& source) override;
  // Changes made between BeginUpdate and EndUpdate fire OnChange once, at the end.
  void BeginUpdate() noexcept { ++FUpdateCount; }
  void EndUpdate();
  TNotifyEvent OnChange;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 private:
  void Changed();
  std::vector<std::string> FItems;
  int FUpdateCount = 0;
  bool FChangedInUpdate = false;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
 public:
  // Read answers the bytes read (fewer at the end); ReadBuffer/WriteBuffer
  // raise EReadError "Stream read error" / EWriteError "Stream write error"
  // when the whole count cannot be moved.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);
  std::int64_t Position();
  void SetPosition(std::int64_t position);
  virtual std::int64_t Size();
  virtual void SetSize(std::int64_t size);
  std::int64_t CopyFrom(TStream& source, std::int64_t count);  // count 0: the whole source
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
  void SetSize(std::int64_t size) override;
  void Clear();
  void* Memory() noexcept { return FData.data(); }
  const void* Memory() const noexcept { return FData.data(); }
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream);

 private:
  std::vector<std::uint8_t> FData;
  std::int64_t FPosition = 0;
};

enum class TFileMode { fmCreate, fmOpenRead, fmOpenWrite, fmOpenReadWrite };

class TFileStream : public TStream {
 public:
  // Raises EFCreateError "Cannot create file \"%s\". <the system's reason>" /
  // EFOpenError "Cannot open file \"%s\"".
  TFileStream(const std::string& fileName, TFileMode mode);
  ~TFileStream() override;
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

 private:
  void* FHandle = nullptr;  // std::FILE*
  std::string FFileName;
};

}  // namespace vornel
