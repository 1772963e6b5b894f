#pragma once
#include <string>

namespace bioscli {

// bioscli(8), written from the command and option tables.
std::string BioscliManPage();

}  // namespace bioscli
