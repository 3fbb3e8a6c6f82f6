#include "core/launcher_options.h"
TokenList parseLauncherOptions(const std::wstring&, LauncherOptions&) { return {}; }
void appendPassedOnOptions(const LauncherOptions&, TokenList&) {}
int checkProfilePath() { return 0; }
void showErrorBox(const std::wstring&) {}
