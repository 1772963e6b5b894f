/*
 * Checks stub::Crc32Bitwise against fixed CRC-32 values and against zlib's crc32 on random data. A
 * start value continues an earlier checksum, so feeding the input in pieces must give the same
 * result as feeding it whole.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "util/Crc32.h"

// The bitwise CRC-32 that replaces zlib's crc32 in pkgstub.exe, against zlib's own.
namespace {

std::uint32_t Bitwise(std::uint32_t crc, const std::string& text) {
  return stub::Crc32Bitwise(crc, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

TEST(Crc32Bitwise, KnownValues) {
  EXPECT_EQ(Bitwise(0, ""), 0u);
  EXPECT_EQ(Bitwise(0, "123456789"), 0xCBF43926u);  // the check value of CRC-32
  EXPECT_EQ(Bitwise(0, "a"), 0xE8B7BE43u);
  // A null buffer returns 0 whatever the start value and length.
  EXPECT_EQ(stub::Crc32Bitwise(0x12345678, nullptr, 10), 0u);
  EXPECT_EQ(Bitwise(Bitwise(0, "12345"), "6789"), 0xCBF43926u);  // continued over pieces
}

TEST(Crc32Bitwise, MatchesZlib) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<unsigned char> data(random() % 3000);
    for (unsigned char& byte : data) byte = static_cast<unsigned char>(random());
    // One round in three starts from 0; the others start from a random running value.
    const std::uint32_t start = round % 3 ? static_cast<std::uint32_t>(random()) : 0;
    EXPECT_EQ(stub::Crc32Bitwise(start, data.data(), data.size()),
              static_cast<std::uint32_t>(crc32(start, data.data(), static_cast<uInt>(data.size()))))
        << "round " << round;
  }
}

}  // namespace
