/*
 * Builds a simulated Windows machine as a tree of device nodes, with the disks and volumes behind
 * them held as endpoints, and plays out plugging, unplugging and ejecting. The Add functions
 * create a node under its parent, give it interface paths and attach an endpoint, whose names open
 * requests are matched against. Plug, Unplug and Eject take a node, work out which others change
 * with it, flip their presence and send WM_DEVICECHANGE to the registered windows, logging each
 * message in broadcasts. One machine exists at a time, reached through current_, because
 * constructing it replaces the system functions the program calls until the destructor puts them
 * back.
 */
#include "tests/simmachine/Clsimmachine.h"

#include <windows.h>
#include <dbt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/Sysapiutil.h"
#include "common/Winverutil.h"
#include "tests/simmachine/Clsim9x.h"
#include "tests/simmachine/Clsimaspi.h"

// Interface class GUIDs. SendInterfaceBroadcasts compares them with the GUID a window registered
// for, and InterfacePath writes them at the end of each path.
const GUID kSimGuidDisk = {0x53F56307, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
const GUID kSimGuidVolume = {0x53F5630D, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
const GUID kSimGuidHostController = {0x3ABF6F2D, 0x71C4, 0x462A, {0x8A, 0x92, 0x1E, 0x68, 0x61, 0xE6, 0xAF, 0x27}};
const GUID kSimGuidHub = {0xF18A0E88, 0xC30C, 0x11D0, {0x88, 0x15, 0x00, 0xA0, 0xC9, 0x06, 0xBE, 0xD8}};
const GUID kSimGuidUsbDevice = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
const GUID kSimGuidHid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// Lets static callbacks such as DeferredTimer, which get no object pointer, reach the machine. It
// is null while no machine exists.
clSimMachine* clSimMachine::current_ = nullptr;

namespace {

// Setup classes, for the driver keys ("{class}\0003") of the nodes.
const char* const kClassUsb = "{36FC9E60-C465-11CF-8056-444553540000}";
const char* const kClassDisk = "{4D36E967-E325-11CE-BFC1-08002BE10318}";
const char* const kClassVolume = "{71A27CDD-812A-11D0-BEC7-08002BE2092F}";

// The cast to unsigned char matters: tolower on a negative char is undefined.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// The text takes 38 characters and a terminating null, so it fits the 40-byte buffer.
std::string GuidText(const GUID& g) {
  char text[40];
  snprintf(text, sizeof(text), "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.Data1, g.Data2, g.Data3,
           g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// The interface path Windows builds for an instance id: "\\?\" + the id with its
// backslashes turned into '#', in lower case, + '#' + the class GUID.
std::string InterfacePath(const std::string& instanceId, const GUID& guid) {
  std::string path = Lower(instanceId);
  std::replace(path.begin(), path.end(), '\\', '#');
  return "\\\\?\\" + path + "#" + GuidText(guid);
}

// The index is padded to four digits: 3 gives "{class}\0003".
std::string DriverKey(const char* setupClass, int index) {
  char key[64];
  snprintf(key, sizeof(key), "%s\\%04d", setupClass, index);
  return key;
}

// Vendor and product text as they appear in a USBSTOR instance id: trailing blanks cut,
// other blanks turned into '_'.
std::string IdText(const std::string& s) {
  // For an empty or all-blank string find_last_not_of returns npos, and npos + 1 wraps to 0, so
  // the result is empty. "Flash Disk  " becomes "Flash_Disk".
  std::string t = s.substr(0, s.find_last_not_of(' ') + 1);
  std::replace(t.begin(), t.end(), ' ', '_');
  return t;
}

// Cuts trailing blanks only; leading and inner ones stay. A string of blanks becomes empty, by the
// same wrap as in IdText.
std::string Trim(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

}  // namespace

// ---------------------------------------------------------------------------------
// Construction

clSimMachine::clSimMachine(System system) : system_(system) {
  // Aborts rather than returns, since a second machine would take over current_ and the installed
  // functions from the first.
  if (current_) {
    fprintf(stderr, "clSimMachine: a second machine while one exists\n");
    abort();
  }
  current_ = this;

  static int serial = 0;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  wchar_t name[64];
  // The process id keeps test processes running side by side apart, and the serial does the same
  // for successive machines within one process.
  swprintf(name, 64, L"orvusim-%lu-%d", GetCurrentProcessId(), ++serial);
  folder_ = std::wstring(temp) + name;
  CreateDirectoryW(folder_.c_str(), nullptr);

  nodes_.push_back(std::make_unique<clSimNode>());
  root_ = nodes_.back().get();
  // The root is the first element of nodes_, so its number is 1, following the index + 1 rule that
  // FindNode relies on.
  root_->devInst = 1;
  root_->kind = clSimKind::Root;
  root_->instanceId = "HTREE\\ROOT\\0";
  root_->description = "Computer";

  // endpoints_ owns the object; proxy_ and the 9x pointers below only borrow it and become invalid
  // when endpoints_ is cleared.
  endpoints_.push_back(std::make_unique<clSimProxyDriver>(*this));
  proxy_ = static_cast<clSimProxyDriver*>(endpoints_.back().get());
  if (Is9x()) {
    endpoints_.push_back(std::make_unique<clSimDiskVxd>(*this));
    diskVxd_ = static_cast<clSimDiskVxd*>(endpoints_.back().get());
    endpoints_.push_back(std::make_unique<clSimVwin32>(*this));
    vwin32_ = static_cast<clSimVwin32*>(endpoints_.back().get());
  }

  // The kernel functions are bound again through this machine, so that the processor it
  // reports reaches the program.
  KernelApiFree();
  Install();
  CountSeamCalls();
  ResetWindowsVersionCache();  // the program asks this machine's version from now on
}

// Takes things down in dependency order: the timer and threads that could still call in go first,
// then the replaced functions, then the events, buffers and endpoints. current_ is cleared last,
// so code run during the teardown can still find the machine.
clSimMachine::~clSimMachine() {
  // A timer left running would fire into whichever machine is current by then. Actions still
  // waiting in deferred_ are dropped, not delivered.
  if (deferredTimer_) KillTimer(nullptr, deferredTimer_);
  clSimAspi::JoinThreads();
  KernelApiFree();
  Uninstall();
  ResetWindowsVersionCache();
  for (HANDLE event : events_) ::CloseHandle(event);
  // The keys of preparsed_ are the buffers themselves, allocated as char arrays, hence the cast
  // before delete[].
  for (auto& block : preparsed_) delete[] static_cast<char*>(block.first);
  // Has to come before RemoveDirectoryW, which removes only an empty folder.
  endpoints_.clear();  // disks close and delete their images
  RemoveDirectoryW(folder_.c_str());
  current_ = nullptr;
}

// Appends a node and links it into its parent's children; a null parent means the root. A new node
// takes over its parent's presence, so a device added below an unplugged hub starts absent and
// sends no broadcast until Plug.
clSimNode* clSimMachine::AddNode(clSimNode* parent, clSimKind kind, const std::string& instanceId,
                                 const std::string& description) {
  if (!parent) parent = root_;
  nodes_.push_back(std::make_unique<clSimNode>());
  clSimNode* node = nodes_.back().get();
  // The number is the vector's size after the push, that is index + 1. FindNode reverses this, so
  // nodes must not be erased or reordered.
  node->devInst = static_cast<DEVINST>(nodes_.size());
  node->kind = kind;
  node->parent = parent;
  node->instanceId = instanceId;
  node->description = description;
  node->present = parent->present;
  parent->children.push_back(node);
  return node;
}

// An empty path asks for the one derived from the instance id, so the id must be final before this
// is called.
void clSimMachine::AddInterface(clSimNode* node, const GUID& guid, const std::string& path, bool active) {
  clSimInterface i;
  i.guid = guid;
  i.path = path.empty() ? InterfacePath(node->instanceId, guid) : path;
  i.active = active;
  node->interfaces.push_back(i);
}

// Creates the controller together with its root hub and returns the hub, because that is what
// devices are attached to. The controller is reachable as the hub's parent.
clSimNode* clSimMachine::AddHostController(const std::string& name, bool usb20) {
  ++controllers_;
  char id[96];
  snprintf(id, sizeof(id), "PCI\\VEN_8086&DEV_24CD&SUBSYS_00000000&REV_02\\3&61AAA01&0&%02X", 0xE0 + controllers_);
  clSimNode* controller = AddNode(root_, clSimKind::Controller, id, name);
  // USB nodes share one setup class, so their driver keys are split into number ranges: the first
  // controller gets 0010 and its root hub 0011, external hubs count from 0101 and devices from
  // 0201. The ranges stay apart for up to nine controllers and a hundred external hubs.
  controller->driverKey = DriverKey(kClassUsb, controllers_ * 10);
  AddInterface(controller, kSimGuidHostController);

  snprintf(id, sizeof(id), "USB\\%s\\4&2A3B4C%02X&0", usb20 ? "ROOT_HUB20" : "ROOT_HUB", controllers_);
  clSimNode* hub = AddNode(controller, clSimKind::Hub, id, "USB Root Hub");
  hub->driverKey = DriverKey(kClassUsb, controllers_ * 10 + 1);
  AddInterface(hub, kSimGuidHub);
  SetUpUsb(controller);
  SetUpUsb(hub);
  return hub;
}

clSimNode* clSimMachine::AddHub(clSimNode* parent, const std::string& name) {
  ++hubs_;
  char id[96];
  snprintf(id, sizeof(id), "USB\\VID_05E3&PID_0608\\5&3C4D5E&0&%d", hubs_);
  clSimNode* hub = AddNode(parent, clSimKind::Hub, id, name);
  hub->driverKey = DriverKey(kClassUsb, 100 + hubs_);
  // An external hub is a USB device as well as a hub.
  AddInterface(hub, kSimGuidUsbDevice);
  AddInterface(hub, kSimGuidHub);
  SetUpUsb(hub, 0x05E3, 0x0608);
  return hub;
}

// The serial becomes the last part of the instance id, so two devices with the same vendor,
// product and serial would get the same id and interface path.
clSimNode* clSimMachine::AddUsbDevice(clSimNode* hub, WORD vendorId, WORD productId, const std::string& serial) {
  ++usbDevices_;
  char id[128];
  snprintf(id, sizeof(id), "USB\\VID_%04X&PID_%04X\\%s", vendorId, productId, serial.c_str());
  clSimNode* device = AddNode(hub, clSimKind::UsbDevice, id, "USB Mass Storage Device");
  device->driverKey = DriverKey(kClassUsb, 200 + usbDevices_);
  AddInterface(device, kSimGuidUsbDevice);
  SetUpUsb(device, vendorId, productId);
  return device;
}

// Creates the disk's node and its endpoint. Whether it counts as a USB disk depends on where it
// hangs in the tree, not on profile.busType, which is only stored.
clSimDisk* clSimMachine::AddDisk(clSimNode* parent, const clSimDiskProfile& profile) {
  if (!parent) parent = root_;
  // The parent is tested separately because IsBelow starts one level above the node it is given.
  const bool usb = parent->kind == clSimKind::UsbDevice || IsBelow(parent, clSimKind::UsbDevice);
  // disks_ is raised only further down, so id, driver key, image file and number agree: the first
  // disk gets SIMDISK0, key 0000, disk0.img and PhysicalDrive0.
  const std::string serial = profile.serial.empty() ? "SIMDISK" + std::to_string(disks_) : profile.serial;
  std::string id = (usb ? "USBSTOR\\DISK&VEN_" : "SCSI\\DISK&VEN_") + IdText(profile.vendor) + "&PROD_" +
                   IdText(profile.product) + "&REV_" + IdText(profile.revision) + "\\" +
                   (usb ? serial + "&0" : "4&1C2D3E&0&00000" + std::to_string(disks_));
  clSimNode* node = AddNode(parent, clSimKind::Disk, id, "Disk drive");
  node->friendlyName = Trim(profile.vendor) + " " + Trim(profile.product) + (usb ? " USB Device" : "");
  node->driverKey = DriverKey(kClassDisk, disks_);
  AddInterface(node, kSimGuidDisk);

  wchar_t file[32];
  swprintf(file, 32, L"\\disk%d.img", disks_);
  const bool existing = !profile.existingImage.empty();
  // A given image is used where it lies; otherwise the image file goes into the machine's own
  // folder.
  auto disk = std::make_unique<clSimDisk>(*this, profile.sectorCount, existing ? profile.existingImage : folder_ + file,
                                          existing);
  disk->node = node;
  disk->number = static_cast<DWORD>(disks_++);
  // substr(4) drops the leading "\\?\", so endpoint names are kept without a device prefix and
  // have to be looked up that way.
  disk->names = {node->interfaces[0].path.substr(4), "PhysicalDrive" + std::to_string(disk->number)};
  disk->vendor = profile.vendor;
  disk->product = profile.product;
  disk->revision = profile.revision;
  disk->serial = serial;
  disk->busType = profile.busType;
  disk->removable = profile.removable;
  if (profile.ata) {
    disk->identify = SimIdentifyData(Trim(profile.product), serial, Trim(profile.revision), profile.sectorCount);
  }
  // Rounds down, so the sectors of a last partial cylinder fall outside the geometry: with 255
  // heads and 63 sectors per track, 1,000,000 sectors give 62 cylinders.
  disk->cylinders = static_cast<DWORD>(profile.sectorCount / (disk->heads * disk->sectorsPerTrack));
  disk->targetId = static_cast<UCHAR>(disk->number);
  node->endpoint = disk.get();
  endpoints_.push_back(std::move(disk));
  // The unique_ptr was moved from and is null by now, so the result comes from the node's borrowed
  // pointer.
  return static_cast<clSimDisk*>(node->endpoint);
}

// Adds a volume for a sector range of a disk and, if writeEntry is set, records it in the
// partition table. PartitionsChanged passes false, because there the table already holds the
// entry, and then sets partitionNumber itself.
clSimVolume* clSimMachine::AddVolume(clSimDisk* disk, uint64_t startSector, uint64_t sectorCount, BYTE type,
                                     char letter, bool writeEntry) {
  ++volumes_;
  // Volume nodes hang below the volume manager, not below their disk.
  clSimNode* manager = nullptr;
  // Looks for an existing manager by its instance id, so that the volumes of all disks share one
  // manager node.
  for (clSimNode* child : root_->children) {
    if (child->instanceId == "ROOT\\FTDISK\\0000") manager = child;
  }
  if (!manager) manager = AddNode(root_, clSimKind::Other, "ROOT\\FTDISK\\0000", "Volume Manager");

  char id[128];
  // The id carries the disk number, the byte offset and the byte length. Sector 63 on disk 0, for
  // example, gives SIGNATURE1234ABCD and OFFSET7E00 (63 * 512 = 32256).
  snprintf(id, sizeof(id), "STORAGE\\VOLUME\\1&30A96598&0&SIGNATURE%08lXOFFSET%llXLENGTH%llX",
           0x1234ABCDul + disk->number, static_cast<unsigned long long>(startSector * 512),
           static_cast<unsigned long long>(sectorCount * 512));
  clSimNode* node = AddNode(manager, clSimKind::Volume, id, "Generic volume");
  // AddNode copied the presence of the manager, but a volume comes and goes with its disk.
  node->present = disk->node ? disk->node->present : true;
  node->driverKey = DriverKey(kClassVolume, volumes_);
  AddInterface(node, kSimGuidVolume);

  auto volume = std::make_unique<clSimVolume>(*this, disk);
  volume->node = node;
  volume->startSector = startSector;
  volume->sectorCount = sectorCount;
  volume->partitionType = type;
  // A letter of 0 stays 0 and means the volume has none; it then gets no "X:" name and no bit in
  // LetterMask.
  volume->letter = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
  volume->ntDeviceName = "\\Device\\HarddiskVolume" + std::to_string(volumes_);
  volume->freeBytes = sectorCount * 512 / 2;
  volume->names = {node->interfaces[0].path.substr(4)};
  if (volume->letter) volume->names.push_back(std::string(1, volume->letter) + ":");

  // Its entry in the master boot record; a volume at sector 0 is a medium without one.
  if (startSector == 0) {
    // Number 0 also keeps PartitionsChanged away from this volume, since it considers only volumes
    // with a non-zero number.
    volume->partitionNumber = 0;
  } else if (writeEntry) {
    uint8_t mbr[512];
    disk->ReadImage(0, mbr, 512);
    int slot = 0;
    while (slot < 4 && mbr[446 + 16 * slot + 4] != 0) ++slot;
    // An entry whose type byte is 0 counts as free, and the first such entry is taken, leaving
    // used ones alone.
    if (slot < 4) {
      uint8_t* e = mbr + 446 + 16 * slot;
      memset(e, 0, 16);
      e[1] = 0xFE;  // CHS values of a large disk
      e[2] = 0xFF;
      e[3] = 0xFF;
      e[4] = type;
      e[5] = 0xFE;
      e[6] = 0xFF;
      e[7] = 0xFF;
      const uint32_t lba = static_cast<uint32_t>(startSector), count = static_cast<uint32_t>(sectorCount);
      memcpy(e + 8, &lba, 4);
      memcpy(e + 12, &count, 4);
      // Without these two signature bytes PartitionTableSectors would not accept the sector as a
      // partition table.
      mbr[510] = 0x55;
      mbr[511] = 0xAA;
      disk->WriteImage(0, mbr, 512);
    }
    volume->partitionNumber = static_cast<DWORD>(slot + 1);
  }
  node->endpoint = volume.get();
  endpoints_.push_back(std::move(volume));
  return static_cast<clSimVolume*>(node->endpoint);
}

void clSimMachine::AddLetter(char letter, const clSimLetter& info) {
  // The key is stored in upper case, so 'e' and 'E' name one drive; a later call replaces the
  // earlier description.
  letters_[static_cast<char>(toupper(static_cast<unsigned char>(letter)))] = info;
}

void clSimMachine::SetOpenError(const std::string& name, DWORD readWriteError, DWORD readOnlyError) {
  openErrors_[Upper(name)] = {readWriteError, readOnlyError};
}

// ---------------------------------------------------------------------------------
// Look-ups

clSimNode* clSimMachine::FindNode(DEVINST devInst) const {
  // Device numbers start at 1; 0 and numbers beyond the last node give null. An absent node is
  // still found, so callers must check present themselves.
  if (devInst == 0 || devInst > nodes_.size()) return nullptr;
  return nodes_[devInst - 1].get();
}

// Walks up from the parent, so a node does not count as below itself. A null node gives false.
bool clSimMachine::IsBelow(const clSimNode* node, clSimKind kind) const {
  for (const clSimNode* p = node ? node->parent : nullptr; p; p = p->parent) {
    if (p->kind == kind) return true;
  }
  return false;
}

// Compares without regard to case and returns the first match in order of creation. With
// presentOnly set, an absent endpoint is passed over, so a present one of the same name can still
// be found behind it.
clSimEndpoint* clSimMachine::FindEndpointByName(const std::string& name, bool presentOnly) const {
  for (const auto& e : endpoints_) {
    if (presentOnly && !e->IsPresent()) continue;
    for (const std::string& n : e->names) {
      if (_stricmp(n.c_str(), name.c_str()) == 0) return e.get();
    }
  }
  return nullptr;
}

// Finds unplugged endpoints too, so OpenHandles can still report handles left open on a removed
// device.
clSimEndpoint* clSimMachine::FindEndpoint(const std::string& name) const { return FindEndpointByName(name, false); }

int clSimMachine::OpenHandles(const std::string& name) const {
  clSimEndpoint* e = FindEndpoint(name);
  return e ? e->openHandles : 0;
}

int clSimMachine::TotalOpenHandles() const { return static_cast<int>(handles_.size()); }

int clSimMachine::LoadedLibraries(const std::string& name) const {
  auto it = libraryLoads_.find(Upper(name));
  return it == libraryLoads_.end() ? 0 : it->second;
}

// A handle this machine does not know gives null and is counted in badHandleCalls, so a test can
// notice the use of closed or foreign handles.
clSimEndpoint* clSimMachine::EndpointOfHandle(HANDLE handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) {
    ++badHandleCalls;
    return nullptr;
  }
  return it->second.target;
}

clSimDisk* clSimMachine::FindDiskByNumber(DWORD number) const {
  for (const auto& e : endpoints_) {
    auto* disk = dynamic_cast<clSimDisk*>(e.get());
    if (disk && disk->number == number) return disk;
  }
  return nullptr;
}

std::vector<clSimDisk*> clSimMachine::Disks() const {
  std::vector<clSimDisk*> out;
  for (const auto& e : endpoints_) {
    if (auto* d = dynamic_cast<clSimDisk*>(e.get())) out.push_back(d);
  }
  return out;
}

// Returns a separate list in order of creation, so a caller may add volumes while walking it,
// although endpoints_ itself may reallocate.
std::vector<clSimVolume*> clSimMachine::Volumes() const {
  std::vector<clSimVolume*> out;
  for (const auto& e : endpoints_) {
    if (auto* v = dynamic_cast<clSimVolume*>(e.get())) out.push_back(v);
  }
  return out;
}

// Moves one open count along with the handle. Eject and FSCTL_LOCK_VOLUME decide by openHandles,
// so the handle's target must not be changed without adjusting both counts.
void clSimMachine::Rebind(clSimHandle& handle, clSimEndpoint* target) {
  --handle.target->openHandles;
  ++target->openHandles;
  handle.target = target;
}

// ---------------------------------------------------------------------------------
// Arrival, removal, eject

void clSimMachine::CollectPreorder(clSimNode* node, std::vector<clSimNode*>& out) const {
  out.push_back(node);
  for (clSimNode* child : node->children) CollectPreorder(child, out);
}

// A node, everything below it and the volumes of the disks among them, parents before
// children.
std::vector<clSimNode*> clSimMachine::Affected(clSimNode* node) const {
  std::vector<clSimNode*> nodes;
  CollectPreorder(node, nodes);
  // Marks where the tree nodes end, so that the search looks for disks only among them and not
  // among the volumes appended below. It is an index because push_back may invalidate iterators.
  const size_t subtree = nodes.size();
  for (clSimVolume* v : Volumes()) {
    if (v->disk->node && std::find(nodes.begin(), nodes.begin() + subtree, v->disk->node) != nodes.begin() + subtree) {
      nodes.push_back(v->node);
    }
  }
  return nodes;
}

// Changes the whole affected set but collects just the nodes whose state really flipped, so
// plugging something already present leaves the list empty and sends nothing.
void clSimMachine::SetPresent(clSimNode* node, bool present, std::vector<clSimNode*>& changed) {
  for (clSimNode* n : Affected(node)) {
    if (n->present != present) {
      n->present = present;
      changed.push_back(n);
    }
  }
}

// Presence is switched before the first message goes out, so a window that looks at the machine
// while handling one already finds the new devices. Parents are announced before their children,
// and drive letters last.
void clSimMachine::Plug(clSimNode* node) {
  std::vector<clSimNode*> changed;
  SetPresent(node, true, changed);
  if (changed.empty()) return;
  SendNodesChanged();
  // On 9x a device is announced by its node number to every broadcast window; otherwise by
  // interface path, to registered windows only.
  if (Is9x()) {
    SendDevNodeBroadcasts(changed, DBT_DEVICEARRIVAL);
  } else {
    SendInterfaceBroadcasts(changed, DBT_DEVICEARRIVAL);
  }
  if (DWORD mask = LetterMask(changed)) SendVolumeBroadcast(mask, DBT_DEVICEARRIVAL);
}

// Mirrors Plug in reverse: drive letters first, then the devices, then the general change notice.
// The nodes are already absent when the first message arrives.
void clSimMachine::Unplug(clSimNode* node) {
  std::vector<clSimNode*> changed;
  SetPresent(node, false, changed);
  if (changed.empty()) return;
  if (DWORD mask = LetterMask(changed)) SendVolumeBroadcast(mask, DBT_DEVICEREMOVECOMPLETE);
  std::reverse(changed.begin(), changed.end());  // children go before their parents
  if (Is9x()) {
    SendDevNodeBroadcasts(changed, DBT_DEVICEREMOVECOMPLETE);
  } else {
    SendInterfaceBroadcasts(changed, DBT_DEVICEREMOVECOMPLETE);
  }
  SendNodesChanged();
}

// An eject (CM_Request_Device_EjectA, CM_Remove_SubTree) or, with query set, only its
// question (CM_Query_Remove_SubTree). The windows are asked first (volume query
// broadcast), then the removal is refused while a node vetoes it or while any device
// of the subtree still has an open handle, as a driver stack with open files refuses it.
CONFIGRET clSimMachine::Eject(clSimNode* node, PPNP_VETO_TYPE vetoType, bool query) {
  if (vetoType) *vetoType = PNP_VetoTypeUnknown;
  if (!node) return CR_INVALID_DEVNODE;
  if (!node->present) return CR_NO_SUCH_DEVINST;
  if (node == root_) return CR_INVALID_DEVNODE;

  // A node's own veto is checked before any window is asked, so this refusal sends no broadcast,
  // neither the query nor its failure.
  for (clSimNode* n : Affected(node)) {
    if (n->vetoEject) {
      if (vetoType) *vetoType = PNP_VetoDevice;
      return CR_REMOVE_VETOED;
    }
  }
  const std::vector<clSimNode*> all = Affected(node);
  const DWORD mask = LetterMask(all);
  // Every window is asked; one that denies stops the removal.
  if (mask && SendVolumeBroadcast(mask, DBT_DEVICEQUERYREMOVE)) {
    if (vetoType) *vetoType = PNP_VetoWindowsApp;
    // Windows that had agreed need this to learn that the removal is off.
    SendVolumeBroadcast(mask, DBT_DEVICEQUERYREMOVEFAILED);
    return CR_REMOVE_VETOED;
  }
  // Counted only after the windows have answered: the query is sent synchronously, so a program
  // that closes its handles on DBT_DEVICEQUERYREMOVE no longer blocks the removal.
  for (clSimNode* n : all) {
    if (n->endpoint && n->endpoint->openHandles > 0) {
      if (vetoType) *vetoType = PNP_VetoOutstandingOpen;
      if (mask) SendVolumeBroadcast(mask, DBT_DEVICEQUERYREMOVEFAILED);
      return CR_REMOVE_VETOED;
    }
  }
  if (!query) Unplug(node);
  return CR_SUCCESS;
}

// Bit 0 stands for A:, so volumes C: and E: give 0x14. Nodes without a volume behind them add
// nothing, and a result of 0 tells the callers to skip the volume broadcast.
DWORD clSimMachine::LetterMask(const std::vector<clSimNode*>& nodes) const {
  DWORD mask = 0;
  for (clSimNode* n : nodes) {
    auto* v = dynamic_cast<clSimVolume*>(n->endpoint);
    if (v && v->letter >= 'A' && v->letter <= 'Z') mask |= 1u << (v->letter - 'A');
  }
  return mask;
}

// Gathers top-level windows and those registered for notifications, each once even if it
// registered several times. Destroyed windows are left out.
std::vector<HWND> clSimMachine::BroadcastWindows() const {
  std::vector<HWND> windows;
  auto add = [&](HWND w) {
    if (IsWindow(w) && std::find(windows.begin(), windows.end(), w) == windows.end()) windows.push_back(w);
  };
  for (HWND w : topLevelWindows_) add(w);
  for (const auto& n : notifications_) add(n.second.window);
  return windows;
}

void clSimMachine::AddTopLevelWindow(HWND window) { topLevelWindows_.push_back(window); }

// The entry is logged after the window has answered, because its result belongs to it. If the
// window's handler sets off further broadcasts, those therefore stand before this one in the log.
LRESULT clSimMachine::Send(HWND window, WPARAM event, void* record, clSimBroadcast entry) {
  entry.result = SendMessageA(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(record));
  broadcasts.push_back(entry);
  return entry.result;
}

void clSimMachine::SendNodesChanged() {
  for (HWND w : BroadcastWindows()) {
    clSimBroadcast entry;
    entry.window = w;
    entry.event = DBT_DEVNODES_CHANGED;
    Send(w, DBT_DEVNODES_CHANGED, nullptr, entry);
  }
}

// Interface broadcasts go only to the windows that registered for the interface class.
void clSimMachine::SendInterfaceBroadcasts(const std::vector<clSimNode*>& nodes, WPARAM event) {
  for (clSimNode* n : nodes) {
    for (const clSimInterface& i : n->interfaces) {
      if (!i.active) continue;
      // A copy of the list: a window may register or unregister while it handles one.
      const auto registrations = notifications_;
      // Since the copy can be out of date, IsWindow is asked again just before each send, in case
      // an earlier handler destroyed the window.
      for (const auto& r : registrations) {
        if (!IsEqualGUID(r.second.guid, i.guid) || !IsWindow(r.second.window)) continue;
        // The structure declares room for one name character only, so the record is sized by hand:
        // 28 bytes before the name, the path and its null. A path of 60 characters makes 89 bytes.
        std::vector<uint8_t> record(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) + i.path.size() + 1);
        auto* d = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(record.data());
        d->dbcc_size = static_cast<DWORD>(record.size());
        d->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        d->dbcc_classguid = i.guid;
        memcpy(d->dbcc_name, i.path.c_str(), i.path.size() + 1);
        clSimBroadcast entry;
        entry.window = r.second.window;
        entry.event = event;
        entry.deviceType = DBT_DEVTYP_DEVICEINTERFACE;
        entry.name = i.path;
        Send(r.second.window, event, record.data(), entry);
      }
    }
  }
}

// Needs no registration for a class: each broadcast window gets one message per node, identified
// by its device number alone.
void clSimMachine::SendDevNodeBroadcasts(const std::vector<clSimNode*>& nodes, WPARAM event) {
  for (clSimNode* n : nodes) {
    for (HWND w : BroadcastWindows()) {
      DEV_BROADCAST_DEVNODE d = {};
      d.dbcd_size = sizeof(d);
      d.dbcd_devicetype = DBT_DEVTYP_DEVNODE;
      d.dbcd_devnode = n->devInst;
      clSimBroadcast entry;
      entry.window = w;
      entry.event = event;
      entry.deviceType = DBT_DEVTYP_DEVNODE;
      entry.value = n->devInst;
      Send(w, event, &d, entry);
    }
  }
}

// Returns true if at least one window answered BROADCAST_QUERY_DENY. It does not stop at the first
// denial, so the remaining windows still get the message. Eject uses the result for its query; the
// arrival and removal callers ignore it.
bool clSimMachine::SendVolumeBroadcast(DWORD mask, WPARAM event, WORD flags) {
  bool denied = false;
  for (HWND w : BroadcastWindows()) {
    DEV_BROADCAST_VOLUME v = {};
    v.dbcv_size = sizeof(v);
    v.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    v.dbcv_unitmask = mask;
    v.dbcv_flags = flags;
    clSimBroadcast entry;
    entry.window = w;
    entry.event = event;
    entry.deviceType = DBT_DEVTYP_VOLUME;
    entry.value = mask;
    entry.flags = flags;
    if (Send(w, event, &v, entry) == BROADCAST_QUERY_DENY) denied = true;
  }
  return denied;
}

void clSimMachine::FinishHungAspi(uint8_t status, bool noticeLater) { clSimAspi::FinishHung(status, noticeLater); }
