/*
 * Turns settings text into a tree of objects, properties and values, and writes that tree into
 * live components. TParser builds the tree; ReadComponentText hands it to the root's ReadState
 * together with a TSettingsReader, whose methods write properties, create or reuse child
 * components and queue references by name. The queue is resolved after the whole tree is read,
 * since a reference may name a component that comes later. TClassInfo objects enter themselves in
 * one shared registry by name, so a class must be registered before text that names it is read.
 */
#include "platform/Settings.h"

#include <cctype>
#include <charconv>
#include <map>

namespace vornel {

// ---------------------------------------------------------------- parser

namespace {

enum class TToken { End, Identifier, String, Integer, Float, Symbol };

// Recursive descent with one token of lookahead. FToken is the token not yet consumed: the
// constructor fetches the first, and each Parse method starts on its own first token and leaves
// the one after its construct current. FText is a view, so the text must outlive the parser.
class TParser {
 public:
  explicit TParser(std::string_view text) : FText(text) { Next(); }

  TSettingsObject ParseRoot() {
    TSettingsObject root = ParseObject();
    if (FToken != TToken::End) Error("Text after the end of the object");
    return root;
  }

 private:
  // Reports the line where the current token starts. ParseBinary passes FLine itself for bad
  // digits, because its data may run over many lines while the current token is still '{'.
  [[noreturn]] void Error(const std::string& message) const { SettingsError<EReadError>(FTokenLine, message); }

  // The cast is needed because std::isalpha and std::isalnum are undefined for negative char
  // values.
  static bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
  static bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  // Past the end this gives '\0', so callers can look ahead without checking bounds. Loops that
  // must notice the end compare FPos with the size instead.
  char Peek(std::size_t ahead = 0) const { return FPos + ahead < FText.size() ? FText[FPos + ahead] : '\0'; }

  void SkipBlanks() {
    for (;;) {
      const char c = Peek();
      if (c == '\n') {
        ++FLine;
        ++FPos;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++FPos;
      } else if (c == '/' && Peek(1) == '/') {
        while (FPos < FText.size() && FText[FPos] != '\n') ++FPos;
      } else {
        return;
      }
    }
  }

  // Reads the next token into FToken / FValue.
  void Next() {
    SkipBlanks();
    // Taken after the blanks are skipped, so it is the line of the token and not of the gap before
    // it.
    FTokenLine = FLine;
    FValue.clear();
    if (FPos >= FText.size()) {
      FToken = TToken::End;
      return;
    }
    const char c = Peek();
    // A dot joins two names only when a name follows it: "Font." gives the identifier "Font" and
    // then the symbol '.'.
    if (IsIdentStart(c)) {
      // Dotted names ("Picture.Data") are one identifier.
      while (IsIdentChar(Peek()) || (Peek() == '.' && IsIdentStart(Peek(1)))) FValue += FText[FPos++];
      FToken = TToken::Identifier;
    } else if (c == '\'') {
      ++FPos;
      for (;;) {
        // The end is tested before the character is read, and a line break ends the text in error,
        // so a missing quote is reported on its own line.
        if (FPos >= FText.size() || Peek() == '\n' || Peek() == '\r') Error("Unterminated string");
        const char s = FText[FPos++];
        if (s == '\'') {
          // Two quotes in a row stand for one quote inside the string: 'it''s' yields it's. A
          // single one ends the string.
          if (Peek() != '\'') break;
          ++FPos;
        }
        FValue += s;
      }
      FToken = TToken::String;
    } else if (IsDigit(c) || ((c == '-' || c == '+') && (IsDigit(Peek(1)) || (Peek(1) == '.' && IsDigit(Peek(2))))) ||
               (c == '.' && IsDigit(Peek(1)))) {
      // A sign belongs to the number only when a digit, or a dot and a digit, follows; otherwise
      // it becomes a symbol. The text is collected unconverted, so "-12" stays Integer "-12" while
      // "1." and "1e5" become Float.
      bool isFloat = false;
      if (c == '-' || c == '+') FValue += FText[FPos++];
      while (IsDigit(Peek())) FValue += FText[FPos++];
      if (Peek() == '.') {
        isFloat = true;
        FValue += FText[FPos++];
        while (IsDigit(Peek())) FValue += FText[FPos++];
      }
      if (Peek() == 'e' || Peek() == 'E') {
        isFloat = true;
        FValue += FText[FPos++];
        if (Peek() == '-' || Peek() == '+') FValue += FText[FPos++];
        if (!IsDigit(Peek())) Error("Invalid number " + FValue);
        while (IsDigit(Peek())) FValue += FText[FPos++];
      }
      // Rejects "12abc" as a whole instead of splitting it into a number and a name.
      if (IsIdentChar(Peek())) Error("Invalid number " + FValue + Peek());
      FToken = isFloat ? TToken::Float : TToken::Integer;
    } else {
      FValue = std::string(1, c);
      ++FPos;
      FToken = TToken::Symbol;
    }
  }

