/*
 * Tests how a downloaded body is judged to be a web server's error page instead of the file, and
 * the message built from one. The cases require a complete title element, matched in any case,
 * lying within the first 1,000 characters. That element must either hold "404" or come after an
 * html tag and a head tag in that order. PageHeadOfFile supplies those first 1,000 bytes when the
 * body was written to a file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "update/HtmlErrorPage.h"

namespace {

using namespace stub;

TEST(HtmlErrorPage, RecognisesErrorPagesInTheirFirst1000Characters) {
  // 990 spaces plus the 18-character element end at character 1,008, past the window. With 900
  // spaces the element ends at 918 and counts.
  const std::string pad(990, ' ');
  struct Case {
    std::string text;
    bool errorPage;
  } cases[] = {
      {"<html><head><title>404 Not Found</title></head>", true},  // nginx
      {"<TITLE>Error 404 - missing</TITLE>", true},
      {"<title>Moved</title><p>404</p>", false},  // 404 after the title
      {"<HTML><HEAD><TITLE>Anything</TITLE></HEAD>", true},
      {"<html>\n<head>\n<title>Setup</title>", true},
      {"<HEAD><HTML><TITLE>x</TITLE>", false},  // out of order
      {"<html><head><title>no end", false},
      {"Error 404: not found", false},  // no title element
      {"MZ\x90\x00 binary with 404 and </TITLE>", false},
      {pad + "<title>404</title>", false},  // begins within, ends beyond the first 1,000
      {std::string(900, ' ') + "<title>404</title>", true},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_EQ(IsHtmlErrorPage(c.text), c.errorPage);
  }
}

// A file's head is read only through the file entry; content is only ever text, even
// when it is the name of a file (a body "\\host\share\x" must not reach the network).
TEST(HtmlErrorPage, FilesAndContentHaveSeparateEntries) {
  char path[] = "/tmp/keb_errpage_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // mkstemp only makes a unique empty file; its descriptor is closed because the content is
  // written through fopen.
  close(fd);
  const auto write = [&](const std::string& content) {
    std::FILE* f = std::fopen(path, "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
  };
  const std::string page = "<html><head><title>404 Not Found</title></head><body>nginx</body></html>";
  write(page);
  EXPECT_EQ(PageHeadOfFile(path), page);
  EXPECT_TRUE(IsHtmlErrorPage(PageHeadOfFile(path)));
  EXPECT_FALSE(IsHtmlErrorPage(path)) << "the name of an error page is not one";
  // The path passed as page text is no error page, so the caller's own message comes back
  // unchanged.
  EXPECT_EQ(BuildNotFoundMessage(path, "u", "Bad Secret Token!", false), "Bad Secret Token!");
  write(std::string(1000, 'x') + "<title>404</title>");
  EXPECT_EQ(PageHeadOfFile(path), std::string(1000, 'x')) << "only the first 1,000 bytes of a file count";
  EXPECT_FALSE(IsHtmlErrorPage(PageHeadOfFile(path)));
  std::remove(path);
  EXPECT_EQ(PageHeadOfFile(path), "");
  EXPECT_EQ(PageHeadOfFile("/tmp"), "") << "a folder has no head";
}

TEST(HtmlErrorPage, NotFoundMessage) {
  const std::string page = "<html><head><title>404 Not Found</title></head><body>Microsoft-IIS/10</body>";
  const std::string notFound =
      "<B>404 File Not Found...</B><P><P>URL:  http://h/setup.exe.<P><P>"
      "Please make sure the file is available and access is allowed to this file.";
  EXPECT_EQ(BuildNotFoundMessage(page, "http://h/setup.exe", "Bad Secret Token!", false), notFound);
  // The MIME-type hint needs both the flag and a page that names IIS: the nginx page below gets
  // none even with the flag set.
  EXPECT_EQ(BuildNotFoundMessage(page, "http://h/setup.exe", "", true),
            notFound + "<P><P>If you are using an IIS webserver you must define appropriate MIME-Types.");
  EXPECT_EQ(BuildNotFoundMessage("<title>404</title> nginx", "u", "", true),
            "<B>404 File Not Found...</B><P><P>URL:  u.<P><P>"
            "Please make sure the file is available and access is allowed to this file.");
  EXPECT_EQ(BuildNotFoundMessage("MZ... a package", "u", "Bad Secret Token!", true), "Bad Secret Token!");
}

}  // namespace
