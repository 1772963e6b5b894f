/*
 * Table tests of the download helpers that need no network: how big each read is and how far the
 * progress bar runs, the names of side files and of the file shown to the user, and which scheme a
 * URL is opened with. They also cover how a URL splits into host and object for a credential
 * request, DOS date-time packing, and the text of each failure.
 */
#include <gtest/gtest.h>

#include "update/DownloadRules.h"

namespace {

using namespace stub;

// The chunk is a tenth of the length, at least 1 and at most 8,192, and the maximum is the number
// of reads plus one. For example, 1,000,000 gives 8,192-byte chunks, 123 reads and a maximum of
// 124. No length counts as 4,294,967,295 bytes, which is 524,288 full reads.
TEST(DownloadRules, ChunkSizeAndProgressRange) {
  struct Case {
    std::uint32_t length, chunk;
    int maximum;
  } cases[] = {
      {50, 5, 11},           // ten chunks of 5 bytes
      {1000000, 8192, 124},  // 123 reads of at most 8 KiB
      {9, 1, 10},            // below ten bytes: 1-byte chunks
      {1, 1, 2},
      {81920, 8192, 11},  // exactly at the clamp
      {81929, 8192, 12},
      {kNoContentLength, 8192, 524289},  // no length sent: full chunks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(DownloadChunkSize(c.length), c.chunk);
    EXPECT_EQ(DownloadProgressMaximum(c.length, c.chunk), c.maximum);
  }
}

TEST(DownloadRules, SideFileNameAddsLengthAndDateAs32Bits) {
  // The suffix is length plus date, wrapped to 32 bits and written in decimal: 0x5A2B1C3D is
  // 1,512,774,717, and adding 1,000 gives 1,512,775,717.
  EXPECT_EQ(DownloadSideFileName("C:\\t\\setup.exe", 1000, 0x5A2B1C3Du), "C:\\t\\setup.exe.1512775717");
  EXPECT_EQ(DownloadSideFileName("s.exe", 50, 0), "s.exe.50");
  // No length sent (-1) wraps around with the date.
  EXPECT_EQ(DownloadSideFileName("s.exe", kNoContentLength, 10), "s.exe.9");
}

// Both slash and backslash end a path element, so a URL that ends in a separator has an empty
// display name.
TEST(DownloadRules, DisplayNameIsTheLastPathElement) {
  EXPECT_EQ(DownloadDisplayName("http://host/a/b/setup.exe"), "setup.exe");
  EXPECT_EQ(DownloadDisplayName("http://host\\dir\\pkg.exe"), "pkg.exe");
  EXPECT_EQ(DownloadDisplayName("setup.exe"), "setup.exe");
  EXPECT_EQ(DownloadDisplayName("http://host/dir/"), "");
}

TEST(DownloadRules, DirectUrlKeepsHttpsAndGetsHttpOnlyWhenNoSchemeIsGiven) {
  struct Case {
    const char* url;
    const char* opened;
    bool secure;
  } cases[] = {
      {"host/a.exe", "http://host/a.exe", false},
      {"HTTP://host/a.exe", "HTTP://host/a.exe", false},
      {"https://host/a.exe", "https://host/a.exe", true},
      {"HTTPS://host/a.exe", "HTTPS://host/a.exe", true},
      {"hTtPs://host:8443/a.exe", "hTtPs://host:8443/a.exe", true},
      // Only a leading scheme counts: anything else is a host name and gets "http://".
      {"https:/host/a.exe", "http://https:/host/a.exe", false},
      {" https://host/a.exe", "http:// https://host/a.exe", false},
      {"ftp://host/a.exe", "http://ftp://host/a.exe", false},
      {"https:", "http://https:", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(DirectDownloadUrl(c.url), c.opened);
    EXPECT_EQ(IsSecureUrl(c.url), c.secure);
  }
}

TEST(DownloadRules, CredentialRequestSplitsHostAndObject) {
  struct Case {
    const char* url;
    const char* host;
    const char* object;
    bool secure;
    std::uint16_t port;
  } cases[] = {
      {"http://server.example/sub/dir/setup.exe", "server.example", "/sub/dir/setup.exe", false, 80},
      {"Http://127.0.0.1/a.bin", "127.0.0.1", "/a.bin", false, 80},
      {"host/x", "host", "/x", false, 80},
      {"http://host", "host", "/", false, 80},
      {"http://host/http://x", "host", "/x", false, 80},  // every "http://" goes
      // The same rule over TLS: the leading "https://" goes and the request uses port 443.
      {"https://server.example/sub/setup.exe", "server.example", "/sub/setup.exe", true, 443},
      {"HTTPS://host", "host", "/", true, 443},
      {"https://host/http://x", "host", "/x", true, 443},
      // "https://" elsewhere than at the start is part of the host or path as it always was.
      {"http://https://host/x", "https:", "//host/x", false, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const CredentialRequest r = CredentialRequestFor(c.url);
    EXPECT_EQ(r.host, c.host);
    EXPECT_EQ(r.object, c.object);
    EXPECT_EQ(r.secure, c.secure);
    EXPECT_EQ(r.port, c.port);
  }
}

TEST(DownloadRules, PackedDosDateTime) {
  // 2021-03-14 15:09:26: date (41 << 9 | 3 << 5 | 14), time (15 << 11 | 9 << 5 | 13).
  EXPECT_EQ(PackDosDateTime(2021, 3, 14, 15, 9, 26),
            (((41u << 9) | (3u << 5) | 14u) << 16) | (15u << 11 | 9u << 5 | 13u));
  // The earliest date packs to 0x00210000, month 1 and day 1 over a zero year offset. A result of
  // 0 can therefore never be a real date, and it stands for any field out of range.
  EXPECT_EQ(PackDosDateTime(1980, 1, 1, 0, 0, 0), 0x00210000u);
  // 2107 is the last year, since year minus 1980 has seven bits. Seconds are stored halved, so 59
  // becomes 29.
  EXPECT_EQ(PackDosDateTime(2107, 12, 31, 23, 59, 59), 0xFF9FBF7Du);
  for (auto bad : {PackDosDateTime(1979, 12, 31, 0, 0, 0), PackDosDateTime(2108, 1, 1, 0, 0, 0),
                   PackDosDateTime(2000, 13, 1, 0, 0, 0), PackDosDateTime(2000, 1, 0, 0, 0, 0),
                   PackDosDateTime(2000, 1, 1, 24, 0, 0), PackDosDateTime(2000, 1, 1, 0, 60, 0)})
    EXPECT_EQ(bad, 0u);
}

TEST(DownloadRules, ErrorTexts) {
  EXPECT_EQ(InitFailedText(), "Unable to initialize \"WinINet.dll\"");
  EXPECT_EQ(OpenFailedText("http://h/a"), "Unable to open Internet Connection: http://h/a");
  EXPECT_EQ(OpenFailedText("https://h/a", 12045),
            "Unable to open Internet Connection: https://h/a (TLS error 12045: the server's certificate is issued by "
            "an authority that is not trusted)");
  // Errors that are no certificate or TLS errors keep the plain text (a closed port, a bad host).
  for (unsigned long code : {0ul, 12029ul, 12007ul, 12002ul, 2ul})
    EXPECT_EQ(OpenFailedText("https://h/a", code), "Unable to open Internet Connection: https://h/a") << code;
  for (unsigned long code : {12037ul, 12038ul, 12044ul, 12055ul, 12056ul, 12057ul, 12157ul, 12169ul, 12170ul})
    EXPECT_EQ(SecureChannelErrorText(code).rfind("TLS error " + std::to_string(code) + ": ", 0), 0u) << code;
  EXPECT_EQ(FileNotFoundText("http://h/a"), "http://h/a --- File Not Found !");
  // The system text loses its trailing CRLF and is preferred. When it is empty the status line is
  // used, and when both are blank the parentheses are left out.
  EXPECT_EQ(ReadFailedText("a.exe", "The operation timed out\r\n", "HTTP/1.1 200 OK"),
            "a.exe --- Error downloading file (The operation timed out)");
  EXPECT_EQ(ReadFailedText("a.exe", "", "HTTP/1.1 200 OK\r\n"), "a.exe --- Error downloading file (HTTP/1.1 200 OK)");
  EXPECT_EQ(ReadFailedText("a.exe", " ", ""), "a.exe --- Error downloading file");
  EXPECT_STREQ(kDownloadAbortedText, "Download Aborted");
}

}  // namespace
