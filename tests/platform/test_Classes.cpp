/*
 * Checks component ownership, collections, bound events and streams with small subclasses that
 * record what happens to them. Destructors and collection hooks append lines to one shared log, so
 * a test compares the whole order of calls and not just the end state. The two fixtures empty that
 * log before each of their tests; the tests outside them do not read it. Several tests compare
 * exception messages in full, index or path included, so new wording in the platform code breaks
 * them.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Settings.h"

namespace vornel {
namespace {

std::vector<std::string> gLog;

// ---------------------------------------------------------------- components

class TLogged : public TComponent {
 public:
  TLogged(TComponent* owner, std::string name) : TComponent(owner) { SetName(std::move(name)); }
  ~TLogged() override { gLog.push_back("~" + Name()); }
  // Runs when an object goes through Free or is freed by its owner. A plain delete skips it: the
  // sibling test below expects "~victim" with no "before victim".
  void BeforeDestruction() override {
    TComponent::BeforeDestruction();
    gLog.push_back("before " + Name());
  }
};

class Ownership : public ::testing::Test {
 protected:
  void SetUp() override { gLog.clear(); }
};

// Root owns a and then b, and a owns a1. So b goes before a, and a1 goes after the body of a's
// destructor.
TEST_F(Ownership, OwnerFreesChildrenLastToFirstThroughBeforeDestruction) {
  auto* root = new TLogged(nullptr, "root");
  auto* a = new TLogged(root, "a");
  new TLogged(root, "b");
  new TLogged(a, "a1");
  ASSERT_EQ(root->ComponentCount(), 2);
  EXPECT_EQ(root->FindComponent("B"), root->Components(1));  // names match without case
  EXPECT_EQ(a->Owner(), root);
  Free(root);
  // A destructor body runs before the base part frees the children.
  EXPECT_EQ(gLog, (std::vector<std::string>{"before root", "~root", "before b", "~b", "before a", "~a", "before a1",
                                            "~a1"}));
}

// If a stayed in the list after its delete, root's own destructor at the end of the test would
// free it again.
TEST_F(Ownership, SelfFreeingChildLeavesOwnersList) {
  TLogged root(nullptr, "root");
  auto* a = new TLogged(&root, "a");
  auto* b = new TLogged(&root, "b");
  delete a;
  ASSERT_EQ(root.ComponentCount(), 1);
  EXPECT_EQ(root.Components(0), b);
  EXPECT_EQ(root.FindComponent("a"), nullptr);
}

// A child that frees a sibling from its destructor, as a module freeing its
// editor does: the owner must not free that sibling a second time.
class TSiblingKiller : public TComponent {
 public:
  TSiblingKiller(TComponent* owner, TComponent* victim) : TComponent(owner), FVictim(victim) {}
  ~TSiblingKiller() override { delete FVictim; }
  TComponent* FVictim;
};

TEST_F(Ownership, ChildFreeingSiblingIsSafe) {
  auto* root = new TComponent(nullptr);
  auto* victim = new TLogged(root, "victim");
  // The order of creation matters: children go last to first, so the killer dies while the victim
  // is still alive and listed.
  new TSiblingKiller(root, victim);
  delete root;  // ASan reports a double free if the owner's list went stale
  EXPECT_EQ(gLog, (std::vector<std::string>{"~victim"}));
}

TEST_F(Ownership, InsertAndRemoveComponent) {
  TComponent first(nullptr), second(nullptr);
  auto* c = new TLogged(&first, "c");
  second.InsertComponent(c);  // moves it
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(c->Owner(), &second);
  second.RemoveComponent(c);
  EXPECT_EQ(c->Owner(), nullptr);
  EXPECT_EQ(second.ComponentCount(), 0);
  // Once removed, c has no owner left to free it.
  delete c;
}

TEST_F(Ownership, ComponentsIndexIsChecked) {
  TComponent root(nullptr);
  new TComponent(&root);
  EXPECT_THROW(root.Components(1), EListError);
  try {
    root.Components(-1);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (-1)");
  }
}

// The message names the source class first, then the target's.
TEST(Persistent, CannotAssignMessage) {
  TPersistent a, b;
  TComponent c(nullptr);
  try {
    a.Assign(c);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TComponent to a TPersistent");
  }
  EXPECT_TRUE(c.InheritsFrom(TPersistent::StaticClassInfo()));
  EXPECT_FALSE(a.InheritsFrom(TComponent::StaticClassInfo()));
  EXPECT_EQ(c.ClassName(), "TComponent");
}

// ---------------------------------------------------------------- collections

class TLogItem : public TCollectionItem {
 public:
  explicit TLogItem(TCollection* collection) : TCollectionItem(collection) {}
  // Index() works here because the item leaves its collection after this body, hence "~item c at
  // 2" before "deleting 2".
  ~TLogItem() override { gLog.push_back("~item " + Text + " at " + std::to_string(Index())); }
  // Adds an apostrophe per copy, so a test can tell text that came through Assign ("p'") from text
  // set directly ("p").
  void Assign(const TPersistent& source) override {
    if (auto* other = dynamic_cast<const TLogItem*>(&source)) {
      Text = other->Text + "'";
      return;
    }
    TCollectionItem::Assign(source);
  }
  std::string Text;

  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    // Add and Insert build items through this factory. Class info without one, such as
    // TCollectionItem's own, makes Add raise.
    static const TClassInfo info = TClassInfo("TLogItem", &TCollectionItem::StaticClassInfo())
                                       .SetItemFactory([](TCollection* c) -> TCollectionItem* { return new TLogItem(c); });
    return info;
  }
};

class TLogCollection : public TOwnedCollection {
 public:
  explicit TLogCollection(TPersistent* owner) : TOwnedCollection(owner, TLogItem::StaticClassInfo()) {}
  ~TLogCollection() override { Clear(); }  // so Deleting still reaches this class
  // The cast is unchecked and holds because the items are TLogItems, made by the factory or
  // constructed straight onto the collection. GetItem checks the range.
  TLogItem* Item(int i) const { return static_cast<TLogItem*>(GetItem(i)); }
  int Updates = 0;

 protected:
  void Added(TCollectionItem& item) override { gLog.push_back("added " + std::to_string(item.Index())); }
  void Deleting(TCollectionItem& item) override { gLog.push_back("deleting " + std::to_string(item.Index())); }
  void Update(TCollectionItem*) override { ++Updates; }
};

class Collections : public ::testing::Test {
 protected:
  void SetUp() override { gLog.clear(); }
  // The text is set after Add returns, too late for the Added hook, which is why the hooks log the
  // index instead.
  TLogItem* AddText(TLogCollection& c, const char* text) {
    auto* item = static_cast<TLogItem*>(c.Add());
    item->Text = text;
    return item;
  }
};

TEST_F(Collections, ItemsJoinInConstructorInOrderAndPointBack) {
  TComponent owner(nullptr);
  TLogCollection c(&owner);
  // Must be declared after c. Locals die in reverse order, so this item leaves before c's
  // destructor clears and frees what it still holds.
  TLogItem direct(&c);  // joins without Add
  AddText(c, "x");
  ASSERT_EQ(c.Count(), 2);
  EXPECT_EQ(c.GetItem(0), &direct);
  EXPECT_EQ(c.Item(1)->Collection(), &c);
  EXPECT_EQ(c.GetOwner(), &owner);
  EXPECT_EQ(c.Item(1)->Index(), 1);
  // IDs count from 0 in order of joining: direct got 0 and "x" got 1.
  EXPECT_EQ(c.Item(1)->ID(), 1);
  EXPECT_EQ(c.FindItemID(1), c.Item(1));
  EXPECT_EQ(gLog, (std::vector<std::string>{"added 0", "added 1"}));
  c.Delete(1);
}

TEST_F(Collections, RangeCheckedAccess) {
  TLogCollection c(nullptr);
  AddText(c, "a");
  for (int bad : {-1, 1, 100}) {
    try {
      c.GetItem(bad);
      // Records the failure without leaving the test, so the remaining indexes are still tried.
      ADD_FAILURE() << bad;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(bad) + ")");
    }
  }
  EXPECT_THROW(c.Delete(1), EListError);
  EXPECT_THROW(c.SetItem(3, c.Item(0)), EListError);
  EXPECT_THROW(c.Item(0)->SetIndex(2), EListError);
}

TEST_F(Collections, DestructionLastToFirst) {
  {
    TLogCollection c(nullptr);
    AddText(c, "a");
    AddText(c, "b");
    AddText(c, "c");
    // Drops the three "added" lines, leaving just what the destructor logs at the end of the
    // block.
    gLog.clear();
  }
  // Each item is still in place while its destructor runs.
  EXPECT_EQ(gLog, (std::vector<std::string>{"~item c at 2", "deleting 2", "~item b at 1", "deleting 1",
                                            "~item a at 0", "deleting 0"}));
}

TEST_F(Collections, FreeingAnItemLeavesTheCollection) {
  TLogCollection c(nullptr);
  AddText(c, "a");
  TLogItem* b = AddText(c, "b");
  AddText(c, "c");
  delete b;
  ASSERT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Item(1)->Text, "c");
  EXPECT_EQ(c.Item(1)->Index(), 1);
}

TEST_F(Collections, AssignCopiesThroughItemAssign) {
  TLogCollection source(nullptr), dest(nullptr);
  AddText(source, "p");
  AddText(source, "q");
  AddText(dest, "old");
  dest.Assign(source);
  ASSERT_EQ(dest.Count(), 2);
  EXPECT_EQ(dest.Item(0)->Text, "p'");
  EXPECT_EQ(dest.Item(1)->Text, "q'");
  EXPECT_NE(dest.Item(0), source.Item(0));
  // Clearing first and copying afterwards would lose everything here.
  dest.Assign(dest);  // self-assignment keeps the items
  EXPECT_EQ(dest.Count(), 2);
  // Overwrites the item in place through its Assign: "p'" becomes "q'", with one apostrophe
  // because the source holds plain "q".
  dest.SetItem(0, source.Item(1));
  EXPECT_EQ(dest.Item(0)->Text, "q'");
  TComponent notACollection(nullptr);
  EXPECT_THROW(dest.Assign(notACollection), EConvertError);
}

// How many updates a single Add causes is left open, as long as there is one. The two adds inside
// the bracket cause none, and EndUpdate makes up for both with exactly one.
TEST_F(Collections, UpdateHookRespectsBeginEndUpdate) {
  TLogCollection c(nullptr);
  AddText(c, "a");
  const int afterAdd = c.Updates;
  EXPECT_GT(afterAdd, 0);
  c.BeginUpdate();
  AddText(c, "b");
  AddText(c, "c");
  EXPECT_EQ(c.Updates, afterAdd);
  c.EndUpdate();
  EXPECT_EQ(c.Updates, afterAdd + 1);
}

// The order goes from a, b to first, a, b, and after SetIndex(0) on the last item to b, first, a.
TEST_F(Collections, InsertAndSetIndex) {
  TLogCollection c(nullptr);
  AddText(c, "a");
  AddText(c, "b");
  static_cast<TLogItem*>(c.Insert(0))->Text = "first";
  EXPECT_EQ(c.Item(0)->Text, "first");
  EXPECT_EQ(c.Item(2)->Text, "b");
  c.Item(2)->SetIndex(0);
  EXPECT_EQ(c.Item(0)->Text, "b");
  EXPECT_EQ(c.Item(1)->Text, "first");
}

TEST(CollectionWithoutFactory, AddRaises) {
  TCollection c(TCollectionItem::StaticClassInfo());
  EXPECT_THROW(c.Add(), EInvalidOperation);
}

// ---------------------------------------------------------------- events

class TTarget {
 public:
  int Calls = 0;
  TObject* Last = nullptr;
  void Notify(TObject* sender) {
    ++Calls;
    Last = sender;
  }
  void Other(TObject*) {}
  int Twice(int x) { return 2 * x + Calls; }
};

// Two events are equal when both the object and the method match; either one differing is enough
// to make them unequal.
TEST(Events, BindCallCompare) {
  TTarget a, b;
  TNotifyEvent none;
  EXPECT_FALSE(none.Assigned());
  auto e = TNotifyEvent::Bind<&TTarget::Notify>(&a);
  EXPECT_TRUE(e.Assigned());
  TObject sender;
  e(&sender);
  EXPECT_EQ(a.Calls, 1);
  EXPECT_EQ(a.Last, &sender);
  EXPECT_TRUE(e == TNotifyEvent::Bind<&TTarget::Notify>(&a));
  EXPECT_FALSE(e == TNotifyEvent::Bind<&TTarget::Notify>(&b));      // other object
  EXPECT_FALSE(e == TNotifyEvent::Bind<&TTarget::Other>(&a));       // other method
  EXPECT_FALSE(e == none);
  // 2 * 5 plus the one call counted above gives 11, so the bound method really ran on a.
  EXPECT_EQ((TEvent<int(int)>::Bind<&TTarget::Twice>(&a)(5)), 11);
}

// ---------------------------------------------------------------- streams

TEST(MemoryStream, ReadWriteSeekSize) {
  TMemoryStream s;
  const std::uint8_t data[] = {1, 2, 3, 4, 5};
  s.WriteBuffer(data, 5);
  EXPECT_EQ(s.Size(), 5);
  EXPECT_EQ(s.Position(), 5);
  // Moving past the end does not grow the stream; the write does. One byte at 7 makes the size 8,
  // with bytes 5 and 6 as the gap.
  s.SetPosition(7);
  s.WriteBuffer(data, 1);  // a gap is zero-filled
  EXPECT_EQ(s.Size(), 8);
  EXPECT_EQ(static_cast<const std::uint8_t*>(s.Memory())[6], 0);
  s.SetPosition(3);
  std::uint8_t back[8] = {};
  // From 3 to 8 there are five bytes, so Read returns 5. ReadBuffer treats the same kind of
  // shortage as an error.
  EXPECT_EQ(s.Read(back, 10), 5);  // short read at the end
  EXPECT_EQ(back[0], 4);
  s.SetPosition(6);
  EXPECT_THROW(s.ReadBuffer(back, 3), EReadError);
  // Shrinking pulls a position beyond the new end back to it.
  s.SetSize(2);
  EXPECT_EQ(s.Position(), 2);
  s.Seek(-1, TSeekOrigin::soEnd);
  EXPECT_EQ(s.Position(), 1);
  // A negative position is accepted, but reads and writes there move nothing and report 0.
  s.SetPosition(-4);
  EXPECT_EQ(s.Read(back, 1), 0);
  EXPECT_EQ(s.Write(data, 1), 0);
  s.Clear();
  EXPECT_EQ(s.Size(), 0);
}

TEST(MemoryStream, CopyAndLoadSave) {
  TMemoryStream a, b, c;
  const char text[] = "abcdef";
  a.WriteBuffer(text, 6);
  // A count of 0 means the whole source from its start: a stands at its end after the write, yet
  // all six bytes arrive.
  EXPECT_EQ(b.CopyFrom(a, 0), 6);
  a.SetPosition(1);
  c.CopyFrom(a, 3);
  EXPECT_EQ(std::string(static_cast<const char*>(c.Memory()), 3), "bcd");
  EXPECT_THROW(c.CopyFrom(a, 10), EReadError);
  TMemoryStream d;
  // Takes all of b, although b was just written and stands at its end.
  d.LoadFromStream(b);
  EXPECT_EQ(std::string(static_cast<const char*>(d.Memory()), 6), "abcdef");
  TMemoryStream e;
  d.SaveToStream(e);
  EXPECT_EQ(e.Size(), 6);
}

TEST(FileStream, CreateWriteReadAndErrors) {
  const std::string name = ::testing::TempDir() + "vornel_filestream.bin";
  {
    // Each stream has its own block, so the file is closed before it is opened again or removed.
    TFileStream f(name, TFileMode::fmCreate);
    const char text[] = "hello";
    f.WriteBuffer(text, 5);
    f.SetPosition(0);
    char back[5];
    f.ReadBuffer(back, 5);  // read after write needs the repositioning
    EXPECT_EQ(std::string(back, 5), "hello");
    // The read left the position at 5, so this lands behind "hello" and makes six bytes.
    f.WriteBuffer("!", 1);
    EXPECT_EQ(f.Size(), 6);
  }
  {
    TFileStream f(name, TFileMode::fmOpenRead);
    EXPECT_EQ(f.Size(), 6);
    char back[6];
    f.ReadBuffer(back, 6);
    EXPECT_EQ(std::string(back, 6), "hello!");
    EXPECT_THROW(f.ReadBuffer(back, 1), EReadError);
    EXPECT_THROW(f.WriteBuffer(back, 1), EWriteError);  // read-only
  }
  std::remove(name.c_str());
  const std::string missing = ::testing::TempDir() + "no/such/dir/x.bin";
  try {
    TFileStream f(missing, TFileMode::fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"" + missing + "\"");
  }
  try {
    TFileStream f(missing, TFileMode::fmCreate);
    FAIL();
  } catch (const EFCreateError& e) {
    // The file and the system's reason: the folder does not exist.
    EXPECT_EQ(e.Message(), "Cannot create file \"" + missing + "\". " + std::strerror(ENOENT));
  }
}

}  // namespace
}  // namespace vornel
