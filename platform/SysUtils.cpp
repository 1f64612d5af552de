/*
 * Converts numbers to and from text, formats strings, cuts directories from paths and draws
 * pseudo-random numbers. The conversions without a separator argument pass the current decimal
 * separator to the overloads that do the work, so text written under one separator may not parse
 * after it changes. That separator and the random seed are shared by all threads, each in an
 * atomic created on first use. Number text that does not parse raises EConvertError quoting the
 * caller's untrimmed text.
 */
#include "platform/SysUtils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

namespace vornel {

namespace {

// mingw's default printf family is the system runtime's, which cannot print
// long double; its own implementation can.
int VFormat(char* buffer, std::size_t size, const char* format, va_list args) {
#if defined(__MINGW32__)
  return __mingw_vsnprintf(buffer, size, format, args);
#else
  return std::vsnprintf(buffer, size, format, args);
#endif
}

int SFormat(char* buffer, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = VFormat(buffer, size, format, args);
  va_end(args);
  return n;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the caller's characters, valid only as long as they are.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string FloatToStr(long double value) { return FloatToStr(value, DecimalSeparator()); }

// Fifteen significant digits hide binary rounding noise, so 0.1 gives 0.1 and not a long tail.
std::string FloatToStr(long double value, char separator) { return FloatToStrF(value, ffGeneral, 15, 0, separator); }

std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits) {
  return FloatToStrF(value, format, precision, digits, DecimalSeparator());
}

std::string FloatToStrF(long double value, TFloatFormat, int precision, int digits, char separator) {
  // These values leave first because the digit parsing below needs a finite number in exponent
  // form. The zero test also catches negative zero, which loses its sign.
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  precision = std::clamp(precision, 1, 18);
  digits = std::clamp(digits, 0, 4);

  // Precision significant digits, rounded once by the C library: d.ddde[+-]x
  char buf[64];
  // One digit stands before the point, hence precision - 1. Rounding here settles the exponent
  // too: 9.9999 at precision 3 prints as 1.00e+01, giving mantissa 1 and exponent 1, and comes out
  // as 10.
  SFormat(buf, sizeof buf, "%.*Le", precision - 1, value);
  std::string_view text(buf);
  const bool negative = text.front() == '-';
  if (negative) text.remove_prefix(1);
  std::string mantissa;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != 'e'; ++i)
    if (text[i] != '.') mantissa += text[i];
  const int exponent = std::atoi(std::string(text.substr(i + 1)).c_str());
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

