// The run folder: the folder of the program's own executable, without a trailing "\".
#pragma once
#include <string>

std::string RunFolder();
// The program's own executable file name, such as "player.exe".
std::string OwnExecutableName();
