#pragma once
#include <string>

// bioscli(8), written from the command and option tables.
std::string BioscliManPage();
