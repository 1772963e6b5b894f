/*
 * Writes integers and doubles as text without a formatter. Integers are written digit by digit
 * from the low end. Doubles are split from their IEEE bits into an exact whole mantissa and a
 * power of two. The scaling by powers of ten and two then runs in BigNumber, a natural number of
 * any size, so the rounding is decided on the exact binary value and not on a rounded product.
 */
#include "util/NumberText.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace stub {

namespace {

// The decimal digits of a magnitude.
std::string Digits(unsigned long long magnitude) {
  // 24 characters hold the 20 digits of the largest unsigned long long; digits are written from
  // the end backwards and the filled tail is returned.
  char text[24];
  char* p = text + sizeof text;
  // A do-while, so a magnitude of 0 still yields "0".
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  return std::string(p, text + sizeof text);
}

// For the lowest long long, -9223372036854775808, this gives 9223372036854775808, which a signed
// negation could not hold.
unsigned long long Magnitude(long long value) {
  // (Negated in unsigned arithmetic: the lowest long long has no positive counterpart.)
  return value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
}

// A natural number of any size: 32-bit limbs, least significant first.
class BigNumber {
 public:
  // Always starts with two limbs, the upper one possibly zero; Decimal drops zero limbs at the
  // top, so they never show as leading zeros.
  explicit BigNumber(std::uint64_t value) {
    limbs_.push_back(static_cast<std::uint32_t>(value));
    limbs_.push_back(static_cast<std::uint32_t>(value >> 32));
  }

  void Multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = static_cast<std::uint64_t>(limb) * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  // Whole 32-bit steps insert zero limbs at the low end; the remaining 1 to 31 bits move each
  // limb's top bits into the next limb, and a final carry adds a limb.
  void ShiftLeft(int bits) {
    for (; bits >= 32; bits -= 32) limbs_.insert(limbs_.begin(), 0);
    if (bits == 0) return;
    std::uint32_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint32_t next = limb >> (32 - bits);
      limb = (limb << bits) | carry;
      carry = next;
    }
    if (carry) limbs_.push_back(carry);
  }

  // Bits shifted out at the low end are lost, so FixedPointText reads its rounding bits before
  // calling this; a shift beyond the size leaves no limbs.
  void ShiftRight(int bits) {
    const std::size_t whole = static_cast<std::size_t>(bits / 32);
    limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(std::min(whole, limbs_.size())));
    bits %= 32;
    if (bits == 0) return;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << (32 - bits) : 0;
      limbs_[i] = (limbs_[i] >> bits) | high;
    }
  }

  bool Bit(int index) const {
    const std::size_t limb = static_cast<std::size_t>(index / 32);
    return limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1);
  }

  // Whether any bit below `index` is set.
  bool AnyBitBelow(int index) const {
    // Looks at each lower bit in turn, so the cost grows with index.
    for (int i = 0; i < index; ++i)
      if (Bit(i)) return true;
    return false;
  }

  void AddOne() {
    for (std::uint32_t& limb : limbs_)
      if (++limb != 0) return;
    limbs_.push_back(1);
  }

  // Repeated long division by 10 from the most significant limb down; each remainder is the next
  // digit, lowest first, hence the reversal at the end.
  std::string Decimal() const {
    std::vector<std::uint32_t> rest = limbs_;
    std::string reversed;
    for (;;) {
      while (!rest.empty() && rest.back() == 0) rest.pop_back();
      if (rest.empty()) break;
      std::uint64_t remainder = 0;
      for (std::size_t i = rest.size(); i-- > 0;) {
        const std::uint64_t part = (remainder << 32) | rest[i];
        rest[i] = static_cast<std::uint32_t>(part / 10);
        remainder = part % 10;
      }
      reversed += static_cast<char>('0' + remainder);
    }
    if (reversed.empty()) reversed = "0";
    return std::string(reversed.rbegin(), reversed.rend());
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

}  // namespace

std::string DecimalText(long long value) { return (value < 0 ? "-" : "") + Digits(Magnitude(value)); }

// Example: -5 at width 4 gives "-005" with fill '0' and "  -5" with fill ' '; a width at or below
// the length adds nothing.
std::string PaddedDecimal(long long value, int width, char fill) {
  const std::string sign = value < 0 ? "-" : "";
  const std::string digits = Digits(Magnitude(value));
  const int length = static_cast<int>(sign.size() + digits.size());
  const std::string padding(width > length ? static_cast<std::size_t>(width - length) : 0, fill);
  return fill == '0' ? sign + padding + digits : padding + sign + digits;
}

// Example: 255 at width 4 gives "00FF"; a width of 0 still gives one digit.
std::string HexText(unsigned long long value, int width) {
  std::string text;
  do {
    text.insert(text.begin(), "0123456789ABCDEF"[value % 16]);
    value /= 16;
  } while (value != 0);
  if (width > static_cast<int>(text.size())) text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

std::string FixedPointText(double value, int decimals) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = bits >> 63;
  const int biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  // An all-ones exponent marks infinity (mantissa 0) or NaN, and the NaN text is chosen before the
  // sign is looked at.
  if (biasedExponent == 0x7FF) return mantissa ? "nan" : negative ? "-inf" : "inf";
  // value = +-mantissa * 2^exponent exactly.
  int exponent = -1074;
  // Normal numbers get the hidden 53rd bit and exponent biased - 1075; subnormals keep their bare
  // mantissa at 2^-1074.
  if (biasedExponent != 0) {
    mantissa |= std::uint64_t{1} << 52;
    exponent = biasedExponent - 1075;
  }
  if (decimals < 0) decimals = 0;
  // The value times 10^decimals, as a whole number rounded to nearest, ties to even.
  BigNumber scaled(mantissa);
  for (int i = 0; i < decimals; ++i) scaled.Multiply(10);
  if (exponent >= 0) {
    scaled.ShiftLeft(exponent);
  } else {
    const int shift = -exponent;
    // half is the highest bit dropped and aboveHalf any bit below it. Example: 1.5 with 0 decimals
    // is 3*2^51 at exponent -52, so half is set and nothing lies below; the shift leaves 1, which
    // is odd, so it rounds up to 2. For 0.5, the shift leaves 0, which is even, so the result is
    // "0".
    const bool half = scaled.Bit(shift - 1), aboveHalf = half && scaled.AnyBitBelow(shift - 1);
    scaled.ShiftRight(shift);
    if (aboveHalf || (half && scaled.Bit(0))) scaled.AddOne();
  }
  std::string digits = scaled.Decimal();
  const std::size_t count = static_cast<std::size_t>(decimals);
  // Pads so that at least one digit stands before the point. Example: 0.05 with 2 decimals scales
  // to 5, "5" becomes "005", and the point then gives "0.05".
  if (digits.size() <= count) digits.insert(0, count + 1 - digits.size(), '0');
  if (count > 0) digits.insert(digits.size() - count, 1, '.');
  return (negative ? "-" : "") + digits;
}

}  // namespace stub
