/*
 * Walks the device tree and reads device ids and registry properties through configuration manager
 * functions that are looked up by name. Nothing here loads the library on demand: until CfgMgrLoad
 * has succeeded, and again after CfgMgrFree, each wrapper returns -1. The helpers compare results
 * with CR_SUCCESS, so a missing function looks to them like a failed call and ends in 0, null or
 * false. The one binding table is shared by all callers and has no lock.
 */
#include "device/Cfgmgrfun.h"

#include <cstring>

#include "common/Memutil.h"
#include "common/Winverutil.h"
#include "common/Clsystemapi.h"

namespace {

// Differs from CR_SUCCESS, which is 0, so callers need no separate test for a missing function.
const CONFIGRET kUnbound = static_cast<CONFIGRET>(-1);

// The pointer types must match the system's signatures and WINAPI convention exactly: Bind casts
// whatever address it finds, and the compiler cannot check it.
struct Binding {
  HMODULE module;
  CONFIGRET(WINAPI* GetChild)(PDEVINST, DEVINST, ULONG);
  CONFIGRET(WINAPI* GetSibling)(PDEVINST, DEVINST, ULONG);
  CONFIGRET(WINAPI* GetParent)(PDEVINST, DEVINST, ULONG);
  CONFIGRET(WINAPI* GetDeviceIdA)(DEVINST, PSTR, ULONG, ULONG);
  CONFIGRET(WINAPI* GetDeviceIdSize)(PULONG, DEVINST, ULONG);
  CONFIGRET(WINAPI* RequestDeviceEjectA)(DEVINST, PPNP_VETO_TYPE, LPSTR, ULONG, ULONG);
  CONFIGRET(WINAPI* QueryRemoveSubTree)(DEVINST, ULONG);
  CONFIGRET(WINAPI* RemoveSubTree)(DEVINST, ULONG);
  CONFIGRET(WINAPI* GetPropertyA)(DEVINST, ULONG, PULONG, PVOID, PULONG, ULONG);
  CONFIGRET(WINAPI* GetPropertyW)(DEVINST, ULONG, PULONG, PVOID, PULONG, ULONG);
};

Binding cm = {};

// F is deduced from the field, so each address takes the type of its slot. cm.module must be set
// before the first call.
template <class F>
void Bind(F& slot, const char* name) {
  slot = reinterpret_cast<F>(SystemApi.GetProcAddress(cm.module, name));
}

// A registry property as a zeroed block with room for a terminator behind the value,
// so that the text ends even when the stored value does not.
void* GetProperty(DEVINST devNode, ULONG property, bool wide) {
  if (devNode == 0) return nullptr;
  // Both wrappers share one signature, so the two-step read below serves 8-bit and UTF-16 text
  // alike.
  auto call = wide ? &ApiCM_Get_DevNode_Registry_PropertyW : &ApiCM_Get_DevNode_Registry_PropertyA;
  ULONG length = 0;
  call(devNode, property, nullptr, nullptr, &length, 0);  // only the length counts
  // Length still 0 means that the property is absent or empty, or that the function is not bound;
  // the caller gets null for each of these.
  if (length == 0) return nullptr;
  // Length counts bytes in both forms. Two more zero bytes end either kind of text: a value of 10
  // bytes gets a block of 12.
  void* buffer = MemAllocZero(length + sizeof(wchar_t));
  if (!buffer) return nullptr;
  // Length now goes in as the room for the value. If the value has grown since the first call,
  // this one fails and the block is freed.
  if (call(devNode, property, nullptr, buffer, &length, 0) == CR_SUCCESS) return buffer;
  MemFree(buffer);
  return nullptr;
}

}  // namespace

