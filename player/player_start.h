// The life of the player from its entry to its exit: the start-up of PlayerWindow, the one
// command-line argument (title, address and cookie joined by "||") and the opening of it.
#pragma once
#include <string>
#include <vector>

// Each field a run without white space, the three joined by "||".
inline constexpr char kPlayerCommandLinePattern[] = "([^\\s]+)\\|\\|([^\\s]+)\\|\\|([^\\s]+)";

int RunPlayer();
void StartPlayerWindow();
void ParsePlayerCommandLine(const std::string& command_line);
void OpenMedia(const std::string& title, const std::string& address, const std::string& cookie);
void KeepDisplayOn();
void LoadPlayerFont();
void SetTipStyle();
std::string JoinTexts(const std::vector<std::string>& items, const std::string& separator = ",");
void ShowPlayDescription();

// The three fields of the first match, or false when the text does not hold them.
struct PlayerCommand {
    std::string title, url, cookie;
};
bool MatchPlayerCommandLine(const std::string& command_line, PlayerCommand* command);
