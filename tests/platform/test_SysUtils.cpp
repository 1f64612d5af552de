#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/SysUtils.h"

namespace vornel {
namespace {

struct TFloatCase {
  long double Value;
  const char* Text;
};

// Expected texts worked out by hand from the rule: 15 significant digits,
// fixed for decimal exponents -4..14, trailing zeros dropped.
const TFloatCase kFloatCases[] = {
    {0.0L, "0"},
    {1.0L, "1"},
    {-1.0L, "-1"},
    {0.5L, "0.5"},
    {1000.0L, "1000"},
    {20000.0L, "20000"},
    {22050.0L, "22050"},
    {1.0L / 3.0L, "0.333333333333333"},
    {-2.0L / 3.0L, "-0.666666666666667"},
    {1e-5L, "1E-5"},
    {5e-5L, "5E-5"},
    {1.5e-7L, "1.5E-7"},
    {0.0001L, "0.0001"},
    {0.00012345L, "0.00012345"},
    {1e15L, "1E15"},
    {1e20L, "1E20"},
    {999999999999999.0L, "999999999999999"},
    {123456789012345678.0L, "1.23456789012346E17"},
    {-1.25e-10L, "-1.25E-10"},
    {3.14159265358979323846L, "3.14159265358979"},
    {9.9999999999999999e14L, "1E15"},  // rounds up into exponent form
    {100.25L, "100.25"},
};

TEST(FloatToStr, Table) {
  for (const auto& c : kFloatCases) EXPECT_EQ(FloatToStr(c.Value), c.Text) << static_cast<double>(c.Value);
}

TEST(FloatToStr, SingleIsWidenedExactly) {
  EXPECT_EQ(FloatToStr(static_cast<long double>(0.1f)), "0.100000001490116");
  EXPECT_EQ(FloatToStr(static_cast<long double>(3473.54f)), "3473.5400390625");
}

TEST(FloatToStr, NonFinite) {
  EXPECT_EQ(FloatToStr(std::numeric_limits<long double>::infinity()), "INF");
  EXPECT_EQ(FloatToStr(-std::numeric_limits<long double>::infinity()), "-INF");
  EXPECT_EQ(FloatToStr(std::numeric_limits<long double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FloatToStr(-0.0L), "0");
}

// The general format with fewer digits, as the editor's label shows its
// frequencies: worked out by hand, Precision significant digits, fixed while
// the exponent lies in -4 .. Precision - 1, at least Digits exponent digits.
TEST(FloatToStrF, GeneralFormatWithPrecisionAndExponentDigits) {
  const struct {
    long double Value;
    int Precision, Digits;
    const char* Text;
  } cases[] = {
      {20.0L, 5, 1, "20"},
      {22050.0L, 5, 1, "22050"},
      {460.0L, 5, 1, "460"},
      {37.25L, 5, 1, "37.25"},
      {1234.5678L, 5, 1, "1234.6"},
      {static_cast<long double>(1234.5678f), 5, 1, "1234.6"},
      {static_cast<long double>(22049.998f), 5, 1, "22050"},  // rounds to five digits
      {99999.0L, 5, 1, "99999"},
      {99999.5L, 5, 1, "1E5"},      // rounds up past the fixed range
      {123456.0L, 5, 1, "1.2346E5"},
      {123456.0L, 5, 3, "1.2346E005"},
      {0.0001L, 5, 1, "0.0001"},
      {0.00001L, 5, 1, "1E-5"},
      {0.00001L, 5, 2, "1E-05"},
      {-3.14159L, 3, 0, "-3.14"},
      {2.5L, 1, 0, "2"},            // the C library rounds the decimal digits to even
      {7.0L, 0, 0, "7"},            // a precision below 1 counts as 1
      {1.0L / 3.0L, 30, 0, "0.333333333333333333"},  // and above 18 as 18
      {0.0L, 5, 1, "0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FloatToStrF(c.Value, ffGeneral, c.Precision, c.Digits, '.'), c.Text)
        << static_cast<double>(c.Value) << " precision " << c.Precision;
  EXPECT_EQ(FloatToStrF(37.25L, ffGeneral, 5, 1, ','), "37,25");
  EXPECT_EQ(FloatToStrF(1.5e-7L, ffGeneral, 5, 1, ','), "1,5E-7");
}

TEST(FloatToStrF, UsesTheUserSeparatorByDefault) {
  const char saved = DecimalSeparator();
  SetDecimalSeparator(',');
  EXPECT_EQ(FloatToStrF(1234.5678L, ffGeneral, 5, 1), "1234,6");
  SetDecimalSeparator(saved);
  EXPECT_EQ(FloatToStrF(1234.5678L, ffGeneral, 5, 1), std::string("1234") + saved + "6");
}

TEST(StrToInt, ValidAndInvalid) {
  EXPECT_EQ(StrToInt("0"), 0);
  EXPECT_EQ(StrToInt("-17"), -17);
  EXPECT_EQ(StrToInt("+42"), 42);
  EXPECT_EQ(StrToInt(" 12 "), 12);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt("2147483647"), 2147483647);
  EXPECT_EQ(StrToInt("-2147483648"), -2147483647 - 1);
  for (const char* bad : {"", "-", "12a", "1.5", "2147483648", "-2147483649", "99999999999999999999", "$"}) {
    try {
      StrToInt(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + std::string(bad) + "' is not a valid integer value");
    }
  }
}

TEST(StrToFloat, ValidAndInvalid) {
  EXPECT_EQ(StrToFloat("44100"), 44100.0L);
  EXPECT_EQ(StrToFloat("-0.5"), -0.5L);
  EXPECT_EQ(StrToFloat(".25"), 0.25L);
  EXPECT_EQ(StrToFloat("1.5E-3"), 1.5e-3L);
  EXPECT_EQ(StrToFloat("2e+2"), 200.0L);
  EXPECT_EQ(StrToFloat(" 7 "), 7.0L);
  for (const char* bad : {"", ".", "1,5", "1e", "e5", "1.2.3", "abc", "--1", "1e99999"}) {
    try {
      StrToFloat(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + std::string(bad) + "' is not a valid floating point value");
    }
  }
}

TEST(FormatText, PrintfForms) {
  EXPECT_EQ(Format("List index out of bounds (%d)", 7), "List index out of bounds (7)");
  EXPECT_EQ(Format("%s|%5.2f|%lld", "ab", 1.5, 1234567890123LL), "ab| 1.50|1234567890123");
  EXPECT_EQ(Format("%.3Lf", 2.5L), "2.500");
  EXPECT_EQ(Format("%s", std::string(1000, 'x').c_str()).size(), 1000u);
  EXPECT_EQ(Format("%s", ""), "");
}

TEST(Exceptions, CarryMessageAndHierarchy) {
  try {
    throw EClassNotFound("Class TX not found");
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Class TX not found");
  }
}

}  // namespace
}  // namespace vornel

namespace vornel {
namespace {

// Restores the separator a test changed.
struct TSeparatorScope {
  explicit TSeparatorScope(char separator) : Saved(DecimalSeparator()) { SetDecimalSeparator(separator); }
  ~TSeparatorScope() { SetDecimalSeparator(Saved); }
  char Saved;
};

TEST(DecimalSeparator, ShownAndReadInTheUsersForm) {
  const TSeparatorScope comma(',');
  const struct {
    long double Value;
    const char* Text;
  } cases[] = {{0.5L, "0,5"}, {1e-4L, "0,0001"}, {100.25L, "100,25"}, {1.5e-7L, "1,5E-7"}, {22050.0L, "22050"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr(c.Value), c.Text);
    EXPECT_EQ(StrToFloat(c.Text), c.Value) << c.Text;
  }
  // With a comma, a point is no separator.
  EXPECT_THROW(StrToFloat("0.5"), EConvertError);
  // The explicit forms ignore the user's setting: settings resources use '.'.
  EXPECT_EQ(FloatToStr(0.5L, '.'), "0.5");
  EXPECT_EQ(StrToFloat("0.5", '.'), 0.5L);
}

}  // namespace
}  // namespace vornel
