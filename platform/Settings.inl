// Template parts of platform/Settings.h.
#pragma once

#include <functional>
#include <limits>
#include <type_traits>
#include <typeinfo>

namespace vornel {

template <class E>
[[noreturn]] void SettingsError(int line, const std::string& message) {
  throw E("Settings line " + std::to_string(line) + ": " + message);
}

namespace settings_detail {

// Number text of a settings value as long double; integer text is accepted.
long double ReadFloat(const TSettingsValue& value);
// Integer text of a settings value, checked against [low, high].
long long ReadInteger(const TSettingsValue& value, long long low, long long high);
unsigned long long ReadUnsigned(const TSettingsValue& value, unsigned long long high);

template <class C>
C& Target(TPersistent& object, const std::string& property) {
  auto* target = dynamic_cast<C*>(&object);
  if (!target)
    throw EPropertyError("Property " + property + " applied to a " + object.ClassName());
  return *target;
}

// A pointer to a component class: written as a reference to a component of
// the root, resolved when the whole text is read.
template <class T>
constexpr bool IsComponentPointer =
    std::is_pointer_v<T> && std::is_base_of_v<TComponent, std::remove_cv_t<std::remove_pointer_t<T>>>;

template <class T>
std::function<bool(TComponent*)> ReferenceAssigner(std::function<void(T)> store) {
  return [store](TComponent* component) {
    T target = nullptr;
    if (component) {
      target = dynamic_cast<T>(component);
      if (!target) return false;
    }
    store(target);
    return true;
  };
}

template <class T>
std::string ReferenceClassName() {
  using TTarget = std::remove_cv_t<std::remove_pointer_t<T>>;
  if constexpr (requires { TTarget::StaticClassInfo(); })
    return TTarget::StaticClassInfo().Name();
  else
    return "component";
}

template <class M>
struct TMethodTraits;
template <class R, class C, class... A>
struct TMethodTraits<R (C::*)(A...)> {
  using TClass = C;
  using TSignature = R(A...);
};
template <class R, class C, class... A>
struct TMethodTraits<R (C::*)(A...) noexcept> : TMethodTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct TMethodTraits<R (C::*)(A...) const> : TMethodTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct TMethodTraits<R (C::*)(A...) const noexcept> : TMethodTraits<R (C::*)(A...)> {};

}  // namespace settings_detail

// ---------------------------------------------------------------- traits

template <>
struct TSettingsTraits<bool> {
  static bool Read(const TSettingsValue& value, TSettingsReader&);
};

template <class T>
struct TSettingsTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static T Read(const TSettingsValue& value, TSettingsReader&) {
    if constexpr (std::is_signed_v<T>)
      return static_cast<T>(settings_detail::ReadInteger(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    else
      return static_cast<T>(settings_detail::ReadUnsigned(value, std::numeric_limits<T>::max()));
  }
};

template <class T>
struct TSettingsTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static T Read(const TSettingsValue& value, TSettingsReader&) {
    const long double v = settings_detail::ReadFloat(value);
    if constexpr (!std::is_same_v<T, long double>) {
      if (v > std::numeric_limits<T>::max() || v < std::numeric_limits<T>::lowest())
        SettingsError<EConvertError>(value.Line, value.Text + " is out of range");
    }
    return static_cast<T>(v);
  }
};

template <>
struct TSettingsTraits<std::string> {
  static std::string Read(const TSettingsValue& value, TSettingsReader&);
};

template <class R, class... A>
struct TSettingsTraits<TEvent<R(A...)>> {
  static TEvent<R(A...)> Read(const TSettingsValue& value, TSettingsReader& reader) {
    const TPublishedMethod& method = reader.FindHandler(value, typeid(R(A...)));
    void* data = method.Cast(&reader.Root());
    if (!data) SettingsError<EPropertyError>(value.Line, "Handler " + value.Text + " has the wrong type");
    return TEvent<R(A...)>(data, reinterpret_cast<typename TEvent<R(A...)>::TCode>(method.Code));
  }
};

// ---------------------------------------------------------------- builders

template <class C, class T>
TClassInfo& TClassInfo::Property(std::string name, void (C::*setter)(T)) {
  using TValue = std::remove_cv_t<std::remove_reference_t<T>>;
  std::string property = name;
  return AddProperty(std::move(name), [setter, property](TPersistent& object, const TSettingsValue& value,
                                                         TSettingsReader& reader) {
    C& target = settings_detail::Target<C>(object, property);
    if constexpr (settings_detail::IsComponentPointer<TValue>) {
      C* at = &target;
      reader.AddReference(value, settings_detail::ReferenceClassName<TValue>(),
                          settings_detail::ReferenceAssigner<TValue>([at, setter](TValue v) { (at->*setter)(v); }));
    } else {
      (target.*setter)(TSettingsTraits<TValue>::Read(value, reader));
    }
  });
}

template <class C, class T>
TClassInfo& TClassInfo::Field(std::string name, T C::*field) {
  std::string property = name;
  return AddProperty(std::move(name), [field, property](TPersistent& object, const TSettingsValue& value,
                                                        TSettingsReader& reader) {
    C& target = settings_detail::Target<C>(object, property);
    if constexpr (settings_detail::IsComponentPointer<T>) {
      C* at = &target;
      reader.AddReference(value, settings_detail::ReferenceClassName<T>(),
                          settings_detail::ReferenceAssigner<T>([at, field](T v) { at->*field = v; }));
    } else {
      target.*field = TSettingsTraits<T>::Read(value, reader);
    }
  });
}

template <class C, class S>
TClassInfo& TClassInfo::SubObject(std::string name, S& (C::*getter)()) {
  static_assert(std::is_base_of_v<TPersistent, S>, "a sub-object is a TPersistent");
  std::string property = name;
  AddProperty(std::move(name), [property](TPersistent&, const TSettingsValue& value, TSettingsReader&) {
    SettingsError<EPropertyError>(value.Line, "Property " + property + " is written through its own properties");
  });
  FProperties.back().SubObject = [getter, property](TPersistent& object) -> TPersistent* {
    return &(settings_detail::Target<C>(object, property).*getter)();
  };
  return *this;
}

template <class C, class T>
TClassInfo& TClassInfo::Component(std::string name, T* C::*field) {
  static_assert(std::is_base_of_v<TComponent, T>, "a component field points to a component");
  FComponentFields.push_back(TComponentField{std::move(name), [field](TComponent& root, TComponent* component) {
                                               auto* owner = dynamic_cast<C*>(&root);
                                               if (!owner) return true;  // a root of another class: nothing to bind
                                               T* target = dynamic_cast<T*>(component);
                                               if (component && !target) return false;
                                               owner->*field = target;
                                               return true;
                                             }});
  return *this;
}

template <class C, class Coll>
TClassInfo& TClassInfo::Collection(std::string name, Coll& (C::*getter)()) {
  static_assert(std::is_base_of_v<TCollection, Coll>, "a collection property answers a TCollection");
  std::string property = name;
  return AddProperty(std::move(name), [getter, property](TPersistent& object, const TSettingsValue& value,
                                                         TSettingsReader& reader) {
    C& target = settings_detail::Target<C>(object, property);
    reader.ReadCollection((target.*getter)(), value);
  });
}

template <auto Method>
TClassInfo& TClassInfo::Handler(std::string name) {
  using TTraits = settings_detail::TMethodTraits<decltype(Method)>;
  using C = typename TTraits::TClass;
  using TSig = typename TTraits::TSignature;
  using TEventType = TEvent<TSig>;
  const typename TEventType::TCode code = TEventType::template Bind<Method, C>(nullptr).Code;
  FMethods.push_back(TPublishedMethod{
      std::move(name), std::type_index(typeid(TSig)), reinterpret_cast<void (*)()>(code),
      [](TObject* object) -> void* { return static_cast<void*>(dynamic_cast<C*>(object)); }});
  return *this;
}

}  // namespace vornel
