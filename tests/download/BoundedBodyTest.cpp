/*
 * Tests BoundedBody, which appends pieces to a caller's string up to a byte limit and reports each
 * append as done, over the limit or out of memory. An optional probe is asked before any growth,
 * which lets a test pretend memory is short, and Reserve sizes the string for an announced length.
 */
#include <gtest/gtest.h>

#include <string>

#include "update/BoundedBody.h"

namespace {

using stub::BoundedBody;

TEST(BoundedBody, HoldsUpToTheLimitAndRefusesOneByteMore) {
  const std::string piece(1000, 'x');
  std::string body;
  BoundedBody bounded(body, 2500);
  EXPECT_EQ(bounded.Append(piece.data(), piece.size()), BoundedBody::kAppended);
  EXPECT_EQ(bounded.Append(piece.data(), piece.size()), BoundedBody::kAppended);
  // 2,000 bytes held plus 501 is 2,501, one byte over the 2,500 limit. 500 instead fills it
  // exactly, and a zero-byte append still succeeds at the limit.
  EXPECT_EQ(bounded.Append(piece.data(), 501), BoundedBody::kOverLimit);
  EXPECT_EQ(body.size(), 2000u) << "a refused piece leaves the body as it was";
  EXPECT_EQ(bounded.Append(piece.data(), 500), BoundedBody::kAppended);
  EXPECT_EQ(body.size(), 2500u);
  EXPECT_EQ(bounded.Append(piece.data(), 1), BoundedBody::kOverLimit);
  EXPECT_EQ(bounded.Append(piece.data(), 0), BoundedBody::kAppended);
  EXPECT_LE(body.capacity(), 2600u) << "growth stops at the limit";
}

TEST(BoundedBody, MemoryThatCannotBeHadIsAFailureNotAnEnd) {
  // This machine has 3,000 bytes to give.
  static std::size_t largestProbe;
  // The probe lambda captures nothing, so it records into a static that is reset on each run.
  largestProbe = 0;
  const BoundedBody::AllocationProbe probe = [](std::size_t bytes) {
    if (bytes > largestProbe) largestProbe = bytes;
    return bytes <= 3000;
  };
  const std::string piece(1024, 'y');
  std::string body;
  BoundedBody bounded(body, 1 << 20, probe);
  EXPECT_EQ(bounded.Append(piece.data(), piece.size()), BoundedBody::kAppended);
  EXPECT_EQ(bounded.Append(piece.data(), piece.size()), BoundedBody::kAppended);
  // 3,072 bytes (and the terminating NUL) are more than there is.
  EXPECT_EQ(bounded.Append(piece.data(), piece.size()), BoundedBody::kOutOfMemory);
  EXPECT_EQ(body, piece + piece);
  EXPECT_GT(largestProbe, 3000u) << "every growth was asked for first";

  std::string announced;
  BoundedBody reserving(announced, 1 << 20, probe);
  EXPECT_FALSE(reserving.Reserve(5000));
  EXPECT_TRUE(reserving.Reserve(2000));
  EXPECT_GE(announced.capacity(), 2000u);
  std::string capped;
  BoundedBody within(capped, 100, probe);
  // With a limit of 100, only those bytes are probed and reserved, so even a gigabyte announcement
  // passes the 3,000-byte probe.
  EXPECT_TRUE(within.Reserve(1u << 30)) << "an announced length beyond the limit reserves the limit only";
  EXPECT_LT(capped.capacity(), 1000u);
}

}  // namespace
