// Settings resources: components are created from a streamed text that lists
// property values in order. Each value is applied through its property's
// writer, so the order in the text decides the outcome (writers re-derive
// dependent state). Event properties name a handler that the root component's
// class publishes; collection properties hold items with their own properties.
//
// Text format (one resource per class, embedded in the binary):
//
//   object VSTModule: TVornelModule
//     Flags = [effFlagsHasEditor, effFlagsCanReplacing]
//     EffectName = 'Vornel'             strings in single quotes, '' for a quote
//     SampleRate = 44100.0              numbers: integer or float text
//     KeysRequired = False              identifiers (True/False for Booleans)
//     OnOpen = VSTModuleOpen            a handler published by the root's class
//     Programs = <                      a collection
//       item
//         DisplayName = 'No Filter'
//       end
//       item
//         DisplayName = 'Telephone'
//       end>
//     Picture.Data = {0A0B0C}            binary data in hex (may span lines)
//     object Child: TChildClass           an owned child component
//       Left = 4
//       Font.Name = 'Arial'              a property of a published sub-object
//       ImageList = Images               a component of the root, by name (nil: none)
//       object Inner: TChildClass         nested: owned by the root as well, read with
//       end                               the enclosing component at hand (controls
//     end                                 take it as their parent)
//   end
//
// Component references are resolved once the whole text is read, so they may
// name a component that comes later. Published component fields of the root
// (TClassInfo::Component) are bound as each component of that name is created.
//
// Comments: from "//" to the end of a line, outside strings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/Classes.h"

namespace vornel {

struct TSettingsProperty;

struct TSettingsValue {
  enum class TKind { Integer, Float, String, Identifier, Set, Collection, Binary };
  TKind Kind = TKind::Identifier;
  std::string Text;                                   // number text, string contents, identifier
  std::vector<std::string> Elements;                  // Set: member identifiers, in order
  std::vector<std::vector<TSettingsProperty>> Items;  // Collection: each item's properties, in order
  std::vector<std::uint8_t> Bytes;                    // Binary
  int Line = 0;
};

struct TSettingsProperty {
  std::string Name;  // may be dotted: "Picture.Data"
  TSettingsValue Value;
  int Line = 0;
};

struct TSettingsObject {
  std::string Name;
  std::string ClassName;
  std::vector<TSettingsProperty> Properties;
  std::vector<TSettingsObject> Children;
  int Line = 0;
};

// Parses a resource text; raises EReadError "Settings line %d: ..." on a syntax error.
TSettingsObject ParseSettings(std::string_view text);

class TSettingsReader;

// Conversion of a settings value into a property's C++ type. Specialised here
// for bool, integers, float, double, long double, std::string, and TEvent
// (binds the named handler of the root); the owner of an enumeration or set
// type specialises it for that type. Raise EConvertError on a mismatch.
// A specialisation provides
//   static T Read(const TSettingsValue& value, TSettingsReader& reader);
// (SettingsError below builds the message with the value's line).
// platform/SettingsEnums.h adds it for every enumeration with TEnumNames and
// every TSet of such an enumeration.
template <class T, class Enable = void>
struct TSettingsTraits;

// Raises E with "Settings line <line>: <message>".
template <class E>
[[noreturn]] void SettingsError(int line, const std::string& message);

using TPropertyWriter = std::function<void(TPersistent& object, const TSettingsValue& value, TSettingsReader& reader)>;

struct TPropertyInfo {
  std::string Name;
  TPropertyWriter Write;
  // Set for a sub-object property ("Font"): its dotted properties
  // ("Font.Name") are written into the object this answers.
  std::function<TPersistent*(TPersistent& object)> SubObject;
};

// A published component field of a root class: bound to the component of
// that name; answers false when the component is not of the field's class.
struct TComponentField {
  std::string Name;
  std::function<bool(TComponent& root, TComponent* component)> Assign;
};

struct TPublishedMethod {
  std::string Name;
  std::type_index Signature;  // typeid(R(A...)) of the handler
  void (*Code)();             // TEvent<R(A...)>::TCode, type-erased
  void* (*Cast)(TObject*);    // the root as the handler's class
};

class TClassInfo {
 public:
  using TItemFactory = TCollectionItem* (*)(TCollection* collection);
  using TComponentFactory = TComponent* (*)(TComponent* owner);

  // Registers the class by name; a copy registers itself in place of its
  // source, so both forms of description work:
  //   static const TClassInfo info = [] { TClassInfo i("TFoo", &TBar::StaticClassInfo()); ...; return i; }();
  //   static const TClassInfo info = TClassInfo("TFoo", &TBar::StaticClassInfo()).Field(...).Handler<...>(...);
  TClassInfo(std::string name, const TClassInfo* parent);
  TClassInfo(const TClassInfo& other);
  TClassInfo& operator=(const TClassInfo&) = delete;
  ~TClassInfo();

  const std::string& Name() const noexcept { return FName; }
  const TClassInfo* Parent() const noexcept { return FParent; }
  bool InheritsFrom(const TClassInfo& other) const noexcept;