bool CfgMgrLoad() {
  if (cm.module) return true;
  cm.module = SystemApi.LoadLibraryA(IsWindowsNt() ? "SETUPAPI.DLL" : "CFGMGR32.DLL");
  if (!cm.module) return false;
  // The results are not checked here: a function that one Windows version lacks must not cost the
  // use of the others.
  Bind(cm.GetChild, "CM_Get_Child");
  Bind(cm.GetSibling, "CM_Get_Sibling");
  Bind(cm.GetParent, "CM_Get_Parent");
  Bind(cm.GetDeviceIdA, "CM_Get_Device_IDA");
  Bind(cm.GetDeviceIdSize, "CM_Get_Device_ID_Size");
  Bind(cm.RequestDeviceEjectA, "CM_Request_Device_EjectA");
  Bind(cm.QueryRemoveSubTree, "CM_Query_Remove_SubTree");
  Bind(cm.RemoveSubTree, "CM_Remove_SubTree");
  Bind(cm.GetPropertyA, "CM_Get_DevNode_Registry_PropertyA");
  Bind(cm.GetPropertyW, "CM_Get_DevNode_Registry_PropertyW");
  return true;
}

void CfgMgrFree() {
  if (!cm.module) return;
  SystemApi.FreeLibrary(cm.module);
  // Clearing the pointers along with the module keeps the wrappers from jumping into an unloaded
  // library, and lets CfgMgrLoad bind again.
  cm = Binding();
}

CONFIGRET ApiCM_Get_Child(PDEVINST child, DEVINST devNode, ULONG flags) {
  return cm.GetChild ? cm.GetChild(child, devNode, flags) : kUnbound;
}

CONFIGRET ApiCM_Get_Sibling(PDEVINST sibling, DEVINST devNode, ULONG flags) {
  return cm.GetSibling ? cm.GetSibling(sibling, devNode, flags) : kUnbound;
}

CONFIGRET ApiCM_Get_Parent(PDEVINST parent, DEVINST devNode, ULONG flags) {
  return cm.GetParent ? cm.GetParent(parent, devNode, flags) : kUnbound;
}

CONFIGRET ApiCM_Get_Device_IDA(DEVINST devNode, PSTR buffer, ULONG length, ULONG flags) {
  return cm.GetDeviceIdA ? cm.GetDeviceIdA(devNode, buffer, length, flags) : kUnbound;
}

CONFIGRET ApiCM_Get_Device_ID_Size(PULONG length, DEVINST devNode, ULONG flags) {
  return cm.GetDeviceIdSize ? cm.GetDeviceIdSize(length, devNode, flags) : kUnbound;
}

CONFIGRET ApiCM_Request_Device_EjectA(DEVINST devNode, PPNP_VETO_TYPE vetoType, LPSTR vetoName, ULONG nameLength,
                                      ULONG flags) {
  return cm.RequestDeviceEjectA ? cm.RequestDeviceEjectA(devNode, vetoType, vetoName, nameLength, flags) : kUnbound;
}

CONFIGRET ApiCM_Query_Remove_SubTree(DEVINST devNode, ULONG flags) {
  return cm.QueryRemoveSubTree ? cm.QueryRemoveSubTree(devNode, flags) : kUnbound;
}

CONFIGRET ApiCM_Remove_SubTree(DEVINST devNode, ULONG flags) {
  return cm.RemoveSubTree ? cm.RemoveSubTree(devNode, flags) : kUnbound;
}

CONFIGRET ApiCM_Get_DevNode_Registry_PropertyA(DEVINST devNode, ULONG property, PULONG type, PVOID buffer,
                                               PULONG length, ULONG flags) {
  return cm.GetPropertyA ? cm.GetPropertyA(devNode, property, type, buffer, length, flags) : kUnbound;
}

CONFIGRET ApiCM_Get_DevNode_Registry_PropertyW(DEVINST devNode, ULONG property, PULONG type, PVOID buffer,
                                               PULONG length, ULONG flags) {
  return cm.GetPropertyW ? cm.GetPropertyW(devNode, property, type, buffer, length, flags) : kUnbound;
}