  std::string out = negative ? "-" : "";
  // Too small or too large for plain digits: at precision 15, 1e20 has exponent 20 and becomes
  // 1E20.
  if (exponent < -4 || exponent >= precision) {
    out += mantissa[0];
    if (mantissa.size() > 1) {
      out += separator;
      out.append(mantissa, 1, std::string::npos);
    }
    out += 'E';
    if (exponent < 0) out += '-';
    std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
    // For this layout digits is the least width of the exponent: with 4, E20 becomes E0020.
    if (static_cast<int>(e.size()) < digits) e.insert(0, static_cast<std::size_t>(digits) - e.size(), '0');
    out += e;
  } else if (exponent < 0) {
    out += '0';
    out += separator;
    // The zeros between the separator and the first significant digit: 0.00012 has exponent -4, so
    // three zeros precede 12.
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += mantissa;
  } else {
    // Count of digits before the separator. 1234.5 has mantissa 12345 and exponent 3, so four
    // digits go before it and 5 after; 1200 has mantissa 12 and gets two zeros back.
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (mantissa.size() <= whole) {
      out += mantissa;
      out.append(whole - mantissa.size(), '0');
    } else {
      out.append(mantissa, 0, whole);
      out += separator;
      out.append(mantissa, whole, std::string::npos);
    }
  }
  return out;
}

int StrToInt(std::string_view text) {
  const std::string_view t = Trim(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  int base = 10;
  if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  long long magnitude = 0;
  bool any = false, overflow = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    magnitude = magnitude * base + d;
    // Capping the magnitude keeps the next multiplication inside long long however many digits
    // follow; the flag remembers that the true value was lost.
    if (magnitude > (1LL << 32)) overflow = true, magnitude = 1LL << 32;
    any = true;
  }
  const long long value = negative ? -magnitude : magnitude;
  // Hexadecimal text names a bit pattern: $FFFFFFFF is -1.
  const long long high = base == 16 && !negative ? 0xFFFFFFFFLL : std::numeric_limits<int>::max();
  // A sign or prefix without digits, and anything left after the digits, fails here along with
  // values out of range.
  if (!any || i != t.size() || overflow || value > high || value < std::numeric_limits<int>::min())
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  // Going through 32 unsigned bits turns 4294967295 from $FFFFFFFF into -1 and leaves values
  // already in int range unchanged.
  return static_cast<int>(static_cast<std::uint32_t>(value));
}

long double StrToFloat(std::string_view text) { return StrToFloat(text, DecimalSeparator()); }

long double StrToFloat(std::string_view text, char separator) {
  const std::string_view t = Trim(text);
  // Accept exactly [sign] digits [. digits] [e [sign] digits] with at least one mantissa digit.
  std::size_t i = 0, mantissa = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++mantissa;
  std::size_t point = std::string_view::npos;
  if (i < t.size() && t[i] == separator) {
    point = i++;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++mantissa;
  }
  // Digits on either side of the separator are enough: with a comma, both "5," and ",5" pass,
  // while "," alone does not.
  bool ok = mantissa > 0;
  if (ok && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++expDigits;
    ok = expDigits > 0;
  }
  long double value = 0;
  if (ok && i == t.size()) {
    std::string plain(t);
    // The stream below uses the classic locale, which knows only the dot, so "1,5" is handed over
    // as "1.5".
    if (point != std::string_view::npos) plain[point] = '.';
    std::istringstream in{plain};
    in.imbue(std::locale::classic());
    in >> value;
    // Out-of-range text reads as a failure; an overflow is no valid number here.
    ok = !in.fail() && std::isfinite(value);
  } else {
    ok = false;
  }
  if (!ok) throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  return value;
}

// Compares byte by byte under the C locale's case rules, so characters of several bytes are not
// folded as whole letters.
bool SameText(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

namespace {
std::atomic<char>& SeparatorCell() {
  static std::atomic<char> cell{UserLocaleDecimalSeparator()};
  return cell;
}
}  // namespace

// Relaxed order suffices because the character stands alone and no other data is published with
// it.
char DecimalSeparator() noexcept { return SeparatorCell().load(std::memory_order_relaxed); }
void SetDecimalSeparator(char separator) noexcept { SeparatorCell().store(separator, std::memory_order_relaxed); }

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it gets a copy and the original stays fresh
  // for the writing pass.
  va_copy(copy, args);
  const int n = VFormat(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    // One extra byte takes the terminator and is dropped afterwards: for 42 under "%d" the size
    // goes from 3 to 2. An empty result or a formatting error returns an empty string.
    out.resize(static_cast<std::size_t>(n) + 1);
    VFormat(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(args);
  return out;
}

// ---------------------------------------------------------------- files

namespace {
bool IsDelimiter(char c) noexcept {
#if defined(_WIN32)
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}
}  // namespace

// Drops the last name and the whole run of separators before it: "/usr//lib" gives "/usr",
// "/usr/lib/" gives "/usr/lib", and a bare name gives an empty string.
std::string ExtractFileDir(std::string_view path) {
  std::size_t end = path.size();
  while (end > 0 && !IsDelimiter(path[end - 1])) --end;
  if (end == 0) return {};
  std::size_t dir = end - 1;  // the separator itself
  while (dir > 0 && IsDelimiter(path[dir - 1])) --dir;
  // A root keeps its separator: "/" and "C:\".
  if (dir == 0) return std::string(path.substr(0, 1));
#if defined(_WIN32)
  // Without its separator "C:" would mean the drive's current directory, not its root.
  if (dir == 2 && path[1] == ':') return std::string(path.substr(0, 3));
#endif
  return std::string(path.substr(0, dir));
}

std::string SystemErrorText(int errorNumber) {
  // The text may sit in a buffer that a later call overwrites, so it is copied into a string at
  // once.
  const char* text = std::strerror(errorNumber);
  return text ? std::string(text) : Format("System error %d", errorNumber);
}

// ---------------------------------------------------------------- pseudo-random numbers

namespace {
std::atomic<std::uint64_t>& SeedCell() {
  // The seed starts at zero, so a program that never sets it draws the same sequence on each run.
  static std::atomic<std::uint64_t> seed{0};
  return seed;
}
}  // namespace

void Randomize() noexcept {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch();
  SetRandSeed(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) ^
              (static_cast<std::uint64_t>(ticks.count()) << 17));
}

std::uint64_t RandSeed() noexcept { return SeedCell().load(std::memory_order_relaxed); }
void SetRandSeed(std::uint64_t seed) noexcept { SeedCell().store(seed, std::memory_order_relaxed); }

// SplitMix64 steps on the shared seed; the top 32 bits scaled to the range.
std::int32_t Random(std::int32_t range) noexcept {
  // An empty range answers 0 without advancing the seed.
  if (range <= 0) return 0;
  // fetch_add returns the seed before the step, so the constant is added again to get the new
  // state. The atomic step gives concurrent callers different states.
  std::uint64_t z = SeedCell().fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // Both factors fit in 32 bits, so the product cannot overflow, and the result stays below range:
  // an upper half of 0x80000000 with range 6 gives 3.
  return static_cast<std::int32_t>(((z >> 32) * static_cast<std::uint64_t>(range)) >> 32);
}

}  // namespace vornel
