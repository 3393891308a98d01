// Names that a backup never takes from a drive root: the recycle bins, the system-volume
// folder and the paging and hibernation files. Compared without regard to case.
#pragma once

// "RECYCLER", "RECYCLED", "$RECYCLE.BIN" or "SYSTEM VOLUME INFORMATION".
bool IsRecycleOrSystemName(const wchar_t* name);
// "PAGEFILE.SYS" or "HIBERFIL.SYS".
bool IsPagingFileName(const wchar_t* name);
