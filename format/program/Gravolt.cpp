// Gravolt.exe: the FAT32 format program.
#include <windows.h>

#include "format/Gravoltmain.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunGravolt(); }
