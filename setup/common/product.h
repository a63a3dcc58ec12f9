// What the installer and the uninstaller know of the product they install and remove.
#pragma once

inline constexpr char kProductName[] = "Velmora下载器";
inline constexpr char kProductVersion[] = "3.0";
inline constexpr char kProductKey[] = "devevorez";
inline constexpr char kMainProgramFile[] = "Velmora下载器.exe";
inline constexpr char kRemoverFile[] = "remover.exe";
inline constexpr char kShortcutDescription[] = "你的下载伴侣！";
inline constexpr char kDefaultInstallDir[] = "C:\\Program Files\\velmora\\";
inline constexpr char kProductWebSite[] = "www.velmora.app";
// The payload's own list of what it holds, one relative path a line, folders with a
// trailing "\": the uninstaller removes exactly these.
inline constexpr char kPayloadListFile[] = "product_files.lst";

inline constexpr char kProductKeyPath[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\devevorez\\";
inline constexpr char kUninstallKeyPath[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\devevorez\\";