  // FValue[0] is read only for a Symbol token, whose FValue holds exactly one character.
  bool IsSymbol(char c) const { return FToken == TToken::Symbol && FValue[0] == c; }
  // Keywords are ordinary identifiers compared without regard to case, so a property cannot be
  // named like a keyword tested before it, such as "end".
  bool IsWord(const char* word) const { return FToken == TToken::Identifier && SameText(FValue, word); }

  std::string Describe() const {
    switch (FToken) {
      case TToken::End: return "end of text";
      case TToken::String: return "'" + FValue + "'";
      default: return FValue;
    }
  }

  void ExpectSymbol(char c) {
    if (!IsSymbol(c)) Error(std::string("'") + c + "' expected but " + Describe() + " found");
    Next();
  }

  std::string ExpectIdentifier(const char* what) {
    if (FToken != TToken::Identifier) Error(std::string(what) + " expected but " + Describe() + " found");
    // Copied first because Next clears FValue.
    std::string name = FValue;
    Next();
    return name;
  }

  // object|inherited Name: TClass ... end   (or an unnamed "object TClass")
  TSettingsObject ParseObject() {
    if (!IsWord("object") && !IsWord("inherited")) Error("'object' expected but " + Describe() + " found");
    TSettingsObject object;
    object.Line = FTokenLine;
    Next();
    // Whether this is the object's name or its class shows only at the next token: with ':' it is
    // the name, without it the class, and Name is then left unset.
    std::string first = ExpectIdentifier("Object name");
    if (IsSymbol(':')) {
      Next();
      object.Name = std::move(first);
      object.ClassName = ExpectIdentifier("Class name");
    } else {
      object.ClassName = std::move(first);
    }
    for (;;) {
      if (FToken == TToken::End) Error("'end' expected but end of text found");
      if (IsWord("end")) {
        Next();
        return object;
      }
      // A nested object consumes its own "end", so the one seen by this loop is its own. Children
      // and properties go into separate lists, each in text order; how they were interleaved is
      // not kept, nor which of the two keywords was used.
      if (IsWord("object") || IsWord("inherited"))
        object.Children.push_back(ParseObject());
      else
        object.Properties.push_back(ParseProperty());
    }
  }

  TSettingsProperty ParseProperty() {
    TSettingsProperty property;
    property.Line = FTokenLine;
    property.Name = ExpectIdentifier("Property name");
    ExpectSymbol('=');
    property.Value = ParseValue();
    return property;
  }

  TSettingsValue ParseValue() {
    TSettingsValue value;
    value.Line = FTokenLine;
    // The simple kinds just set Kind and share the code after the switch, which keeps the text as
    // written for a later conversion. The bracketed kinds return from their own methods. Error
    // does not return, so the End case cannot run on into the next.
    switch (FToken) {
      case TToken::String: value.Kind = TSettingsValue::TKind::String; break;
      case TToken::Integer: value.Kind = TSettingsValue::TKind::Integer; break;
      case TToken::Float: value.Kind = TSettingsValue::TKind::Float; break;
      case TToken::Identifier: value.Kind = TSettingsValue::TKind::Identifier; break;
      case TToken::End: Error("Property value expected but end of text found");
      case TToken::Symbol:
        if (IsSymbol('[')) return ParseSet(value);
        if (IsSymbol('<')) return ParseCollection(value);
        if (IsSymbol('{')) return ParseBinary(value);
        Error("Property value expected but " + Describe() + " found");
    }
    value.Text = FValue;
    Next();
    return value;
  }

  TSettingsValue ParseSet(TSettingsValue& value) {
    value.Kind = TSettingsValue::TKind::Set;
    Next();
    // "[]" is an empty set. After a comma another member is required, so "[a,]" is an error.
    if (!IsSymbol(']')) {
      for (;;) {
        value.Elements.push_back(ExpectIdentifier("Set member"));
        if (IsSymbol(']')) break;
        ExpectSymbol(',');
      }
    }
    Next();
    return value;
  }

