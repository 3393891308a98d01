/*
 * Makes each new item a clW98Drive; null when memory runs out.
 */
#include "device/Clw98drivelist.h"

#include <new>

#include "device/Clw98drive.h"

clOrvuObject* clW98DriveList::NewItem() { return new (std::nothrow) clW98Drive(); }
