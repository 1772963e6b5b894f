#pragma once
// Numbers as text, written out by hand so that pkgstub.exe links no printf family: the C
// run-time's formatter with its floating-point conversion is a good part of the stub.
// Each function gives exactly the text of the printf conversion it names.

#include <cstdint>
#include <string>

namespace stub {

// "%lld".
std::string DecimalText(long long value);

// "%0*lld" with fill '0' (sign first, then zeros), "%*lld" with fill ' ' (spaces first):
// at least `width` characters.
std::string PaddedDecimal(long long value, int width, char fill);

// "%0*llX": upper-case hexadecimal digits, at least `width` of them.
std::string HexText(unsigned long long value, int width);

// "%.*f": `decimals` digits after the point, the exact binary value rounded to nearest,
// ties to even; "inf", "-inf" and "nan" (with no sign, as on Windows) for the others.
std::string FixedPointText(double value, int decimals);

}  // namespace stub
