// Exceptions carrying the system's English messages, and text helpers.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace vornel {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

#define VORNEL_EXCEPTION(Name, Base) \
  class Name : public Base {         \
   public:                           \
    using Base::Base;                \
  };

VORNEL_EXCEPTION(EListError, Exception)         // collection and list index failures
VORNEL_EXCEPTION(EResNotFound, Exception)       // "Resource %s not found"
VORNEL_EXCEPTION(EReadError, Exception)         // malformed settings resource or stream read past its end
VORNEL_EXCEPTION(EClassNotFound, EReadError)    // "Class %s not found": settings name an unregistered class
VORNEL_EXCEPTION(EWriteError, Exception)        // stream write failure
VORNEL_EXCEPTION(EConvertError, Exception)      // "Cannot assign a %s to a %s", bad number text
VORNEL_EXCEPTION(EPropertyError, Exception)     // unknown property or handler name in settings
VORNEL_EXCEPTION(EFOpenError, Exception)        // file stream cannot be opened
VORNEL_EXCEPTION(EFCreateError, EFOpenError)    // file cannot be created: names the file and the system's reason
VORNEL_EXCEPTION(EInvalidOperation, Exception)
VORNEL_EXCEPTION(EOutOfResources, Exception)

// The decimal separator numbers are shown and read with: the user's locale,
// read once on first use; SetDecimalSeparator overrides it (a test, a host
// that wants another).
char DecimalSeparator() noexcept;
void SetDecimalSeparator(char separator) noexcept;
// The user's locale's separator as the system reports it ('.' when it has none).
char UserLocaleDecimalSeparator() noexcept;

// The general float-to-text rule used wherever the system shows a number:
// 15 significant digits, fixed notation unless the exponent is below -4 or at
// least 15, trailing zeros (and a bare separator) dropped.
// Examples: 1000 -> "1000", 0.5 -> "0.5", 1e20 -> "1E20", 1.5e-7 -> "1.5E-7".
std::string FloatToStr(long double value);
std::string FloatToStr(long double value, char separator);

// The general format of FloatToStrF: Precision significant digits (1..18),
// fixed notation unless the exponent is below -4 or at least Precision, then
// scientific with at least Digits exponent digits (0..4); trailing zeros and
// a bare separator dropped. FloatToStr is the general format with 15 digits.
// Examples with Precision 5: 1234.5678 -> "1234.6", 22050 -> "22050",
// 123456 -> "1.2346E5".
enum TFloatFormat : std::uint8_t { ffGeneral };
std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits);
std::string FloatToStrF(long double value, TFloatFormat format, int precision, int digits, char separator);

// Parses an integer / a float; raise EConvertError with "'%s' is not a valid
// integer value" / "'%s' is not a valid floating point value". StrToFloat
// without a separator reads host and user text (DecimalSeparator); settings
// resources are always written with '.'.
int StrToInt(std::string_view text);
long double StrToFloat(std::string_view text);
long double StrToFloat(std::string_view text, char separator);

// ASCII case-insensitive equality, as names in the settings language and
// component names compare.
bool SameText(std::string_view a, std::string_view b) noexcept;

// printf-style formatting into std::string; the C99 forms (%lld, %Lf, %zu)
// on every target (mingw builds use its own printf, not the system one).
std::string Format(const char* format, ...)
#if defined(__MINGW32__)
    __attribute__((format(gnu_printf, 1, 2)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// ---------------------------------------------------------------- files and the process

// The folder separator of the target ('\\' on Windows, where '/' is read too).
#if defined(_WIN32)
inline constexpr char PathDelimiter = '\\';
#else
inline constexpr char PathDelimiter = '/';
#endif

// The full path of the running process's executable file (for a library
// loaded into a host: the host's executable). Empty when the system cannot
// tell.
std::string ExecutableFileName();
// The folder part of a path, without a trailing separator ("" for a bare name;
// a root keeps its separator: "/", "C:\\").
std::string ExtractFileDir(std::string_view path);
// An existing file that is not a folder.
bool FileExists(const std::string& fileName);
// Removes a file; false when it could not be removed.
bool RemoveFile(const std::string& fileName) noexcept;
// Renames From to To, replacing an existing To in one step; false with the
// system's error set (errno) when it fails.
bool RenameFileReplacing(const std::string& from, const std::string& to) noexcept;
// The system's text for a C runtime error number (errno).
std::string SystemErrorText(int errorNumber);

// ---------------------------------------------------------------- pseudo-random numbers

// Re-seeds the process's pseudo-random generator from the clock.
void Randomize() noexcept;
// The current seed, and setting it for a reproducible sequence.
std::uint64_t RandSeed() noexcept;
void SetRandSeed(std::uint64_t seed) noexcept;
// A pseudo-random integer in [0, range) (0 when range <= 0). Any thread.
std::int32_t Random(std::int32_t range) noexcept;

}  // namespace vornel
