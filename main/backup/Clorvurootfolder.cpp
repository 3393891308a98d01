/*
 * Ends the recursive path building: a root asks no owner for a prefix.
 */
#include "main/backup/Clorvurootfolder.h"

int clOrvuRootFolder::BuildPath(wchar_t* buffer, int capacity) {
  if (!buffer || Letter == 0 || capacity <= 2) return 0;
  buffer[0] = static_cast<unsigned char>(Letter);
  buffer[1] = L':';
  buffer[2] = 0;
  return 2;
}