DEVINST GetParentDevNode(DEVINST devNode) {
  // The result is taken only on CR_SUCCESS, so 0 covers both a failed call and a root without a
  // parent. The child and sibling functions work the same way, which lets loops over them stop at
  // 0.
  DEVINST parent = 0;
  return ApiCM_Get_Parent(&parent, devNode, 0) == CR_SUCCESS ? parent : 0;
}

DEVINST GetChildDevNode(DEVINST devNode) {
  DEVINST child = 0;
  return ApiCM_Get_Child(&child, devNode, 0) == CR_SUCCESS ? child : 0;
}

DEVINST GetSiblingDevNode(DEVINST devNode) {
  DEVINST sibling = 0;
  return ApiCM_Get_Sibling(&sibling, devNode, 0) == CR_SUCCESS ? sibling : 0;
}

char* GetDeviceIdA(DEVINST devNode) {
  ULONG length = 0;
  if (ApiCM_Get_Device_ID_Size(&length, devNode, 0) != CR_SUCCESS) return nullptr;
  // The reported size leaves out the terminator: an id of 20 characters needs 21 bytes, and the
  // same 21 is passed as the room in the next call.
  auto* id = static_cast<char*>(MemAllocZero(length + 1));
  if (!id) return nullptr;
  if (ApiCM_Get_Device_IDA(devNode, id, length + 1, 0) == CR_SUCCESS) return id;
  MemFree(id);
  return nullptr;
}

char* GetDevNodePropertyA(DEVINST devNode, ULONG property) {
  return static_cast<char*>(GetProperty(devNode, property, false));
}

wchar_t* GetDevNodePropertyW(DEVINST devNode, ULONG property) {
  return static_cast<wchar_t*>(GetProperty(devNode, property, true));
}

char* GetDevNodeDriverKey(DEVINST devNode) { return GetDevNodePropertyA(devNode, CM_DRP_DRIVER); }

char* GetDevNodeDescriptionA(DEVINST devNode) { return GetDevNodePropertyA(devNode, CM_DRP_DEVICEDESC); }

wchar_t* GetDevNodeDescriptionW(DEVINST devNode) { return GetDevNodePropertyW(devNode, CM_DRP_DEVICEDESC); }

char* GetDevNodeFriendlyNameA(DEVINST devNode) { return GetDevNodePropertyA(devNode, CM_DRP_FRIENDLYNAME); }

// Looks at direct children only, not deeper, and returns the first match. A child without a driver
// key is passed over.
DEVINST FindChildByDriverKey(DEVINST devNode, const char* driverKey) {
  if (!driverKey) return 0;
  for (DEVINST child = GetChildDevNode(devNode); child; child = GetSiblingDevNode(child)) {
    char* key = GetDevNodeDriverKey(child);
    // The outcome is stored first because the key must be freed on both paths, before the loop
    // goes on or returns.
    const bool same = key && _stricmp(key, driverKey) == 0;
    MemFree(key);
    if (same) return child;
  }
  return 0;
}

// Depth-first search: each child is compared, then its own subtree is searched before the next
// sibling. The recursion goes as deep as the tree. A devNode of 0 is never found, since the loop
// stops at 0 before comparing it.
bool IsInDevNodeSubtree(DEVINST ancestor, DEVINST devNode) {
  for (DEVINST child = GetChildDevNode(ancestor); child; child = GetSiblingDevNode(child)) {
    if (child == devNode || IsInDevNodeSubtree(child, devNode)) return true;
  }
  return false;
}

bool EjectDevNode(DEVINST devNode) {
  // No veto type or name is asked for, so the caller learns only whether the request succeeded.
  if (IsWindowsNt()) return ApiCM_Request_Device_EjectA(devNode, nullptr, nullptr, 0, 0) == CR_SUCCESS;
  // A removal that an application or a driver vetoes did not happen: the disk may still
  // be in use, and the caller must not be told that it can be unplugged.
  if (ApiCM_Query_Remove_SubTree(devNode, 0) != CR_SUCCESS) return false;
  return ApiCM_Remove_SubTree(devNode, 0) == CR_SUCCESS;
}