  // Builders, used once when a class describes itself.
  TClassInfo& AddProperty(std::string name, TPropertyWriter writer);
  // A property written through a member function taking T (by value or const&).
  template <class C, class T>
  TClassInfo& Property(std::string name, void (C::*setter)(T));
  // A property stored straight into a field.
  template <class C, class T>
  TClassInfo& Field(std::string name, T C::*field);
  // A published sub-object ("Font"): the settings write its properties with
  // dotted names ("Font.Name", "Font.Style").
  template <class C, class S>
  TClassInfo& SubObject(std::string name, S& (C::*getter)());
  // A published component field of a root: set to the root's component of
  // that name when the reader creates it (it stays nil when there is none).
  template <class C, class T>
  TClassInfo& Component(std::string name, T* C::*field);
  // A collection property: the reader fills the collection in place, one
  // Add() per item, each item's properties through its own class's writers.
  template <class C, class Coll>
  TClassInfo& Collection(std::string name, Coll& (C::*getter)());
  // A handler that settings may bind to an event by name.
  template <auto Method>
  TClassInfo& Handler(std::string name);
  TClassInfo& SetResource(const char* text);  // the class's own settings resource
  TClassInfo& SetItemFactory(TItemFactory factory);
  TClassInfo& SetComponentFactory(TComponentFactory factory);

  // Lookups walk the parent chain.
  const TPropertyInfo* FindProperty(std::string_view name) const;
  const TPublishedMethod* FindMethod(std::string_view name) const;
  const TComponentField* FindComponentField(std::string_view name) const;
  const char* Resource() const noexcept { return FResource; }  // own resource only, nullptr when none
  TItemFactory ItemFactory() const noexcept { return FItemFactory; }
  TComponentFactory ComponentFactory() const noexcept { return FComponentFactory; }

  // Registry of published classes by name (for child objects in settings).
  // A class is registered once its StaticClassInfo() has run; see
  // VORNEL_REGISTER_CLASS for classes only ever named in settings.
  static const TClassInfo* Find(std::string_view name);

 private:
  std::string FName;
  const TClassInfo* FParent;
  std::vector<TPropertyInfo> FProperties;
  std::vector<TPublishedMethod> FMethods;
  std::vector<TComponentField> FComponentFields;
  const char* FResource = nullptr;
  TItemFactory FItemFactory = nullptr;
  TComponentFactory FComponentFactory = nullptr;
};

class TSettingsReader {
 public:
  explicit TSettingsReader(TComponent& root) : FRoot(root) {}
  TComponent& Root() const noexcept { return FRoot; }
  // The component whose object encloses the one being read (nullptr while
  // the root's own properties are read): a control takes it as its parent.
  TComponent* Enclosing() const noexcept { return FEnclosing; }
  // Applies the properties to Object through the writers of Object's class,
  // in the listed order; raises EPropertyError "Property %s does not exist"
  // (with the line) for a name the class does not publish.
  void ApplyProperties(TPersistent& object, const std::vector<TSettingsProperty>& properties);
  // Fills a collection in place from a Collection value.
  void ReadCollection(TCollection& collection, const TSettingsValue& value);
  // Binds a handler of the root by name; EPropertyError "Handler %s not found"
  // or "Handler %s has the wrong type".
  const TPublishedMethod& FindHandler(const TSettingsValue& value, std::type_index signature) const;
  // Creates the child objects owned by Root (an existing component of the
  // same name and class is reused), names them, binds the root's published
  // field of that name, and reads their settings with their loading flag
  // set and Enclosing = enclosing (nullptr: Root). EClassNotFound "Class %s
  // not found" for an unregistered class or one without a component factory.
  void ReadComponents(const std::vector<TSettingsObject>& children, TComponent* enclosing = nullptr);
  // A component reference: Assign receives the root's component named by an
  // identifier value (nullptr for nil) once the whole text is read, and
  // answers false when it is not of the expected class ("Component %s is not
  // a %s", with ClassName). EReadError "Component %s not found" when no
  // component of the root has the name.
  void AddReference(const TSettingsValue& value, std::string className,
                    std::function<bool(TComponent* component)> assign);
  // Applies the references gathered so far (ReadComponentText does this).
  void ResolveReferences();

 private:
  void ReadChildren(const std::vector<TSettingsObject>& children);
  struct TReference {
    std::string Name;
    std::string ClassName;
    int Line;
    std::function<bool(TComponent*)> Assign;
  };
  TComponent& FRoot;
  TComponent* FEnclosing = nullptr;
  std::vector<TReference> FReferences;
};

// Reads Class's own resource into Root: parse, then Root.ReadState (apply the
// top object's properties in order and create its children, owned by Root,
// from their classes' component factories). Root's loading flag is set while
// it runs; Root takes the object's name when it has none.
// Raises EResNotFound "Resource %s not found" when Class has no resource.
void ReadComponentResource(TComponent& root, const TClassInfo& cls);
// The same from a text, for tests and tools.
void ReadComponentText(TComponent& root, std::string_view text);
// Reads the resource of every class from just below Base down to Root's own
// class that has one, base first (the settings of an inherited class come
// after those of its ancestors); answers whether any was found.
bool ReadInheritedResources(TComponent& root, const TClassInfo& base);

}  // namespace vornel

// Registers a class at start-up, for classes that only settings name.
#define VORNEL_REGISTER_CLASS(C)                                      \
  namespace {                                                         \
  [[maybe_unused]] const ::vornel::TClassInfo& VornelRegistered_##C = \
      C::StaticClassInfo();                                           \
  }

#include "platform/Settings.inl"