  TSettingsValue ParseCollection(TSettingsValue& value) {
    value.Kind = TSettingsValue::TKind::Collection;
    Next();
    // An item holds properties only and ends with its own "end"; "<>" gives a collection without
    // items.
    while (!IsSymbol('>')) {
      if (!IsWord("item")) Error("'item' expected but " + Describe() + " found");
      Next();
      std::vector<TSettingsProperty> item;
      while (!IsWord("end")) {
        if (FToken == TToken::End) Error("'end' expected but end of text found");
        item.push_back(ParseProperty());
      }
      Next();
      value.Items.push_back(std::move(item));
    }
    Next();
    return value;
  }

  // Hex digits up to '}', read straight from the text: blanks and line breaks
  // may separate them.
  TSettingsValue ParseBinary(TSettingsValue& value) {
    // On entry '{' is the current token and FPos stands right behind it. Next must not be called
    // before the closing '}', or it would split the digits into numbers and names.
    value.Kind = TSettingsValue::TKind::Binary;
    int high = -1;
    for (;;) {
      if (FPos >= FText.size()) Error("'}' expected but end of text found");
      const char c = FText[FPos++];
      if (c == '}') break;
      if (c == '\n') {
        ++FLine;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') continue;
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else SettingsError<EReadError>(FLine, std::string("Invalid binary data '") + c + "'");
      if (high < 0) {
        high = d;
      } else {
        // Digits pair up across blanks and line breaks: in "4 F" high becomes 4, then d is 15 and
        // the byte is 79.
        value.Bytes.push_back(static_cast<std::uint8_t>(high * 16 + d));
        high = -1;
      }
    }
    if (high >= 0) SettingsError<EReadError>(FLine, "Binary data with an odd number of digits");
    // FPos is now behind '}', so normal tokens resume here.
    Next();
    return value;
  }

  std::string_view FText;
  std::size_t FPos = 0;
  int FLine = 1;
  TToken FToken = TToken::End;
  std::string FValue;
  int FTokenLine = 1;
};

}  // namespace

TSettingsObject ParseSettings(std::string_view text) { return TParser(text).ParseRoot(); }

// ---------------------------------------------------------------- value conversions

namespace settings_detail {

long double ReadFloat(const TSettingsValue& value) {
  // Integer text is accepted as well, so a floating point property may be written as 3 instead of
  // 3.0.
  if (value.Kind != TSettingsValue::TKind::Float && value.Kind != TSettingsValue::TKind::Integer)
    SettingsError<EConvertError>(value.Line, "Number expected for a floating point property");
  try {
    return StrToFloat(value.Text, '.');
  } catch (const EConvertError& e) {
    // The conversion knows no position, so its message is thrown again with the line of the value.
    SettingsError<EConvertError>(value.Line, e.Message());
  }
}

namespace {
// Magnitude and sign of integer text; false when it does not fit 64 bits.
bool ParseInteger(const std::string& text, bool& negative, unsigned long long& magnitude) {
  std::size_t i = 0;
  negative = false;
  // The sign is removed by hand because std::from_chars accepts no '+', and no '-' for an unsigned
  // type.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, magnitude);
  // The whole rest must be digits: "12x" stops before last and fails, as does a sign with nothing
  // behind it.
  return ec == std::errc() && end == last && first != last;
}
}  // namespace

long long ReadInteger(const TSettingsValue& value, long long low, long long high) {
  if (value.Kind != TSettingsValue::TKind::Integer)
    SettingsError<EConvertError>(value.Line, "Integer expected but " + value.Text + " found");
  bool negative;
  unsigned long long magnitude;
  const bool fits = ParseInteger(value.Text, negative, magnitude);
  // The limit is a magnitude, which suits ranges that contain 0. For low = -128 the unsigned
  // subtraction gives 128, so "-128" passes and "-129" does not. Negating low as a signed number
  // would overflow for the smallest long long.
  const unsigned long long limit = negative ? 0ULL - static_cast<unsigned long long>(low)
                                            : static_cast<unsigned long long>(high);
  if (!fits || magnitude > limit) SettingsError<EConvertError>(value.Line, value.Text + " is out of range");
  // The negation is done unsigned for the same reason; the cast then yields the negative number,
  // down to the smallest one.
  return negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
}

unsigned long long ReadUnsigned(const TSettingsValue& value, unsigned long long high) {
  if (value.Kind != TSettingsValue::TKind::Integer)
    SettingsError<EConvertError>(value.Line, "Integer expected but " + value.Text + " found");
  bool negative;
  unsigned long long magnitude;
  const bool fits = ParseInteger(value.Text, negative, magnitude);
  // fits comes first because magnitude is not set when the text fails to parse. "-0" is accepted,
  // "-1" is not.
  if (!fits || (negative && magnitude != 0) || magnitude > high)
    SettingsError<EConvertError>(value.Line, value.Text + " is out of range");
  return magnitude;
}

}  // namespace settings_detail

bool TSettingsTraits<bool>::Read(const TSettingsValue& value, TSettingsReader&) {
  // Only the bare words count: a quoted 'True' or the number 1 ends in the error below.
  if (value.Kind == TSettingsValue::TKind::Identifier) {
    if (SameText(value.Text, "true")) return true;
    if (SameText(value.Text, "false")) return false;
  }
  SettingsError<EConvertError>(value.Line, "True or False expected but " + value.Text + " found");
}

std::string TSettingsTraits<std::string>::Read(const TSettingsValue& value, TSettingsReader&) {
  if (value.Kind != TSettingsValue::TKind::String)
    SettingsError<EConvertError>(value.Line, "String expected but " + value.Text + " found");
  return value.Text;
}

// ---------------------------------------------------------------- TClassInfo

namespace {
// A static inside the function is built on first use, so class descriptions that are themselves
// static objects can register in whatever order they are constructed. std::less<> lets Find search
// by string_view. The map does not own the descriptions it points to.
std::map<std::string, const TClassInfo*, std::less<>>& Registry() {
  static std::map<std::string, const TClassInfo*, std::less<>> registry;
  return registry;
}
}  // namespace

TClassInfo::TClassInfo(std::string name, const TClassInfo* parent) : FName(std::move(name)), FParent(parent) {
  // A later description with the same name takes over the entry.
  Registry()[FName] = this;
}

// A copy registers itself in place of its source, so the entry stays valid when a temporary
// description is copied and then destroyed.
TClassInfo::TClassInfo(const TClassInfo& other)
    : FName(other.FName),
      FParent(other.FParent),
      FProperties(other.FProperties),
      FMethods(other.FMethods),
      FComponentFields(other.FComponentFields),
      FResource(other.FResource),
      FItemFactory(other.FItemFactory),
      FComponentFactory(other.FComponentFactory) {
  Registry()[FName] = this;
}

TClassInfo::~TClassInfo() {
  auto& registry = Registry();
  const auto it = registry.find(FName);
  // Removes the entry only while it still points here. If A was copied to B, the entry belongs to
  // B and A's destruction leaves it alone.
  if (it != registry.end() && it->second == this) registry.erase(it);
}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const noexcept {
  // Descriptions are compared by address, not by name, and a class counts as inheriting from
  // itself.
  for (const TClassInfo* c = this; c; c = c->FParent)
    if (c == &other) return true;
  return false;
}

TClassInfo& TClassInfo::AddProperty(std::string name, TPropertyWriter writer) {
  // The null third member is SubObject, so WriteProperty does not follow a dotted name through
  // this property. Returning *this lets calls be chained.
  FProperties.push_back(TPropertyInfo{std::move(name), std::move(writer), nullptr});
  return *this;
}

TClassInfo& TClassInfo::SetResource(const char* text) {
  FResource = text;
  return *this;
}

TClassInfo& TClassInfo::SetItemFactory(TItemFactory factory) {
  FItemFactory = factory;
  return *this;
}

TClassInfo& TClassInfo::SetComponentFactory(TComponentFactory factory) {
  FComponentFactory = factory;
  return *this;
}

// Names are matched without regard to case, as the settings language does.
const TPropertyInfo* TClassInfo::FindProperty(std::string_view name) const {
  // The search goes from the class up to its ancestors, so a derived class's property hides an
  // inherited one of the same name.
  for (const TClassInfo* c = this; c; c = c->FParent)
    for (const TPropertyInfo& p : c->FProperties)
      if (SameText(p.Name, name)) return &p;
  return nullptr;
}

const TPublishedMethod* TClassInfo::FindMethod(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->FParent)
    for (const TPublishedMethod& m : c->FMethods)
      if (SameText(m.Name, name)) return &m;
  return nullptr;
}

const TComponentField* TClassInfo::FindComponentField(std::string_view name) const {
  for (const TClassInfo* c = this; c; c = c->FParent)
    for (const TComponentField& f : c->FComponentFields)
      if (SameText(f.Name, name)) return &f;
  return nullptr;
}

const TClassInfo* TClassInfo::Find(std::string_view name) {
  const auto& registry = Registry();
  // Unlike the member lookups above, this one needs the exact spelling, including case.
  const auto it = registry.find(name);
  return it == registry.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- TSettingsReader

namespace {
// The writer of a possibly dotted name: a property registered under the
// whole name ("Picture.Data") first, else the path through sub-objects.
void WriteProperty(TPersistent& object, std::string_view name, const TSettingsProperty& property,
                   TSettingsReader& reader) {
  const TClassInfo& cls = object.ClassInfo();
  if (const TPropertyInfo* info = cls.FindProperty(name)) {
    info->Write(object, property.Value, reader);
    return;
  }
  // For "Font.Color" without a property of that full name, the object behind "Font" is fetched and
  // the search starts again there with "Color". Each round drops one part of the name, so the
  // recursion ends.
  const std::size_t dot = name.find('.');
  if (dot != std::string_view::npos) {
    const TPropertyInfo* info = cls.FindProperty(name.substr(0, dot));
    if (info && info->SubObject) {
      TPersistent* sub = info->SubObject(object);
      if (sub) {
        WriteProperty(*sub, name.substr(dot + 1), property, reader);
        return;
      }
    }
  }
  // Reached for an unknown name, a property without sub-object and a null sub-object alike.
  // property is passed down unchanged, so the message shows the full dotted name.
  SettingsError<EPropertyError>(property.Line, "Property " + property.Name + " does not exist");
}
}  // namespace

void TSettingsReader::ApplyProperties(TPersistent& object, const std::vector<TSettingsProperty>& properties) {
  for (const TSettingsProperty& property : properties) WriteProperty(object, property.Name, property, *this);
}

void TSettingsReader::AddReference(const TSettingsValue& value, std::string className,
                                   std::function<bool(TComponent*)> assign) {
  if (value.Kind != TSettingsValue::TKind::Identifier)
    SettingsError<EConvertError>(value.Line, "Component name expected but " + value.Text + " found");
  // "nil" needs no lookup and is assigned at once; other names wait for ResolveReferences.
  if (SameText(value.Text, "nil")) {
    assign(nullptr);
    return;
  }
  FReferences.push_back(TReference{value.Text, std::move(className), value.Line, std::move(assign)});
}

void TSettingsReader::ResolveReferences() {
  // The queue is moved to a local list, so a reference added by an Assign call goes into the
  // emptied member and cannot disturb this loop.
  std::vector<TReference> references = std::move(FReferences);
  FReferences.clear();
  for (const TReference& r : references) {
    TComponent* component = FRoot.FindComponent(r.Name);
    // The root is checked separately, after its components, so a component with the same name is
    // preferred.
    if (!component && SameText(FRoot.Name(), r.Name)) component = &FRoot;
    if (!component) SettingsError<EReadError>(r.Line, "Component " + r.Name + " not found");
    // Assign answers false when the component does not have the wanted class.
    if (!r.Assign(component)) SettingsError<EReadError>(r.Line, "Component " + r.Name + " is not a " + r.ClassName);
  }
}

void TSettingsReader::ReadCollection(TCollection& collection, const TSettingsValue& value) {
  if (value.Kind != TSettingsValue::TKind::Collection)
    SettingsError<EConvertError>(value.Line, "Collection expected but " + value.Text + " found");
  collection.BeginUpdate();
  try {
    // The items in the text replace those already there. BeginUpdate is matched by EndUpdate on
    // the error path as well.
    collection.Clear();
    for (const auto& item : value.Items) ApplyProperties(*collection.Add(), item);
  } catch (...) {
    collection.EndUpdate();
    throw;
  }
  collection.EndUpdate();
}

const TPublishedMethod& TSettingsReader::FindHandler(const TSettingsValue& value, std::type_index signature) const {
  if (value.Kind != TSettingsValue::TKind::Identifier)
    SettingsError<EPropertyError>(value.Line, "Handler name expected but " + value.Text + " found");
  // Handlers are looked up in the root's class, not in that of the component being read. The
  // recorded signature must match exactly.
  const TPublishedMethod* method = FRoot.ClassInfo().FindMethod(value.Text);
  if (!method) SettingsError<EPropertyError>(value.Line, "Handler " + value.Text + " not found");
  if (method->Signature != signature)
    SettingsError<EPropertyError>(value.Line, "Handler " + value.Text + " has the wrong type");
  return *method;
}

void TSettingsReader::ReadComponents(const std::vector<TSettingsObject>& children, TComponent* enclosing) {
  // Restored on both ways out, so a nested call does not change the enclosing component of its
  // caller. A null argument stands for the root.
  TComponent* const saved = FEnclosing;
  FEnclosing = enclosing ? enclosing : &FRoot;
  try {
    ReadChildren(children);
  } catch (...) {
    FEnclosing = saved;
    throw;
  }
  FEnclosing = saved;
}

void TSettingsReader::ReadChildren(const std::vector<TSettingsObject>& children) {
  TComponent* const enclosing = FEnclosing;
  for (const TSettingsObject& child : children) {
    // Set again for each child, whatever reading the one before did to it.
    FEnclosing = enclosing;
    const TClassInfo* cls = TClassInfo::Find(child.ClassName);
    // A registered class without a component factory cannot be created from text and counts as not
    // found.
    if (!cls || !cls->ComponentFactory())
      SettingsError<EClassNotFound>(child.Line, "Class " + child.ClassName + " not found");
    TComponent* component = FRoot.FindComponent(child.Name);
    // A component of the same name and exactly the same class is reused, so a later text can
    // change what an earlier one created. Otherwise a new one is made.
    if (!component || &component->ClassInfo() != cls) {
      component = cls->ComponentFactory()(&FRoot);  // owned by the root from here on
      if (!child.Name.empty()) component->SetName(child.Name);
    }
    // The root's field is set before ReadState, so it already points to the component while its
    // state is read.
    if (const TComponentField* field = FRoot.ClassInfo().FindComponentField(child.Name))
      if (!field->Assign(FRoot, component))
        SettingsError<EReadError>(child.Line, "Field " + field->Name + " cannot hold a " + child.ClassName);
    // The earlier flag is put back rather than false, because the component may already have been
    // loading.
    const bool wasLoading = component->Loading();
    component->SetLoading(true);
    try {
      component->ReadState(*this, child);
    } catch (...) {
      component->SetLoading(wasLoading);
      throw;
    }
    component->SetLoading(wasLoading);
  }
}

// ---------------------------------------------------------------- reading a root

void ReadComponentText(TComponent& root, std::string_view text) {
  // Parsing comes before the root is touched, so a syntax error leaves it unchanged. Later errors
  // restore the loading flag but not the properties written so far.
  const TSettingsObject object = ParseSettings(text);
  TSettingsReader reader(root);
  const bool wasLoading = root.Loading();
  root.SetLoading(true);
  try {
    // A root that already has a name keeps it, also when several resources are read into it.
    if (root.Name().empty()) root.SetName(object.Name);
    root.ReadState(reader, object);
    // Must follow ReadState, when all components exist, and runs while the root still counts as
    // loading.
    reader.ResolveReferences();
  } catch (...) {
    root.SetLoading(wasLoading);
    throw;
  }
  root.SetLoading(wasLoading);
}

bool ReadInheritedResources(TComponent& root, const TClassInfo& base) {
  std::vector<const TClassInfo*> chain;  // the root's class up to just below base
  for (const TClassInfo* c = &root.ClassInfo(); c && c != &base; c = c->Parent()) chain.push_back(c);
  bool found = false;
  // Read from the ancestor down, so a derived class's text overrides inherited values. For C
  // derived from B derived from base, chain is {C, B} and B is read first; base itself is left
  // out.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // A class without a resource is skipped here, while ReadComponentResource would throw for it.
    if (!(*it)->Resource()) continue;
    found = true;
    ReadComponentResource(root, **it);
  }
  return found;
}

void ReadComponentResource(TComponent& root, const TClassInfo& cls) {
  const char* text = cls.Resource();
  if (!text) throw EResNotFound(Format("Resource %s not found", cls.Name().c_str()));
  ReadComponentText(root, text);
}

}  // namespace vornel
