// Settings conversions for enumerations that have a TEnumNames table and for
// TSet of such enumerations: "cgEffect", "[effFlagsHasEditor, bypass]".
// Member names match exactly (case-sensitive), as EnumFromName does.
#pragma once

#include <string>
#include <type_traits>

#include "platform/Sets.h"
#include "platform/Settings.h"

namespace vornel {

namespace settings_detail {
template <class E, class = void>
struct THasEnumNames : std::false_type {};
template <class E>
struct THasEnumNames<E, std::void_t<decltype(TEnumNames<E>::Entries)>> : std::true_type {};

template <class E>
E ReadEnumMember(const std::string& name, int line) {
  E value{};
  if (!EnumFromName(name, value)) SettingsError<EConvertError>(line, "Invalid property value " + name);
  return value;
}
}  // namespace settings_detail

template <class E>
struct TSettingsTraits<E, std::enable_if_t<std::is_enum_v<E> && settings_detail::THasEnumNames<E>::value>> {
  static E Read(const TSettingsValue& value, TSettingsReader&) {
    if (value.Kind != TSettingsValue::TKind::Identifier)
      SettingsError<EConvertError>(value.Line, "Invalid property value " + value.Text);
    return settings_detail::ReadEnumMember<E>(value.Text, value.Line);
  }
};

template <class E, int N>
struct TSettingsTraits<TSet<E, N>> {
  static TSet<E, N> Read(const TSettingsValue& value, TSettingsReader&) {
    if (value.Kind != TSettingsValue::TKind::Set)
      SettingsError<EConvertError>(value.Line, "Set expected but " + value.Text + " found");
    TSet<E, N> set;
    for (const std::string& member : value.Elements) set.Include(settings_detail::ReadEnumMember<E>(member, value.Line));
    return set;
  }
};

}  // namespace vornel
