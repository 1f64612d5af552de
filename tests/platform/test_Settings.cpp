/*
 * Checks the text format for component settings, from parsing through to live objects.
 * ParseSettings turns text into a tree of objects, properties and values. ReadComponentText
 * applies such text to a root, finding writers, handlers and factories by name in the class
 * information that each test class builds. Properties are applied in the order of the text, while
 * references to components may name objects that come later. The test classes cover the different
 * kinds of publishing, and the tests compare error messages including their line numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Sets.h"
#include "platform/Settings.h"
#include "platform/SettingsEnums.h"

namespace vornel {

// Declared outside the unnamed namespace so that it names the array defined with external linkage;
// inside, it would be a different variable. TEmbeddedRoot uses it as its resource.
extern const char TestEmbeddedSettings[];

namespace {

// The values run from 0 to 2, which is why the set type below is declared with a size of 3. An
// added enumerator needs a larger size and an entry in the name table.
enum class TTestMode { tmOff, tmSlow, tmFast };
using TTestFlags = TSet<TTestMode, 3>;

}  // namespace

// A specialisation has to stand in a namespace enclosing its template, so the unnamed namespace is
// closed before it and reopened after it. It must also come before the first use with TTestMode.
template <>
struct TEnumNames<TTestMode> {
  static constexpr TEnumEntry<TTestMode> Entries[] = {
      VORNEL_ENUM_ENTRY(TTestMode, tmOff), VORNEL_ENUM_ENTRY(TTestMode, tmSlow), VORNEL_ENUM_ENTRY(TTestMode, tmFast)};
};

namespace {

// A collection item with a writer, plain fields and an event. Its factory lets the collection
// create items of this type from class information alone.
class TTestItem : public TCollectionItem {
 public:
  explicit TTestItem(TCollection* c) : TCollectionItem(c) {}
  std::string GetDisplayName() const override { return FDisplayName; }
  // Cutting to eight characters makes it visible that the reader went through this writer:
  // "Telephone" arrives as "Telephon". Shorter names are kept whole.
  void SetDisplayName(const std::string& name) override { FDisplayName = name.substr(0, 8); }
  int Level = 0;
  float Gain = 1.0f;
  TNotifyEvent OnChange;

  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    // A function-local static is built once, on first use, so the parent's information is ready
    // when its address is taken. That avoids depending on the order of global initialisers.
    static const TClassInfo info =
        TClassInfo("TTestItem", &TCollectionItem::StaticClassInfo())
            .Property("DisplayName", &TTestItem::SetDisplayName)
            .Field("Level", &TTestItem::Level)
            .Field("Gain", &TTestItem::Gain)
            .Field("OnChange", &TTestItem::OnChange)
            .SetItemFactory([](TCollection* c) -> TCollectionItem* { return new TTestItem(c); });
    return info;
  }

 private:
  std::string FDisplayName;
};

class TTestRoot : public TComponent {
 public:
  // The collection receives the item class's information, whose factory decides what type is added
  // when items are read.
  explicit TTestRoot(TComponent* owner = nullptr) : TComponent(owner), FItems(this, TTestItem::StaticClassInfo()) {}

  // Writers that re-derive: Base resets the value, Gain scales it.
  void SetBase(int base) {
    Value = base;
    // Records the state at the moment of the write, since the flag is already cleared when the
    // reader returns.
    LoadingSeen = Loading();
  }
  void SetGain(double gain) { Value *= gain; }
  TOwnedCollection& Items() { return FItems; }
  // The cast relies on the item factory, which creates nothing but TTestItem. The index is passed
  // on unchecked here.
  TTestItem* Item(int i) { return static_cast<TTestItem*>(FItems.GetItem(i)); }

  void RootNotify(TObject* sender) {
    ++Notified;
    LastSender = sender;
  }
  // Takes an additional int, so its type differs from RootNotify. Binding it to OnNotify must
  // therefore fail, although the name is found.
  void RootValue(TObject*, int v) { Value = v; }

  double Value = 0;
  bool LoadingSeen = false;
  int Notified = 0;
  TObject* LastSender = nullptr;
  std::string Caption;
  bool Enabled = false;
  float Rate = 0;
  std::int64_t Big = 0;
  unsigned Count = 0;
  long double Precise = 0;
  std::vector<std::uint8_t> Data;
  TTestMode Mode = TTestMode::tmOff;
  TTestFlags Flags;
  TNotifyEvent OnNotify;
  TEvent<void(TObject*, int)> OnValue;

  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = [] {
      // The object is filled step by step and then returned into the static. Published fields are
      // written directly, while properties go through a setter.
      TClassInfo i("TTestRoot", &TComponent::StaticClassInfo());
      i.Property("Base", &TTestRoot::SetBase)
          .Property("Gain", &TTestRoot::SetGain)
          .Field("Caption", &TTestRoot::Caption)
          .Field("Enabled", &TTestRoot::Enabled)
          .Field("Rate", &TTestRoot::Rate)
          .Field("Big", &TTestRoot::Big)
          .Field("Count", &TTestRoot::Count)
          .Field("Precise", &TTestRoot::Precise)
          .Field("Mode", &TTestRoot::Mode)
          .Field("Flags", &TTestRoot::Flags)
          .Field("OnNotify", &TTestRoot::OnNotify)
          .Field("OnValue", &TTestRoot::OnValue)
          .Collection("Items", &TTestRoot::Items)
          .AddProperty("Picture.Data",
                       [](TPersistent& o, const TSettingsValue& v, TSettingsReader&) {
                         // The dotted name is registered as one whole property, so no sub-object
                         // named Picture is needed. The cast holds because the writer is
                         // registered only for this class and those derived from it.
                         static_cast<TTestRoot&>(o).Data = v.Bytes;
                       })
          .Handler<&TTestRoot::RootNotify>("RootNotify")
          .Handler<&TTestRoot::RootValue>("RootValue");
      return i;
    }();
    return info;
  }

 private:
  TOwnedCollection FItems;
};

// Adds a single handler and inherits the other names through its parent's information. It shows
// that lookup goes from a class to its ancestors, not the other way.
class TDerivedRoot : public TTestRoot {
 public:
  void DerivedNotify(TObject*) { Derived = true; }
  bool Derived = false;
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassInfo("TDerivedRoot", &TTestRoot::StaticClassInfo())
                                       .Handler<&TDerivedRoot::DerivedNotify>("DerivedNotify");
    return info;
  }
};

// Unlike the root class, this one has a component factory, so the reader can create it for a
// nested object in the text.
class TTestChild : public TComponent {
 public:
  explicit TTestChild(TComponent* owner) : TComponent(owner) {}
  int Left = 0;
  bool LoadingSeen = false;
  // Notes the loading state of the child itself, which must be set while the root is being read.
  void SetLeft(int left) {
    Left = left;
    LoadingSeen = Loading();
  }
  TNotifyEvent OnClick;
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo("TTestChild", &TComponent::StaticClassInfo())
            .Property("Left", &TTestChild::SetLeft)
            .Field("OnClick", &TTestChild::OnClick)
            .SetComponentFactory([](TComponent* owner) -> TComponent* { return new TTestChild(owner); });
    return info;
  }
};

// Has neither properties nor a resource of its own, which makes it the case for a missing
// resource.
class TFoo : public TComponent {
 public:
  TFoo() : TComponent(nullptr) {}
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info("TFoo", &TComponent::StaticClassInfo());
    return info;
  }
};

// Reads from text built into the program rather than from a literal in the test.
class TEmbeddedRoot : public TComponent {
 public:
  TEmbeddedRoot() : TComponent(nullptr) {}
  std::string Caption;
  int Base = 0;
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassInfo("TEmbeddedRoot", &TComponent::StaticClassInfo())
                                       .Field("Caption", &TEmbeddedRoot::Caption)
                                       .Field("Base", &TEmbeddedRoot::Base)
                                       .SetResource(TestEmbeddedSettings);
    return info;
  }
};

}  // namespace

// Makes the class findable by the name in the text; without this the reader would report
// TTestChild as not found.
VORNEL_REGISTER_CLASS(TTestChild)

namespace {

std::string Wrap(const std::string& body) { return "object Root: TTestRoot\n" + body + "end\n"; }

// Returns the message of the expected exception type, or a text that no test expects if another
// type or none was thrown. Handlers are tried in order, so E must stand before the general one.
template <class E>
std::string MessageOf(TTestRoot& root, const std::string& text) {
  try {
    ReadComponentText(root, text);
  } catch (const E& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return std::string("wrong exception: ") + e.what();
  }
  return "no exception";
}

// ---------------------------------------------------------------- parser

TEST(ParseSettings, ValueKindsAndLines) {
  const TSettingsObject o = ParseSettings(
      "object A: TA  // comment 'not a string'\n"
      "  S = 'it''s // here'\n"
      "  I = -42\n"
      "  F1 = 44100.0\n"
      "  F2 = -1.5E-3\n"
      "  F3 = 2e5\n"
      "  Id = cgEffect\n"
      "  Set = [a, _2in2out]\n"
      "  Empty = []\n"
      "  Pic.Data = {0A0b\n"
      "    FF}\n"
      "  Coll = <\n"
      "    item\n"
      "      X = 1\n"
      "    end\n"
      "    item\n"
      "    end>\n"
      "  object B: TB\n"
      "  end\n"
      "end\n");
  EXPECT_EQ(o.Name, "A");
  EXPECT_EQ(o.ClassName, "TA");
  ASSERT_EQ(o.Properties.size(), 10u);
  using K = TSettingsValue::TKind;
  // Numbers keep their text as written, so -1.5E-3 is not normalised at this stage. Sets, binary
  // data and collections leave Text empty and use members of their own.
  const struct {
    const char* Name;
    K Kind;
    const char* Text;
    int Line;
  } expected[] = {{"S", K::String, "it's // here", 2}, {"I", K::Integer, "-42", 3},     {"F1", K::Float, "44100.0", 4},
                  {"F2", K::Float, "-1.5E-3", 5},      {"F3", K::Float, "2e5", 6},      {"Id", K::Identifier, "cgEffect", 7},
                  {"Set", K::Set, "", 8},              {"Empty", K::Set, "", 9},        {"Pic.Data", K::Binary, "", 10},
                  {"Coll", K::Collection, "", 12}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ(o.Properties[i].Name, expected[i].Name);
    EXPECT_EQ(o.Properties[i].Value.Kind, expected[i].Kind);
    EXPECT_EQ(o.Properties[i].Value.Text, expected[i].Text);
    // A value over several lines reports the line where its property starts.
    EXPECT_EQ(o.Properties[i].Line, expected[i].Line);
  }
  EXPECT_EQ(o.Properties[6].Value.Elements, (std::vector<std::string>{"a", "_2in2out"}));
  EXPECT_TRUE(o.Properties[7].Value.Elements.empty());
  // White space between the digits is skipped and both cases are accepted, so 0A0b and FF join to
  // three bytes.
  EXPECT_EQ(o.Properties[8].Value.Bytes, (std::vector<std::uint8_t>{0x0A, 0x0B, 0xFF}));
  const auto& coll = o.Properties[9].Value;
  ASSERT_EQ(coll.Items.size(), 2u);
  ASSERT_EQ(coll.Items[0].size(), 1u);
  EXPECT_EQ(coll.Items[0][0].Line, 14);
  // An item without properties still counts as an item.
  EXPECT_TRUE(coll.Items[1].empty());
  ASSERT_EQ(o.Children.size(), 1u);
  EXPECT_EQ(o.Children[0].Name, "B");
  EXPECT_EQ(o.Children[0].Line, 18);
}

TEST(ParseSettings, ErrorsCarryTheLine) {
  const struct {
    const char* Text;
    const char* Message;
  } cases[] = {
      {"object A: TA\n  S = 'open\nend\n", "Settings line 2: Unterminated string"},
      {"object A: TA\n  X 5\nend\n", "Settings line 2: '=' expected but 5 found"},
      {"object A: TA\n  X = 1\n", "Settings line 3: 'end' expected but end of text found"},
      {"object A: TA\n\n  X = \n]\nend\n", "Settings line 4: Property value expected but ] found"},
      {"thing A: TA\nend\n", "Settings line 1: 'object' expected but thing found"},
      {"object A: TA\n  D = {0A0\n  }\nend\n", "Settings line 3: Binary data with an odd number of digits"},
      {"object A: TA\n  D = {0G}\nend\n", "Settings line 2: Invalid binary data 'G'"},
      {"object A: TA\n  S = [a b]\nend\n", "Settings line 2: ',' expected but b found"},
      {"object A: TA\n  C = <\n  X = 1>\nend\n", "Settings line 3: 'item' expected but X found"},
      {"object A: TA\nend\nend\n", "Settings line 3: Text after the end of the object"},
      {"object A: TA\n  N = 12abc\nend\n", "Settings line 2: Invalid number 12a"},
      {"", "Settings line 1: 'object' expected but end of text found"},
  };
  for (const auto& c : cases) {
    try {
      ParseSettings(c.Text);
      ADD_FAILURE() << c.Text;
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), c.Message) << c.Text;
    }
  }
}

// ---------------------------------------------------------------- reading

TEST(ReadSettings, OrderOfPropertiesDecides) {
  TTestRoot baseFirst, gainFirst;
  ReadComponentText(baseFirst, Wrap("  Base = 2\n  Gain = 3\n"));
  ReadComponentText(gainFirst, Wrap("  Gain = 3\n  Base = 2\n"));
  // Base first gives 2 times 3, which is 6. Gain first multiplies the initial 0 and is then
  // overwritten by 2.
  EXPECT_EQ(baseFirst.Value, 6.0);
  EXPECT_EQ(gainFirst.Value, 2.0);
}

// Resources are written with '.', whatever separator the user shows numbers with.
TEST(ReadSettings, NumbersIgnoreTheUsersSeparator) {
  // The separator applies to the whole program, so it is put back before the results are checked.
  // EXPECT_NO_THROW catches an exception from the reader, so the restoring line is reached even
  // then.
  const char saved = DecimalSeparator();
  SetDecimalSeparator(',');
  TTestRoot root;
  EXPECT_NO_THROW(ReadComponentText(root, Wrap("  Rate = 44100.5\n  Precise = 1.5e-3\n")));
  SetDecimalSeparator(saved);
  EXPECT_EQ(root.Rate, 44100.5f);
  // The L suffix matters: 1.5e-3 has no exact binary form, so a value that passed through double
  // would differ where long double is wider.
  EXPECT_EQ(root.Precise, 1.5e-3L);
}

TEST(ReadSettings, ScalarsAndLoadingFlag) {
  TTestRoot root;
  ReadComponentText(root, Wrap("  Caption = 'Vornel ''1'''\n"
                               "  Enabled = True\n"
                               "  Rate = 44100\n"          // integer text into a float
                               "  Big = -9000000000\n"
                               "  Count = 4000000000\n"
                               "  Precise = 1.5e-3\n"
                               "  Mode = tmFast\n"
                               "  Flags = [tmOff, tmFast]\n"
                               "  Picture.Data = {0102\n 03}\n"
                               "  base = 5\n"));           // names match without case
  EXPECT_EQ(root.Name(), "Root");
  EXPECT_EQ(root.Caption, "Vornel '1'");
  EXPECT_TRUE(root.Enabled);
  EXPECT_EQ(root.Rate, 44100.0f);
  // This value doesn't fit into 32 bits, and the count below fits only without a sign, so neither
  // may pass through a plain int.
  EXPECT_EQ(root.Big, -9000000000LL);
  EXPECT_EQ(root.Count, 4000000000u);
  EXPECT_EQ(root.Precise, 1.5e-3L);
  EXPECT_EQ(root.Mode, TTestMode::tmFast);
  EXPECT_EQ(root.Flags, (TTestFlags{TTestMode::tmOff, TTestMode::tmFast}));
  EXPECT_EQ(root.Data, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(root.Value, 5.0);
  // The flag was set while Base was written and is cleared once reading is done.
  EXPECT_TRUE(root.LoadingSeen);
  EXPECT_FALSE(root.Loading());
}

TEST(ReadSettings, ConversionErrors) {
  // The numbers lie just outside the types: 2147483648 is one above the largest int, -1 is below
  // unsigned, and 1e39 exceeds the float range of about 3.4e38. Enumeration names are compared
  // with their case, so tmfast fails, although property names ignore it.
  const struct {
    const char* Body;
    const char* Message;
  } cases[] = {
      {"  Enabled = Yes\n", "Settings line 2: True or False expected but Yes found"},
      {"  Caption = 5\n", "Settings line 2: String expected but 5 found"},
      {"  Base = 1.5\n", "Settings line 2: Integer expected but 1.5 found"},
      {"  Base = 2147483648\n", "Settings line 2: 2147483648 is out of range"},
      {"  Count = -1\n", "Settings line 2: -1 is out of range"},
      {"  Rate = 1e39\n", "Settings line 2: 1e39 is out of range"},
      {"  Rate = 'x'\n", "Settings line 2: Number expected for a floating point property"},
      {"  Mode = tmMedium\n", "Settings line 2: Invalid property value tmMedium"},
      {"  Flags = [tmSlow, tmfast]\n", "Settings line 2: Invalid property value tmfast"},
      {"  Items = 3\n", "Settings line 2: Collection expected but 3 found"},
  };
  for (const auto& c : cases) {
    // A new root for each case keeps an earlier failure from affecting the next one.
    TTestRoot root;
    EXPECT_EQ(MessageOf<EConvertError>(root, Wrap(c.Body)), c.Message) << c.Body;
    EXPECT_FALSE(root.Loading()) << "loading flag left set after a failure";
  }
}

TEST(ReadSettings, UnknownPropertyNamesTheLine) {
  TTestRoot root;
  // The blank line counts: header 1, Base 2, empty 3, Colour 4. Inside a collection the line is
  // that of the item's property, not of the collection.
  EXPECT_EQ(MessageOf<EPropertyError>(root, Wrap("  Base = 1\n\n  Colour = 3\n")),
            "Settings line 4: Property Colour does not exist");
  EXPECT_EQ(MessageOf<EPropertyError>(root, Wrap("  Items = <\n    item\n      Wrong = 1\n    end>\n")),
            "Settings line 4: Property Wrong does not exist");
}

TEST(ReadSettings, CollectionItemsInOrderWithHandlers) {
  TTestRoot root;
  ReadComponentText(root, Wrap("  Items = <\n"
                               "    item\n"
                               "      DisplayName = 'No Filter Here'\n"
                               "      Level = 3\n"
                               "      OnChange = RootNotify\n"
                               "    end\n"
                               "    item\n"
                               "      Gain = -0.25\n"
                               "      DisplayName = 'Telephone'\n"
                               "    end>\n"));
  ASSERT_EQ(root.Items().Count(), 2);
  EXPECT_EQ(root.Item(0)->DisplayName(), "No Filte");  // through the item's own writer
  EXPECT_EQ(root.Item(0)->Level, 3);
  EXPECT_EQ(root.Item(1)->DisplayName(), "Telephon");
  EXPECT_EQ(root.Item(1)->Gain, -0.25f);
  EXPECT_FALSE(root.Item(1)->OnChange.Assigned());
  ASSERT_TRUE(root.Item(0)->OnChange.Assigned());
  // The item has no such handler itself; the name was looked up in the root, which therefore
  // receives the call with the item as sender.
  root.Item(0)->OnChange(root.Item(0));
  EXPECT_EQ(root.Notified, 1);
  EXPECT_EQ(root.LastSender, root.Item(0));
  // Two events are equal when both the method and the object match.
  EXPECT_TRUE(root.Item(0)->OnChange == TNotifyEvent::Bind<&TTestRoot::RootNotify>(&root));

  // A second read replaces the items.
  ReadComponentText(root, Wrap("  Items = <\n    item\n      Level = 9\n    end>\n"));
  ASSERT_EQ(root.Items().Count(), 1);
  EXPECT_EQ(root.Item(0)->Level, 9);
}

TEST(ReadSettings, HandlerBindingByName) {
  TTestRoot root;
  // The name rootvalue is accepted for RootValue, so handler names are matched without regard to
  // case.
  ReadComponentText(root, Wrap("  OnNotify = RootNotify\n  OnValue = rootvalue\n"));
  root.OnNotify(&root);
  EXPECT_EQ(root.Notified, 1);
  root.OnValue(&root, 17);
  EXPECT_EQ(root.Value, 17.0);

  // Handler errors come in three forms: unknown name, known name with another signature, and a
  // value that is no plain name. The quoted RootNotify is refused even though a handler of that
  // name exists.
  EXPECT_EQ(MessageOf<EPropertyError>(root, Wrap("  OnNotify = Missing\n")),
            "Settings line 2: Handler Missing not found");
  EXPECT_EQ(MessageOf<EPropertyError>(root, Wrap("\n  OnNotify = RootValue\n")),
            "Settings line 3: Handler RootValue has the wrong type");
  EXPECT_EQ(MessageOf<EPropertyError>(root, Wrap("  OnNotify = 'RootNotify'\n")),
            "Settings line 2: Handler name expected but RootNotify found");
  // A handler of a derived class is not published by the base root.
  EXPECT_EQ(MessageOf<EPropertyError>(root, Wrap("  OnNotify = DerivedNotify\n")),
            "Settings line 2: Handler DerivedNotify not found");
}

// The handler names come from two levels, one from the derived class and one from its parent, and
// both must bind to the same object.
TEST(ReadSettings, HandlersOfDerivedRootAndItsBase) {
  TDerivedRoot root;
  ReadComponentText(root, "object D: TDerivedRoot\n  OnNotify = DerivedNotify\n  OnValue = RootValue\nend\n");
  root.OnNotify(&root);
  EXPECT_TRUE(root.Derived);
  root.OnValue(&root, 4);
  EXPECT_EQ(root.Value, 4.0);
}

TEST(ReadSettings, ChildObjectsOwnedByRoot) {
  TTestRoot root;
  ReadComponentText(root, Wrap("  object Left1: TTestChild\n"
                               "    Left = 4\n"
                               "    OnClick = RootNotify\n"
                               "  end\n"
                               "  Base = 1\n"));
  ASSERT_EQ(root.ComponentCount(), 1);
  // The cast also checks that the factory of the named class was used, not just that some
  // component has the name.
  auto* child = dynamic_cast<TTestChild*>(root.FindComponent("Left1"));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->Owner(), &root);
  EXPECT_EQ(child->Left, 4);
  EXPECT_TRUE(child->LoadingSeen);
  EXPECT_FALSE(child->Loading());
  child->OnClick(child);  // bound to the root's handler
  EXPECT_EQ(root.LastSender, child);

  // Reading again reuses the child of that name.
  ReadComponentText(root, Wrap("  object Left1: TTestChild\n    Left = 8\n  end\n"));
  EXPECT_EQ(root.ComponentCount(), 1);
  // Reading through the old pointer is possible because the existing child was updated in place;
  // the count of 1 confirms that no second one was created.
  EXPECT_EQ(child->Left, 8);

  EXPECT_EQ(MessageOf<EClassNotFound>(root, Wrap("  object X: TNoSuchClass\n  end\n")),
            "Settings line 2: Class TNoSuchClass not found");
  // A registered class without a component factory cannot be created either.
  EXPECT_EQ(MessageOf<EClassNotFound>(root, Wrap("  object X: TTestRoot\n  end\n")),
            "Settings line 2: Class TTestRoot not found");
}

TEST(ReadSettings, ResourceOfTheClass) {
  TFoo foo;
  try {
    ReadComponentResource(foo, foo.ClassInfo());
    // Fails the test if no exception came, as the message check in the handler would otherwise be
    // skipped unnoticed.
    FAIL();
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), "Resource TFoo not found");
  }
  TEmbeddedRoot embedded;
  ReadComponentResource(embedded, embedded.ClassInfo());
  EXPECT_EQ(embedded.Name(), "EmbeddedRoot");
  // A bracket, a name and a quote form the end of a C++ raw string literal. The caption contains
  // such sequences, and they must arrive unchanged as ordinary text.
  EXPECT_EQ(embedded.Caption, "Text with )vornel\" and )vornel1\" inside");
  EXPECT_EQ(embedded.Base, 3);
}

// A published sub-object, component fields and references on a plain root.
class TSubObject : public TPersistent {
 public:
  // An ordinary field that happens to be called Name; this class is not a component, so it has no
  // component name to confuse it with.
  std::string Name;
  int Size = 0;
  // Only refers to a component that belongs to the root; nothing is freed through this pointer.
  TTestChild* Partner = nullptr;
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassInfo("TSubObject", &TPersistent::StaticClassInfo())
                                       .Field("Name", &TSubObject::Name)
                                       .Field("Size", &TSubObject::Size)
                                       .Field("Partner", &TSubObject::Partner);
    return info;
  }
};

// Publishes a sub-object, two component fields and a plain reference. Component fields are filled
// when an object of the same name is read, while Self takes its value from a property in the text.
class TFieldRoot : public TComponent {
 public:
  TFieldRoot() : TComponent(nullptr) {}
  // Returns the member by reference, so that the reader writes into this object and not into a
  // copy.
  TSubObject& Sub() { return FSub; }
  TTestChild* First = nullptr;
  TTestChild* Second = nullptr;
  TComponent* Self = nullptr;
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassInfo("TFieldRoot", &TComponent::StaticClassInfo())
                                       .SubObject("Sub", &TFieldRoot::Sub)
                                       .Field("Self", &TFieldRoot::Self)
                                       .Component("First", &TFieldRoot::First)
                                       .Component("Second", &TFieldRoot::Second);
    return info;
  }

 private:
  TSubObject FSub;
};

TEST(ReadSettings, SubObjectsFieldsAndReferences) {
  TFieldRoot root;
  ReadComponentText(root,
                    "object R: TFieldRoot\n"
                    "  Sub.Name = 'inner'\n"
                    "  Sub.Size = 7\n"
                    "  Sub.Partner = Second\n"  // a component read later
                    "  Self = R\n"              // the root itself
                    "  object First: TTestChild\n"
                    "    object Nested: TTestChild\n"  // nested objects belong to the root too
                    "    end\n"
                    "  end\n"
                    "  object Second: TTestChild\n"
                    "  end\n"
                    "end\n");
  EXPECT_EQ(root.Sub().Name, "inner");
  EXPECT_EQ(root.Sub().Size, 7);
  ASSERT_NE(root.First, nullptr);
  ASSERT_NE(root.Second, nullptr);
  EXPECT_EQ(root.First->Name(), "First");
  // Second did not exist yet when this property was read, so the reference has to be filled in
  // once the objects are there.
  EXPECT_EQ(root.Sub().Partner, root.Second);
  EXPECT_EQ(root.Self, &root);
  ASSERT_NE(root.FindComponent("Nested"), nullptr);
  EXPECT_EQ(root.FindComponent("Nested")->Owner(), &root);
  // First, Nested and Second all count, since ownership goes to the root even for an object
  // written inside another.
  EXPECT_EQ(root.ComponentCount(), 3);
}

// Resources of a class and its ancestors, ancestors first.
class TLayerA : public TComponent {
 public:
  TLayerA() : TComponent(nullptr) {}
  std::vector<std::string> Seen;
  // Appends instead of replacing, so the list shows both which resources were applied and in what
  // order.
  void SetMark(const std::string& m) { Seen.push_back(m); }
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassInfo("TLayerA", &TComponent::StaticClassInfo())
                                       .Property("Mark", &TLayerA::SetMark)
                                       .SetResource("object A: TLayerA\n  Mark = 'a'\nend\n");
    return info;
  }
};
// Sits between two classes that have resources. The walk through the ancestors must pass over it
// without stopping or failing.
class TLayerB : public TLayerA {
 public:
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassInfo("TLayerB", &TLayerA::StaticClassInfo());  // none of its own
    return info;
  }
};
class TLayerC : public TLayerB {
 public:
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassInfo("TLayerC", &TLayerB::StaticClassInfo())
                                       .SetResource("inherited C: TLayerC\n  Mark = 'c'\nend\n");
    return info;
  }
};

TEST(ReadSettings, InheritedResourcesAncestorsFirst) {
  TLayerC c;
  // The base class given is a limit and is itself left out. With TComponent both resources are
  // applied, ancestor first, so the derived class can override.
  EXPECT_TRUE(ReadInheritedResources(c, TComponent::StaticClassInfo()));
  EXPECT_EQ(c.Seen, (std::vector<std::string>{"a", "c"}));
  TLayerC below;
  EXPECT_TRUE(ReadInheritedResources(below, TLayerA::StaticClassInfo()));  // only below the base
  EXPECT_EQ(below.Seen, (std::vector<std::string>{"c"}));
  TFoo foo;
  // False reports that no class below the limit had a resource; it is not an exception, unlike the
  // request for a single class's resource.
  EXPECT_FALSE(ReadInheritedResources(foo, TComponent::StaticClassInfo()));
}

TEST(ClassRegistry, FindAndInheritance) {
  // Compares addresses: the registry must hand out the one existing description, not a copy.
  EXPECT_EQ(TClassInfo::Find("TTestChild"), &TTestChild::StaticClassInfo());
  EXPECT_EQ(TClassInfo::Find("TComponent"), &TComponent::StaticClassInfo());
  EXPECT_EQ(TClassInfo::Find("TNoSuchClass"), nullptr);
  const TClassInfo& d = TDerivedRoot::StaticClassInfo();
  EXPECT_TRUE(d.InheritsFrom(TComponent::StaticClassInfo()));
  EXPECT_FALSE(TComponent::StaticClassInfo().InheritsFrom(d));
  EXPECT_NE(d.FindProperty("Base"), nullptr);      // inherited
  EXPECT_NE(d.FindProperty("Name"), nullptr);      // from TComponent
  EXPECT_NE(d.FindMethod("RootNotify"), nullptr);
  // Lookup goes up to the ancestors but not down to derived classes.
  EXPECT_EQ(TTestRoot::StaticClassInfo().FindMethod("DerivedNotify"), nullptr);
  // Resources are not inherited by this query; a null pointer means that the class has none of its
  // own.
  EXPECT_EQ(d.Resource(), nullptr);
}

}  // namespace
}  // namespace vornel
