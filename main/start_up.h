// The main program's start-up, run when MainWindow has been created, and its shutdown,
// run when MainWindow is about to be destroyed.
#pragma once
#include <string>

// The program's own file name, as the single-instance count compares it.
constexpr const char* kProgramFileName = "Velmora下载器.exe";
// The web application's address; the environment variable replaces it for tests and
// deployments against another service.
constexpr const char* kBaseUrl = "https://www.velmora.app/";
constexpr const char* kBaseUrlVariable = "VELMORA_BASE_URL";

// Sets screen_dpi to the smaller of the screen's horizontal and vertical DPI.
int ReadScreenDpi();
void StartMainWindow();
void ShutDownProgram();

bool InitOpenSsl();
// Ends the program unless magassoc.exe and player.exe are in the run folder.
void CheckHelperPrograms();
void ScaleMainWindowForDpi();
void LoadPrivateFont();
// kBaseUrl, or the variable's value when it is set and not empty.
std::string ReadBaseUrl();
