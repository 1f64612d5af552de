// Small sets of enumeration members and name tables for enumerations.
//
// TSet<E, N> holds members of an enumeration whose ordinals run 0..N-1; member
// n is bit n of the set's integer image, which is the form in which flag sets
// cross binary interfaces (the effect flags, can-do sets, processor features).
// The image type is the smallest unsigned integer holding N bits.
//
// TEnumNames<E> is specialised next to an enumeration with its member names,
// so settings text such as "cgEffect" or "effFlagsHasEditor" can be turned into
// values and back without each reader keeping its own list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <type_traits>

namespace vornel {

namespace sets_detail {
template <int N>
using TImageFor = std::conditional_t<
    (N <= 8), std::uint8_t,
    std::conditional_t<(N <= 16), std::uint16_t,
                       std::conditional_t<(N <= 32), std::uint32_t, std::uint64_t>>>;
}  // namespace sets_detail

template <class E, int N>
class TSet {
  static_assert(std::is_enum_v<E>, "TSet holds enumeration members");
  static_assert(N > 0 && N <= 64, "TSet holds at most 64 members");

 public:
  using TElement = E;
  using TImage = sets_detail::TImageFor<N>;
  static constexpr int Count = N;
  // The bits that stand for members; an image never carries others.
  static constexpr TImage Mask =
      N == 64 ? static_cast<TImage>(~std::uint64_t{0})
              : static_cast<TImage>((std::uint64_t{1} << N) - 1);

  constexpr TSet() noexcept = default;
  constexpr TSet(std::initializer_list<E> members) noexcept {
    for (E m : members) Include(m);
  }

  // Bits that name no member are dropped: they cannot be represented.
  static constexpr TSet FromImage(std::uint64_t image) noexcept {
    TSet s;
    s.FBits = static_cast<TImage>(image & Mask);
    return s;
  }
  constexpr TImage Image() const noexcept { return FBits; }

  // A value outside 0..N-1 is no member: including it does nothing and it is
  // never contained.
  constexpr void Include(E m) noexcept { FBits = static_cast<TImage>(FBits | Bit(m)); }
  constexpr void Exclude(E m) noexcept { FBits = static_cast<TImage>(FBits & ~Bit(m)); }
  constexpr bool Contains(E m) const noexcept { return Bit(m) != 0 && (FBits & Bit(m)) != 0; }
  constexpr bool Empty() const noexcept { return FBits == 0; }
  constexpr int Size() const noexcept {
    int n = 0;
    for (TImage b = FBits; b; b = static_cast<TImage>(b & (b - 1))) ++n;
    return n;
  }

  friend constexpr TSet operator|(TSet a, TSet b) noexcept { return FromImage(a.FBits | b.FBits); }
  friend constexpr TSet operator&(TSet a, TSet b) noexcept { return FromImage(a.FBits & b.FBits); }
  friend constexpr TSet operator-(TSet a, TSet b) noexcept {
    return FromImage(a.FBits & static_cast<TImage>(~b.FBits));
  }
  friend constexpr TSet operator|(TSet a, E m) noexcept {
    a.Include(m);
    return a;
  }
  constexpr TSet& operator|=(TSet b) noexcept { return *this = *this | b; }
  constexpr TSet& operator&=(TSet b) noexcept { return *this = *this & b; }
  constexpr TSet& operator-=(TSet b) noexcept { return *this = *this - b; }
  friend constexpr bool operator==(TSet a, TSet b) noexcept { return a.FBits == b.FBits; }

 private:
  static constexpr TImage Bit(E m) noexcept {
    const auto n = static_cast<long long>(static_cast<std::underlying_type_t<E>>(m));
    return (n >= 0 && n < N) ? static_cast<TImage>(std::uint64_t{1} << n) : TImage{0};
  }

  TImage FBits = 0;
};

// One member of a name table.
template <class E>
struct TEnumEntry {
  std::string_view Name;
  E Value;
};

// Specialise with `static constexpr TEnumEntry<E> Entries[] = {...};` listing
// every member in declaration order.
template <class E>
struct TEnumNames;

#define VORNEL_ENUM_ENTRY(E, member) ::vornel::TEnumEntry<E> { #member, E::member }

template <class E>
constexpr std::size_t EnumCount() noexcept {
  return std::size(TEnumNames<E>::Entries);
}

// The member's name; empty for a value that names no member.
template <class E>
constexpr std::string_view EnumName(E value) noexcept {
  for (const auto& entry : TEnumNames<E>::Entries)
    if (entry.Value == value) return entry.Name;
  return {};
}

// Exact, case-sensitive match of a member name; value is left alone when the
// name is unknown.
template <class E>
constexpr bool EnumFromName(std::string_view name, E& value) noexcept {
  for (const auto& entry : TEnumNames<E>::Entries)
    if (entry.Name == name) {
      value = entry.Value;
      return true;
    }
  return false;
}

}  // namespace vornel
