/* The checks of the programs built against the installed libraries: each
   failed check prints its name; the program's exit code counts them. */
#ifndef KEB_INSTALL_EXPECT_H
#define KEB_INSTALL_EXPECT_H

#include <stdio.h>

static int failures;

static void expect(int ok, const char* what) {
  if (!ok) {
    printf("FAILED: %s\n", what);
    ++failures;
  }
}

#endif
