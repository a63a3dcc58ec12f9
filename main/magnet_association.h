// The tie to the system's magnet-link handler, through the association program
// magassoc.exe in the run folder.
#pragma once
#include <string>

// How long the program waits for magassoc.exe to end before it reads the file anyway.
constexpr int kAssociationWaitMs = 30000;

// Runs magassoc.exe with the verb and waits (messages flowing) until no process of that
// name runs, or the bound passes.
void RunAssociationProgram(const std::string& verb);
// Runs "get" and returns is_union_magnet of the settings file.
bool QueryMagnetAssociation();
// Runs "set" or "del", updates the two association fields and saves the settings.
void RunAssociationHelper(const std::string& verb);
