// The configuration manager, bound by name at run time ("SETUPAPI.DLL" on the NT family,
// "CFGMGR32.DLL" on Windows 98 and ME) and called through wrappers that return -1 when
// the library or the function is missing, and the tree and property functions built on
// them. A devnode of 0 stands for none. Texts come from MemAllocZero; the caller frees
// them with MemFree.
#pragma once

#include <windows.h>
#include <cfgmgr32.h>

// Binds once; true when the library is (or already was) loaded. A missing function
// stays unbound.
bool CfgMgrLoad();
// Frees the library and forgets every function.
void CfgMgrFree();

CONFIGRET ApiCM_Get_Child(PDEVINST child, DEVINST devNode, ULONG flags);
CONFIGRET ApiCM_Get_Sibling(PDEVINST sibling, DEVINST devNode, ULONG flags);
CONFIGRET ApiCM_Get_Parent(PDEVINST parent, DEVINST devNode, ULONG flags);
CONFIGRET ApiCM_Get_Device_IDA(DEVINST devNode, PSTR buffer, ULONG length, ULONG flags);
CONFIGRET ApiCM_Get_Device_ID_Size(PULONG length, DEVINST devNode, ULONG flags);
CONFIGRET ApiCM_Request_Device_EjectA(DEVINST devNode, PPNP_VETO_TYPE vetoType, LPSTR vetoName, ULONG nameLength,
                                      ULONG flags);
CONFIGRET ApiCM_Query_Remove_SubTree(DEVINST devNode, ULONG flags);
CONFIGRET ApiCM_Remove_SubTree(DEVINST devNode, ULONG flags);
CONFIGRET ApiCM_Get_DevNode_Registry_PropertyA(DEVINST devNode, ULONG property, PULONG type, PVOID buffer,
                                               PULONG length, ULONG flags);
CONFIGRET ApiCM_Get_DevNode_Registry_PropertyW(DEVINST devNode, ULONG property, PULONG type, PVOID buffer,
                                               PULONG length, ULONG flags);

// The parent, first child or next sibling; 0 when the call fails.
DEVINST GetParentDevNode(DEVINST devNode);
DEVINST GetChildDevNode(DEVINST devNode);
DEVINST GetSiblingDevNode(DEVINST devNode);
// The device instance id, or null.
char* GetDeviceIdA(DEVINST devNode);
// A registry property of the devnode (8-bit or UTF-16 text), or null.
char* GetDevNodePropertyA(DEVINST devNode, ULONG property);
wchar_t* GetDevNodePropertyW(DEVINST devNode, ULONG property);
char* GetDevNodeDriverKey(DEVINST devNode);
char* GetDevNodeDescriptionA(DEVINST devNode);
wchar_t* GetDevNodeDescriptionW(DEVINST devNode);
char* GetDevNodeFriendlyNameA(DEVINST devNode);
// The child whose driver key equals the text ignoring case, or 0.
DEVINST FindChildByDriverKey(DEVINST devNode, const char* driverKey);
// True when the devnode lies anywhere below the ancestor (the ancestor itself does not).
bool IsInDevNodeSubtree(DEVINST ancestor, DEVINST devNode);
// Asks Windows to eject (NT) or remove (9x: the removal is asked first, then done) the
// device; true only when it was removed. A vetoed request is a failure on both families.
bool EjectDevNode(DEVINST devNode);
