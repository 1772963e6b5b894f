/*
 * Compares the stub's integer, hex and fixed-point formatters with the C library's printf
 * conversions, through a vsnprintf wrapper. Fixed tables cover signs, widths and rounding ties. A
 * seeded 64-bit generator then gives 20000 values, half byte counts over 2^20 and half raw bit
 * patterns, each printed with 0 to 3 decimals.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "util/NumberText.h"

// The hand-written number texts against the printf conversions they stand for (the C
// library here rounds decimal conversions exactly, as the Windows run-time's formatter
// that the stub used before did).
namespace {

// The format attribute lets the compiler check each call's arguments against its format string.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  // Room for the widest case, DBL_MAX with three decimals: 309 integer digits, the point and three
  // decimals.
  char text[1200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

TEST(NumberText, DecimalAndPadded) {
  const long long values[] = {0,    1,    -1,     7,       42,      -42,       99,       100,
                              -100, 2026, 123456, INT_MAX, INT_MIN, LLONG_MAX, LLONG_MIN};
  const int widths[] = {0, 1, 2, 3, 4, 5, 8, 25};
  for (long long v : values) {
    EXPECT_EQ(stub::DecimalText(v), Printf("%lld", v));
    for (int w : widths) {
      EXPECT_EQ(stub::PaddedDecimal(v, w, '0'), Printf("%0*lld", w, v)) << v << " width " << w;
      EXPECT_EQ(stub::PaddedDecimal(v, w, ' '), Printf("%*lld", w, v)) << v << " width " << w;
    }
  }
  // The texts the stub builds, spelt out.
  EXPECT_EQ(stub::PaddedDecimal(-42, 5, '0'), "-0042");
  EXPECT_EQ(stub::PaddedDecimal(-42, 5, ' '), "  -42");
  EXPECT_EQ(stub::PaddedDecimal(7, 3, '0'), "007");
  // The width is only a minimum, so a 10-digit value is not cut to 5.
  EXPECT_EQ(stub::PaddedDecimal(4294967295LL, 5, ' '), "4294967295");
}

TEST(NumberText, Hex) {
  const unsigned long long values[] = {0, 1, 9, 10, 15, 16, 0xABC, 0x800B0109, 0xFFFFFFFF, ULLONG_MAX};
  for (unsigned long long v : values) {
    // %0*llX pads with zeros to the width and uses uppercase digits, which HexText must match.
    for (int w : {0, 1, 8, 20}) EXPECT_EQ(stub::HexText(v, w), Printf("%0*llX", w, v)) << v << " width " << w;
  }
  EXPECT_EQ(stub::HexText(0x800B0109, 8), "800B0109");
}

TEST(NumberText, FixedPointCases) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {0, 0, "0"},
      {0, 3, "0.000"},
      {-0.0, 1, "-0.0"},
      {0.0625, 3, "0.062"},  // a tie goes to the even digit
      {0.1875, 3, "0.188"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {0.5, 0, "0"},
      {1.5, 0, "2"},
      {0.0005, 3, "0.001"},  // just above the tie in binary
      {0.0015, 3, "0.002"},
      {10.25, 1, "10.2"},
      {10.35, 1, "10.3"},  // just below in binary
      {0.9999, 3, "1.000"},
      {1234.56, 1, "1234.6"},
      {-2.345, 2, "-2.35"},
      {5e-324, 3, "0.000"},
      {1e22, 0, "10000000000000000000000"},
      {9007199254740993.0, 0, "9007199254740992"},
      {123456789012.0, 0, "123456789012"},
      {inf, 1, "inf"},
      {-inf, 3, "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), 2, "nan"},  // no sign, as on Windows
  };
  for (const auto& c : cases) EXPECT_EQ(stub::FixedPointText(c.value, c.decimals), c.text) << c.value;
}

TEST(NumberText, FixedPointMatchesPrintf) {
  const double extremes[] = {std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             1.0 / 3,
                             2.0 / 3,
                             1e-5,
                             1e300};
  for (double v : extremes) {
    for (int d = 0; d <= 3; ++d) EXPECT_EQ(stub::FixedPointText(v, d), Printf("%.*f", d, v)) << v;
  }
  // Byte counts over mebibytes (the stub's use) and arbitrary bit patterns.
  std::mt19937_64 random(20261213);
  for (int i = 0; i < 20000; ++i) {
    double v;
    if (i % 2) {
      // A random shift spreads values over every magnitude, and dividing by 1048576 turns them
      // into mebibytes like the stub's byte counts.
      v = static_cast<double>(random() >> (random() % 64)) / 1048576.0;
    } else {
      const std::uint64_t bits = random();
      // Raw bits reach subnormals, huge values and infinities.
      std::memcpy(&v, &bits, sizeof v);
      // NaNs are skipped because FixedPointText prints them without a sign, which printf need not
      // match.
      if (std::isnan(v)) continue;
    }
    const int d = static_cast<int>(i % 4);
    // ASSERT stops at the first mismatch rather than reporting thousands.
    ASSERT_EQ(stub::FixedPointText(v, d), Printf("%.*f", d, v)) << v;
  }
}

}  // namespace
