// What a transfer refuses: an answer that is not the file (a status outside 2xx), and a
// body beyond its limit.
#include <gtest/gtest.h>

#include "update/DownloadRules.h"

namespace {

using namespace stub;

TEST(DownloadRules, OnlyA2xxStatusIsAFileAndPrimingSparesOnlyWhatTheTransferAnswersItself) {
  const struct {
    unsigned long status;
    bool success;       // the download's own answer
    bool primingFails;  // the priming HEAD's answer stops the transfer
  } cases[] = {
      {200, true, false},  {204, true, false},  {206, true, false}, {299, true, false},
      {0, false, false},  // no answer: the transfer finds out itself
      {199, false, true},  {300, false, true},  {302, false, true}, {304, false, true},
      {400, false, true},  {403, false, true},  {404, false, true}, {410, false, true},
      {500, false, true},  {502, false, true},  {503, false, true}, {401, false, false},
      {407, false, false},                       // the transfer carries the credentials
      {405, false, false}, {501, false, false},  // the server refuses the HEAD method
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(IsSuccessStatus(c.status), c.success);
    EXPECT_EQ(PrimingStatusFailsTransfer(c.status), c.primingFails);
  }
}

TEST(DownloadRules, TextsOfRefusedTransfersNameTheStatusOrTheLimit) {
  EXPECT_EQ(kMaxUpdateTextBytes, 1048576u);
  EXPECT_EQ(HttpStatusText("http://h/app.info", 404), "http://h/app.info --- HTTP status 404");
  EXPECT_EQ(HttpStatusText("http://h/app.info", 500), "http://h/app.info --- HTTP status 500");
  EXPECT_EQ(TooLargeText("app.info", kMaxUpdateTextBytes),
            "app.info --- Error downloading file (more than 1048576 bytes)");
  EXPECT_EQ(OutOfMemoryText("app.info"), "app.info --- Error downloading file (not enough memory)");
}

}  // namespace
