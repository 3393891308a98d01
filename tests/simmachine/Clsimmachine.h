// A simulated PC for the tests of the device layer.
//
// There is no USB disk with the bridge chip on the test machine, and under Wine device
// requests reach no hardware. A clSimMachine takes the place of Windows behind the
// device layer's seam: while one exists, every slot of DeviceApi (device/Cldeviceapi.h)
// and the loader, version and tick slots of SystemApi (common/Clsystemapi.h) point at
// this machine; the destructor puts the real functions back. Only one machine exists
// at a time.
//
// The machine is written from the documented behaviour of the Windows interfaces, not
// from the code under test:
//   - a device-node tree (host controllers, hubs, USB devices, disks, volumes) with
//     instance ids, driver keys, descriptions and friendly names, walked with the
//     configuration-manager functions it hands out as "SETUPAPI.DLL" / "CFGMGR32.DLL";
//   - device interfaces per class GUID, enumerated with the SetupDi functions: a device
//     information set is a snapshot of the present devices that expose the class, and its
//     interfaces are listed device by device, so element i and interface i are the same
//     device only while every device has exactly one active interface of the class;
//   - device names that open (\\.\ + interface path, drive letters, the proxy driver),
//     with an outcome per name, fault injection and a count of open handles per device;
//   - disks backed by sparse image files in a temporary folder of the machine, answering
//     the common storage requests, and volumes on them with letters and extents;
//   - SCSI commands to each disk, sent as SCSI pass-through requests (both the 32-bit and
//     the 64-bit header, buffered and direct) or through ASPI for Win32 ("wnaspi32.dll"),
//     and routed by operation code to the disk's own answers (INQUIRY, READ CAPACITY(10),
//     TEST UNIT READY, REQUEST SENSE) or to handlers a test adds per disk;
//   - the ATA drive behind an ATA or SCSI disk: IDENTIFY DEVICE and SMART through the
//     SMART drive requests, IDE pass-through and the "SCSIDISK" miniport requests;
//   - USB host controllers ("HCDn" and their interface path) and hubs (their hub
//     interface path) answering the user-mode USB hub requests, HIDs answering HID.DLL,
//     and the "DriverDesc" values of the registry's device class branch;
//   - arrival, removal and eject, which change what enumeration and open give and send
//     WM_DEVICECHANGE to the windows that asked for it, as Windows does.
//
// The guide for extending it (SCSI pass-through, ATA, USB hub requests, HID, the bridge
// chip) is at the end of this header.
#pragma once

#include <windows.h>
#include <cfgmgr32.h>
#include <setupapi.h>
#include <winioctl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "device/Cldeviceapi.h"
#include "tests/simmachine/Clsimmedia.h"

class clSimMachine;
class clSimEndpoint;
class clSimDiskVxd;
class clSimVwin32;

// Interface classes of the device layer.
extern const GUID kSimGuidDisk;           // {53F56307-B6BF-11D0-94F2-00A0C91EFB8B}
extern const GUID kSimGuidVolume;         // {53F5630D-B6BF-11D0-94F2-00A0C91EFB8B}
extern const GUID kSimGuidHostController; // {3ABF6F2D-71C4-462A-8A92-1E6861E6AF27}
extern const GUID kSimGuidHub;            // {F18A0E88-C30C-11D0-8815-00A0C906BED8}
extern const GUID kSimGuidUsbDevice;      // {A5DCBF10-6530-11D2-901F-00C04FB951ED}
extern const GUID kSimGuidHid;            // {4D1E55B2-F16F-11CF-88CB-001111000030}, what HidD_GetHidGuid gives

enum class clSimKind { Root, Controller, Hub, UsbDevice, Disk, Volume, Other };

struct clSimInterface {
  GUID guid;
  std::string path;    // as Windows reports it, with its "\\?\" prefix
  bool active = true;  // an inactive interface stays registered but is not listed
};

// ---- USB (Clsimusb.cpp) ----

// A node's place on the USB bus as the hub requests show it. Host controllers, hubs and
// USB devices carry one; the builders fill it in, and a test changes it at will (the
// hub requests read it at every call).
struct clSimUsb {
  // A controller: it also opens as "HCDn" (-1: only through its interface); the last
  // address it gave a device on its bus.
  int hcdNumber = -1;
  USHORT lastAddress = 0;
  // A hub: its downstream ports (bNbrPorts) and the type byte of its hub descriptor.
  UCHAR ports = 4;
  UCHAR hubDescriptorType = 0x29;
  // A hub or device on a port: the port of the parent hub (1-based), its address (0
  // until the hub has enumerated it) and the ConnectionStatus its port reports while the
  // node is present (a port without a present node reports NoDeviceConnected).
  ULONG port = 0;
  USHORT address = 0;
  ULONG status = 1;  // DeviceConnected
  bool lowSpeed = false;
  // Its device descriptor and string descriptors (US English, by index); rawStrings are
  // sent as they are, for devices that answer broken descriptors.
  USHORT bcdUSB = 0x200;
  USHORT vendorId = 0, productId = 0, bcdDevice = 0x0100;
  UCHAR iManufacturer = 1, iProduct = 2, iSerialNumber = 3;
  std::map<UCHAR, std::string> strings;
  std::map<UCHAR, std::vector<uint8_t>> rawStrings;
  // Faults of the name replies about this node (a controller's driver key and root-hub
  // name, a connection's driver key): names sent without their terminator, or an
  // ActualLength of the test's choice in place of the true one.
  bool unterminatedNames = false;
  ULONG reportedNameLength = 0;
};

// One device node. Registry properties that are empty do not exist on the node.
struct clSimNode {
  DEVINST devInst = 0;
  clSimKind kind = clSimKind::Other;
  clSimNode* parent = nullptr;
  std::vector<clSimNode*> children;  // in the order they were added
  std::string instanceId;            // "USB\VID_152D&PID_2339\0123456789AB"
  std::string driverKey;             // CM_DRP_DRIVER
  std::string description;           // CM_DRP_DEVICEDESC
  std::string friendlyName;          // CM_DRP_FRIENDLYNAME
  std::vector<clSimInterface> interfaces;
  clSimEndpoint* endpoint = nullptr;  // the device that opens under this node's names
  bool present = true;
  bool vetoEject = false;  // an eject or remove of this node is refused
  // ---- USB and registry (Clsimusb.cpp, Clsimregistry.cpp) ----
  clSimUsb usb;
  // "DriverDesc" under its driver key in the device class branch of the registry (none
  // when empty).
  std::string driverDescription;
};

// Injected faults of one device; each count is used up one request at a time.
struct clSimFaults {
  int failOpens = 0;     // CreateFileA of the device fails with error
  int failRequests = 0;  // DeviceIoControl fails with error
  int failReads = 0;     // ReadFile fails with error
  int failWrites = 0;    // WriteFile fails with error
  int shortReads = 0;    // ReadFile succeeds but moves only half the sectors asked for
  int shortWrites = 0;   // WriteFile the same
  DWORD error = ERROR_IO_DEVICE;
};

// One open handle of the machine.
struct clSimHandle {
  clSimEndpoint* target = nullptr;
  DWORD access = 0;
  uint64_t position = 0;  // file pointer for transfers without an OVERLAPPED record
  // Bound to its device by the proxy driver: its requests reach the disk stack as the
  // driver sends them, untranslated for a 32-bit program on 64-bit Windows.
  bool viaProxy = false;
};

// A device request as the machine received it.
struct clSimRequest {
  std::string device;  // the first name of the device the handle stood for
  DWORD code = 0;
  std::vector<uint8_t> input;
  DWORD outputSize = 0;
};

// A ReadFile or WriteFile as the machine received it.
struct clSimTransfer {
  std::string device;
  bool write = false;
  uint64_t offset = 0;
  DWORD count = 0;
  bool done = false;
};

// A WM_DEVICECHANGE message the machine sent.
struct clSimBroadcast {
  HWND window = nullptr;
  WPARAM event = 0;        // DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE, ...
  DWORD deviceType = 0;    // DBT_DEVTYP_*, 0 for DBT_DEVNODES_CHANGED (no record)
  DWORD value = 0;         // unit mask or device node
  std::string name;        // interface path of an interface broadcast
  LRESULT result = 0;      // what the window answered
  WORD flags = 0;          // dbcv_flags of a volume broadcast (DBTF_MEDIA: a medium came or went)
};

// ---- SCSI ----

// One SCSI command as the device receives it, whatever the transport.
struct clSimScsiCommand {
  std::vector<uint8_t> cdb;      // CdbLength bytes
  bool dataIn = true;            // direction of the data phase
  uint32_t length = 0;           // bytes asked for (data in) or offered (data out)
  std::vector<uint8_t> dataOut;  // the bytes offered
};

// The device's answer. The transport moves at most the length asked for; a data-out
// command that ends GOOD took all the bytes offered.
struct clSimScsiReply {
  uint8_t status = 0;          // 0 GOOD, 2 CHECK CONDITION
  std::vector<uint8_t> data;   // data in
  std::vector<uint8_t> sense;  // fixed-format sense data with CHECK CONDITION
  // Ends the command with CHECK CONDITION and 18 bytes of fixed-format sense data.
  void CheckCondition(uint8_t senseKey, uint8_t asc, uint8_t ascq);
};

class clSimDisk;
using clSimScsiHandler = std::function<void(clSimDisk& disk, const clSimScsiCommand& command, clSimScsiReply& reply)>;

enum class clSimScsiTransport { PassThrough32, PassThrough64, PassThroughDirect32, PassThroughDirect64, Aspi };

// A SCSI command as the machine received and answered it.
struct clSimScsiRecord {
  std::string device;
  clSimScsiTransport transport = clSimScsiTransport::PassThrough32;
  uint8_t pathId = 0, targetId = 0, lun = 0;  // the address the request carried
  std::vector<uint8_t> cdb;
  bool dataIn = true;
  uint32_t length = 0;       // requested or offered
  uint32_t transferred = 0;
  uint8_t status = 0;
  uint32_t senseReturned = 0;  // sense bytes put into the request
  uint32_t timeout = 0;        // TimeOutValue of a pass-through
  uint8_t aspiFlags = 0;       // SRB_Flags of an ASPI request
};

// ---- ATA ----

enum class clSimAtaTransport { SmartReceive, SmartSend, IdePassThrough, Miniport };

// An ATA command as the machine received it.
struct clSimAtaRecord {
  std::string device;
  clSimAtaTransport transport = clSimAtaTransport::SmartReceive;
  IDEREGS registers = {};
  uint8_t driveNumber = 0;  // bDriveNumber of a SMART or miniport request
  DWORD controlCode = 0;    // of a miniport request
  bool done = false;        // the drive completed it
};

// One attribute of a drive's SMART data.
struct clSimSmartAttribute {
  uint8_t id;
  uint16_t flags;
  uint8_t current, worst;
  uint64_t raw;  // 48 bits
};

// IDENTIFY DEVICE data of an ATA drive that supports 48-bit addressing, SMART and the
// host protected area (ATA-4 to ATA-8), with its integrity word.
std::vector<uint8_t> SimIdentifyData(const std::string& model, const std::string& serial,
                                     const std::string& firmware, uint64_t sectors);
void SimSetIdentifyWord(std::vector<uint8_t>& identify, int word, uint16_t value);
// Text fields hold two characters per word, the first in the high byte.
void SimSetIdentifyText(std::vector<uint8_t>& identify, int firstWord, int words, const std::string& text);
// Recomputes the checksum of the integrity word (signature 0xA5 in byte 510).
void SimSealIdentify(std::vector<uint8_t>& identify);
// 512 bytes of SMART data: revision, the attributes from byte 2, checksum in byte 511.
std::vector<uint8_t> SimSmartData(const std::vector<clSimSmartAttribute>& attributes);

// Something that opens by name and answers requests. Disks, volumes and drivers derive
// from it; a later device kind adds a class and overrides Request, Read and Write.
class clSimEndpoint {
 public:
  explicit clSimEndpoint(clSimMachine& machine) : machine_(machine) {}
  virtual ~clSimEndpoint() = default;
  clSimEndpoint(const clSimEndpoint&) = delete;
  clSimEndpoint& operator=(const clSimEndpoint&) = delete;

  // A device request; the default knows none (ERROR_INVALID_FUNCTION).
  virtual BOOL Request(clSimHandle& handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                       DWORD* returned);
  // Transfers at a byte offset; the default refuses them (ERROR_INVALID_FUNCTION).
  virtual BOOL Read(uint64_t offset, void* buffer, DWORD count, DWORD* done);
  virtual BOOL Write(uint64_t offset, const void* buffer, DWORD count, DWORD* done);
  // Present while its node is present (or, without a node, while installed).
  virtual bool IsPresent() const;
  // A handle was opened on it (a Windows 9x driver counts its loads here).
  virtual void Opened() {}
  // DeleteFileA of "\\.\NAME": the driver goes (here: is no longer installed); false
  // when there is nothing to unload.
  virtual bool Unload();
  // The error an open of the device gets now (a locked volume refuses); 0 lets it open.
  virtual DWORD OpenRefusal() const { return 0; }
  // A handle of the device is being closed.
  virtual void Closing(clSimHandle& handle) {}

  const std::string& Name() const { return names.front(); }

  std::vector<std::string> names;  // names it opens under, without "\\.\"
  clSimNode* node = nullptr;
  bool installed = true;  // for devices without a node (drivers)
  clSimFaults faults;
  int openHandles = 0;
  // Called with the request code while a request is being answered, after the faults
  // (a test re-enters the code under test from here).
  std::function<void(DWORD code)> duringRequest;

 protected:
  clSimMachine& machine_;
};

// A disk backed by a sparse image file.
class clSimDisk : public clSimEndpoint {
 public:
  // A new image, deleted with the disk; or, with keepImage, an existing file that is
  // used as it is (extended to the sector count when shorter) and kept.
  clSimDisk(clSimMachine& machine, uint64_t sectorCount, const std::wstring& imagePath, bool keepImage = false);
  ~clSimDisk() override;

  BOOL Request(clSimHandle& handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
               DWORD* returned) override;
  BOOL Read(uint64_t offset, void* buffer, DWORD count, DWORD* done) override;
  BOOL Write(uint64_t offset, const void* buffer, DWORD count, DWORD* done) override;

  // Direct access to the image for tests (no fault injection, no handle needed).
  bool ReadImage(uint64_t offset, void* buffer, DWORD count);
  bool WriteImage(uint64_t offset, const void* buffer, DWORD count);
  uint64_t SectorCount() const { return sectorCount; }
  // True when the disk hangs below a USB device node.
  bool IsUsb() const;
  // The STORAGE_DEVICE_DESCRIPTOR this disk answers with.
  std::vector<uint8_t> Descriptor() const;

  // One SCSI command: the handler of its operation code when the disk has one, else the
  // disk's own answer. Unknown operation codes end with ILLEGAL REQUEST.
  virtual void ScsiCommand(const clSimScsiCommand& command, clSimScsiReply& reply);
  // One command to the ATA drive behind the disk (none when identify is empty). The
  // data of a data-in command (IDENTIFY, SMART READ DATA and THRESHOLDS) comes back in
  // data. False when the drive aborts the command.
  virtual bool AtaCommand(const IDEREGS& in, IDEREGS& out, std::vector<uint8_t>& data);
  bool HasAtaDrive() const { return !identify.empty(); }

  uint64_t sectorCount;
  DWORD number = 0;  // storage device number
  DWORD cylinders = 0, heads = 255, sectorsPerTrack = 63;
  bool removable = false;
  bool mediaPresent = true;
  DWORD busType = 7;  // STORAGE_BUS_TYPE: 1 SCSI, 3 ATA, 7 USB, ...
  std::string vendor = "ACME    ", product = "USB DISK        ", revision = "1.00", serial = "0123456789AB";
  UCHAR portNumber = 0, pathId = 0, targetId = 0, lun = 0;  // SCSI address; ASPI finds the disk by it

  // SCSI: handlers per operation code take the place of the disk's own answer (a test,
  // or a later device such as a bridge chip, adds its commands here).
  std::map<uint8_t, clSimScsiHandler> scsiHandlers;
  uint32_t blockLength = 512;  // what READ CAPACITY reports; the image stays in 512-byte sectors
  // A device (or driver) that over-reports: the transfer length it gives back is this
  // much larger than the bytes it moved, which stay within the length asked for.
  uint32_t overReportedBytes = 0;
  std::vector<uint8_t> lastSense;  // sense data of the last CHECK CONDITION, for REQUEST SENSE

  // The ATA drive: its IDENTIFY data (empty: no ATA drive), SMART data and state.
  std::vector<uint8_t> identify;
  std::vector<uint8_t> smartData;
  bool smartEnabled = true;
  bool smartThresholdExceeded = false;
  bool securityFrozen = false;

  // Sectors whose reads, writes or verifies always fail.
  clSimBadSectors badSectors;
  // Every layout IOCTL_DISK_SET_DRIVE_LAYOUT accepted, as sent (Clsimlayout.cpp).
  std::vector<std::vector<uint8_t>> layoutWrites;
  // Set-layout requests that fail with ERROR_IO_DEVICE before anything is written.
  int failLayoutWrites = 0;
  // The partition-table sectors as the chain of the MBR and its extended boot records
  // gives them, the MBR first; and the first sector of the first extended partition.
  std::vector<uint64_t> PartitionTableSectors(uint64_t* firstExtended = nullptr);
  // A verify reads the sectors from the image, as a drive reads its media (for timing);
  // otherwise it only checks the range.
  bool verifyReadsImage = false;

 private:
  bool InRange(uint64_t offset, DWORD count) const;
  bool ReadForVerify(uint64_t offset, DWORD count);  // Clsimmedia.cpp
  void StandardScsiCommand(const clSimScsiCommand& command, clSimScsiReply& reply);
  BOOL PassThrough(clSimHandle& handle, bool direct, const void* in, DWORD inSize, void* out, DWORD outSize,
                   DWORD* returned);
  BOOL SmartRequest(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned);
  BOOL IdePassThrough(const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned);
  BOOL Miniport(const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned);
  BOOL DriveLayout(void* out, DWORD outSize, DWORD* returned);
  BOOL SetDriveLayout(const void* in, DWORD inSize);
  void LogAta(clSimAtaTransport transport, const IDEREGS& registers, uint8_t driveNumber, DWORD controlCode,
              bool done);
  HANDLE image_ = INVALID_HANDLE_VALUE;
  std::wstring imagePath_;
  bool keepImage_ = false;
};

// A volume: one partition of a disk, with or without a drive letter.
class clSimVolume : public clSimEndpoint {
 public:
  clSimVolume(clSimMachine& machine, clSimDisk* disk) : clSimEndpoint(machine), disk(disk) {}

  BOOL Request(clSimHandle& handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
               DWORD* returned) override;
  BOOL Read(uint64_t offset, void* buffer, DWORD count, DWORD* done) override;
  BOOL Write(uint64_t offset, const void* buffer, DWORD count, DWORD* done) override;
  bool IsPresent() const override;

  clSimDisk* disk;
  uint64_t startSector = 0, sectorCount = 0;
  DWORD partitionNumber = 1;  // 0: a medium without a partition table
  BYTE partitionType = 0x0C;
  char letter = 0;
  std::string ntDeviceName;  // "\Device\HarddiskVolume4"
  uint64_t freeBytes = 0;
  // FSCTL_LOCK_VOLUME, FSCTL_UNLOCK_VOLUME and FSCTL_DISMOUNT_VOLUME (Clsimlayout.cpp): a
  // lock is granted only while no other handle of the volume is open, refuses every
  // other open while it lasts, and ends with the handle that holds it. A dismount takes
  // the file system off until the next open.
  DWORD OpenRefusal() const override;
  void Closing(clSimHandle& handle) override;
  BOOL FileSystemControl(clSimHandle& handle, DWORD code);
  bool Locked() const { return lockedBy != nullptr; }
  const clSimHandle* lockedBy = nullptr;
  bool mounted = true;
  int locks = 0, dismounts = 0;
  // Further extents of a spanned volume (disk number, byte offset, byte length).
  struct Extent {
    DWORD disk;
    uint64_t offset, length;
  };
  std::vector<Extent> moreExtents;
};

// ---- CD-ROM drives (Clsimvolume.cpp) ----

extern const GUID kSimGuidCdrom;  // {53F56308-B6BF-11D0-94F2-00A0C91EFB8B}

// An ATAPI CD-ROM drive. The CD-ROM device itself stands behind its drive letter
// (\Device\CdRomN); it exposes a CD-ROM interface and a volume interface (the mount
// manager's), and answers the device-number request as a device that cannot be
// partitioned (FILE_DEVICE_CD_ROM, its number, partition -1), with or without a disc.
// Its data is not served. Discs come and go with clSimMachine::InsertMedia and
// RemoveMedia.
class clSimCdrom : public clSimEndpoint {
 public:
  explicit clSimCdrom(clSimMachine& machine) : clSimEndpoint(machine) {}
  BOOL Request(clSimHandle& handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
               DWORD* returned) override;

  DWORD number = 0;          // N of CdRomN
  char letter = 0;
  std::string ntDeviceName;  // "\Device\CdRom0"
  bool mediaPresent = false;
  uint64_t totalBytes = 0;   // size of the disc in the drive
};

// The maker's proxy driver ORVUURPX: its attach request binds the handle to a USB disk
// or to a volume on one (named by its letter "X:" or its interface path).
class clSimProxyDriver : public clSimEndpoint {
 public:
  explicit clSimProxyDriver(clSimMachine& machine);
  BOOL Request(clSimHandle& handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
               DWORD* returned) override;

  std::vector<std::wstring> attachNames;  // every name asked for, answered or not
};

// A drive letter without a volume of the machine (floppy, CD, network drive).
struct clSimLetter {
  UINT driveType = DRIVE_REMOVABLE;
  std::string ntDeviceName;  // what QueryDosDevice answers
  bool mediaPresent = false;
  uint64_t totalBytes = 0, freeBytes = 0;
};

// ---- HID (Clsimhid.cpp) ----

// A HID-class device, answering HID.DLL's functions for a handle opened on its HID
// interface path. Its keyboard-like refusal of opens is SetOpenError(path, 5).
class clSimHid : public clSimEndpoint {
 public:
  explicit clSimHid(clSimMachine& machine) : clSimEndpoint(machine) {}

  USHORT vendorId = 0x152D, productId = 0x2339, versionNumber = 0x0100;
  USHORT usagePage = 0xFF00, usage = 0x0001;
  USHORT inputReportLength = 9, outputReportLength = 9, featureReportLength = 0;
  // HidD_GetAttributes, HidD_GetPreparsedData and HidP_GetCaps fail for this device.
  bool failAttributes = false, failPreparsedData = false, failCaps = false;
};

// ---- Bridge chip (Clsimchip.cpp) ----

// The chips the product's bridge may carry, as the JMicron variants answer.
enum class clSimChipVariant { Jm20335, Jm20336, Jm20337, Jm20338, Jm20339, None };

// A JMicron USB-to-SATA bridge in front of a USB disk, answering on the disk's SCSI
// commands: INQUIRY (40 bytes, the chip code text in bytes 36-39), the identification
// block (E0 F4 E7), register reads and writes (DF .. FD, DF .. FE; 64 KiB of register
// space, the revision at 0x720B, the pulse register at 0x7058) and the input word
// (DF .. FF, two bytes, low first) with the button on GPIO1, active high. A chip of the
// variant None is an ordinary bridge that refuses the vendor commands.
class clSimChip {
 public:
  clSimChip(clSimMachine& machine, clSimDisk* disk) : disk(disk), machine_(machine) {}

  // What the chip answers.
  std::string inquiryCode;       // bytes 36-39 of INQUIRY ("j338"); empty: zero bytes
  std::vector<uint8_t> idBlock;  // the identification block; empty: the command is refused
  bool vendorCommands = true;    // false: register and input-word commands are refused
  uint16_t pins = 0;             // the input word apart from the button
  int failInputReads = 0;        // input-word reads that end with CHECK CONDITION
  uint8_t Register(uint16_t address) const;
  void SetRegister(uint16_t address, uint8_t value);
  // The button: down from a tick on, up from a tick on (the machine's clock, wrap
  // included); the last event at or before the clock counts.
  void Press(DWORD atTick);
  void Release(DWORD atTick);
  bool ButtonDown() const;
  uint16_t InputWord() const;
  // The bridge stops answering: every request on the disk fails with ERROR_SEM_TIMEOUT,
  // as a pass-through that times out does, until Resume.
  void Stall();
  void Resume();

  // What happened.
  int inputReads = 0;  // input-word commands answered or failed
  struct Write {
    DWORD tick;
    uint16_t address;
    std::vector<uint8_t> data;
  };
  std::vector<Write> writes;

  // One command the disk handed over (INQUIRY and the vendor commands).
  void Command(const clSimScsiCommand& command, clSimScsiReply& reply);

  clSimDisk* disk;

 private:
  clSimMachine& machine_;
  std::map<uint16_t, uint8_t> registers_;
  std::vector<std::pair<DWORD, bool>> buttonEvents_;
};

// A product disk as AddProductDisk builds it.
struct clSimProductDisk {
  clSimNode* device = nullptr;  // the USB device (vendor 0x152D, product 0x2339)
  clSimDisk* disk = nullptr;
  clSimChip* chip = nullptr;
  std::vector<clSimVolume*> volumes;  // one per letter
};

struct clSimDiskProfile {
  uint64_t sectorCount = 2 * 1024 * 1024;  // 1 GiB
  std::string vendor = "ACME    ";
  std::string product = "USB DISK        ";
  std::string revision = "1.00";
  std::string serial;  // empty: one of the machine's own, different for every disk
  DWORD busType = 7;
  bool removable = false;
  bool ata = false;  // an ATA drive stands behind the disk (IDENTIFY from product, serial, revision)
  // An existing file that holds the disk's bytes, used instead of a new image and kept.
  std::wstring existingImage;
};

class clSimMachine {
 public:
  enum class System { WindowsXp, Windows98, WindowsMe };

  explicit clSimMachine(System system = System::WindowsXp);
  ~clSimMachine();
  clSimMachine(const clSimMachine&) = delete;
  clSimMachine& operator=(const clSimMachine&) = delete;

  // The machine that the seam's functions answer for.
  static clSimMachine* Current() { return current_; }

  // ---- Building the machine. New nodes are present when their parent is. ----
  clSimNode* Root() { return root_; }
  clSimNode* AddNode(clSimNode* parent, clSimKind kind, const std::string& instanceId,
                     const std::string& description);
  // An interface of the node; without a path, the one Windows builds from the instance id.
  void AddInterface(clSimNode* node, const GUID& guid, const std::string& path = "", bool active = true);
  // A PCI USB host controller with its root hub (returned as the hub): a USB 2.0
  // controller ("ROOT_HUB20") or, with usb20 false, a USB 1.1 one ("ROOT_HUB").
  clSimNode* AddHostController(const std::string& name, bool usb20 = true);
  clSimNode* AddHub(clSimNode* parent, const std::string& name);
  clSimNode* AddUsbDevice(clSimNode* hub, WORD vendorId, WORD productId, const std::string& serial);
  // A disk under a USB device (or any node), with a disk interface and an image file.
  clSimDisk* AddDisk(clSimNode* parent, const clSimDiskProfile& profile = clSimDiskProfile());
  // A volume on a disk; writes its entry into the next free slot of the disk's MBR
  // unless told otherwise.
  clSimVolume* AddVolume(clSimDisk* disk, uint64_t startSector, uint64_t sectorCount, BYTE type,
                         char letter, bool writeEntry = true);
  // ---- Partition layouts (Clsimlayout.cpp) ----
  // After a disk's partition table was rewritten: the volumes whose partition went are
  // removed, partitions without a volume get one (the letter the mount manager kept for
  // the disk and offset when it is free, else the first free letter from D:), and the
  // removal and arrival broadcasts are sent the way Windows sends them: from the message
  // loop, after the request has returned (DeliverDeferred sends them at once).
  void PartitionsChanged(clSimDisk* disk);
  void DeliverDeferred();
  // The first letter from D: that no drive of the machine uses.
  char FreeLetter() const;
  // A letter with no volume of the machine behind it.
  void AddLetter(char letter, const clSimLetter& info);
  // ---- USB and HID (Clsimusb.cpp, Clsimhid.cpp) ----
  // An interface of a composite USB device ("USB\VID_v&PID_p&MI_nn"), the node that its
  // disk or HID hangs on.
  clSimNode* AddUsbInterface(clSimNode* device, int number, const std::string& description);
  // A HID below a node (a USB interface, say), opening under its HID interface path.
  clSimHid* AddHid(clSimNode* parent, USHORT vendorId, USHORT productId);
  // The controller also opens as "HCDn"; a negative number: only through its interface.
  void SetHcdNumber(clSimNode* controller, int number);
  // The name a controller reports for its root hub: the root hub's interface path
  // without "\\?\", its instance id in the case Windows keeps it.
  static std::string RootHubName(const clSimNode* rootHub);
  // The proxy driver; installed unless a test says otherwise.
  clSimProxyDriver* Proxy() { return proxy_; }

  // ---- Outcomes and faults. ----
  // The error that CreateFileA of a name gives: for a read-write open and for a
  // read-only open; 0 lets the open succeed. The name is without "\\.\".
  void SetOpenError(const std::string& name, DWORD readWriteError, DWORD readOnlyError);
  void SetOpenError(const std::string& name, DWORD error) { SetOpenError(name, error, error); }
  int failClassDevs = 0;  // SetupDiGetClassDevsA calls that fail
  // Configuration-manager libraries and functions that are missing.
  bool cfgMgrMissing = false;
  std::vector<std::string> missingCfgMgrFunctions;
  // The processor that GetNativeSystemInfo reports. On AMD64 or IA64 the machine is the
  // 64-bit edition of its Windows (XP reports version 5.2).
  WORD processorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
  bool Is64Bit() const {
    return processorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 || processorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
  }
  int failCreateEvents = 0;  // CreateEventA calls that fail
  // ---- HID.DLL (Clsimhid.cpp) ----
  bool hidMissing = false;
  std::vector<std::string> missingHidFunctions;

  // ---- ASPI for Win32 ("wnaspi32.dll"). ----
  bool aspiMissing = false;
  std::vector<std::string> missingAspiFunctions;
  // What GetASPI32SupportInfo answers; unset: SS_COMP and the number of host adapters
  // (the highest path id of a present disk + 1), or SS_NO_ADAPTERS without disks.
  std::optional<DWORD> aspiSupportInfo;
  // Immediate: SendASPI32Command completes the command before it returns. Deferred: it
  // returns SS_PENDING and another thread completes the command aspiDelay ms later,
  // through the event (SRB_EVENT_NOTIFY), the posting routine (SRB_POSTING) or, with
  // neither, the status byte alone (polling). Hung: it returns SS_PENDING and the
  // adapter never ends the command by itself; SC_ABORT_SRB naming its block ends it
  // with SS_ABORTED (and its notification), unless aspiAbortIgnored, and
  // FinishHungAspi ends what is still hung with a status of the test's choice; with
  // noticeLater its notification comes only once the next command has gone out (as a
  // late notice of an ended command can overtake the next one).
  enum class AspiCompletion { Immediate, Deferred, Hung };
  AspiCompletion aspiCompletion = AspiCompletion::Immediate;
  DWORD aspiDelay = 30;
  bool aspiAbortIgnored = false;
  std::vector<uint32_t> aspiAborts;  // SRB_ToAbort of every SC_ABORT_SRB received
  void FinishHungAspi(uint8_t status, bool noticeLater = false);

  // ---- Windows 98 and ME (Clsim9x.h, Clsim9x.cpp). ----
  bool Is9x() const { return system_ == System::Windows98 || system_ == System::WindowsMe; }
  // The maker's disk driver ORVUDISK and vwin32; null on the NT family.
  clSimDiskVxd* DiskVxd() const { return diskVxd_; }
  clSimVwin32* Vwin32() const { return vwin32_; }
  // Every disk of the machine, in the order they were added.
  std::vector<clSimDisk*> Disks() const;

  // ---- Arrival, removal, eject. ----
  // Makes the node and everything below it present and sends the arrival messages.
  void Plug(clSimNode* node);
  // Takes the node and everything below it away (surprise removal) and sends the
  // removal messages.
  void Unplug(clSimNode* node);
  // Windows that receive the broadcasts meant for every top-level window (volume
  // broadcasts, DBT_DEVNODES_CHANGED); windows that register a notification are added.
  void AddTopLevelWindow(HWND window);

  // ---- Drive letters, CD-ROM drives and media (Clsimvolume.cpp). ----
  // A CD-ROM drive without a disc, with its letter.
  clSimCdrom* AddCdrom(char letter);
  // A medium goes into or out of the drive of a letter (a CD-ROM drive, a removable disk's
  // volume, or a letter of AddLetter), and the windows get the volume broadcast with
  // DBTF_MEDIA. The free and total bytes follow: without a medium GetDiskFreeSpaceExA
  // fails with ERROR_NOT_READY. A volume keeps its size; only its free bytes change.
  void InsertMedia(char letter, uint64_t totalBytes, uint64_t freeBytes);
  void RemoveMedia(char letter);
  // A device of the test's own class, opened under its names (no node: present while
  // installed). The machine owns it.
  clSimEndpoint* AddEndpoint(std::unique_ptr<clSimEndpoint> endpoint);
  // The Windows folder (GetWindowsDirectory), whose letter is the system drive's.
  std::string windowsFolder = "C:\\WINDOWS";
  // What the drive-letter functions answer for a letter: from a present volume, then a
  // present CD-ROM drive, then AddLetter. False when the letter is not in use.
  bool DescribeLetter(char letter, clSimLetter* out) const;
  // The target QueryDosDevice gives for a device name that is not a letter (a volume's
  // or CD-ROM drive's interface link); empty when there is none.
  std::string DosTargetOf(const std::string& name) const;

  // ---- Bridge chip and call counting (Clsimchip.cpp, Clsimcount.cpp) ----
  // A bridge chip of the variant in front of the disk (its INQUIRY, identification
  // block and vendor commands); the JM20338 reads revision 0xB5.
  clSimChip* AddBridgeChip(clSimDisk* disk, clSimChipVariant variant);
  // A whole product disk on the first free port of the hub: the USB device, its disk
  // behind the chip, and one volume of equal size per letter. It is not plugged in:
  // Plug(device) brings it with the broadcasts Windows sends, Unplug(device) pulls it.
  // The disk's size and image come from the profile (its names are the product's).
  clSimProductDisk AddProductDisk(clSimNode* hub, clSimChipVariant variant, const std::string& serial,
                                  const std::string& letters, const clSimDiskProfile& base = clSimDiskProfile());
  // Every call the program made through the seam: the DeviceApi slots, the
  // configuration manager, HID.DLL, ASPI, the loader and the registry (not the clock or
  // the version).
  int seamCalls = 0;

  // ---- What happened. ----
  clSimEndpoint* FindEndpoint(const std::string& name) const;
  int OpenHandles(const std::string& name) const;
  int TotalOpenHandles() const;
  int OpenDeviceInfoSets() const { return static_cast<int>(sets_.size()); }
  int OpenNotifications() const { return static_cast<int>(notifications_.size()); }
  int LoadedLibraries(const std::string& name) const;
  int badHandleCalls = 0;  // calls with a handle or set the machine never gave out
  int OpenEvents() const { return static_cast<int>(events_.size()); }
  // Every DeviceIoControl received, unless keepRequests is off: a program run through a
  // whole-disk verify sends hundreds of thousands, and freeing so many blocks at the end
  // takes Wine's checking heap more than a minute.
  bool keepRequests = true;
  std::vector<clSimRequest> requests;
  std::vector<clSimTransfer> transfers;
  std::vector<clSimScsiRecord> scsiCommands;
  std::vector<clSimAtaRecord> ataCommands;
  std::vector<clSimBroadcast> broadcasts;
  std::vector<std::string> opens;  // every name CreateFileA was asked for, as given
  // ---- USB, HID and registry ----
  std::vector<std::string> hidCalls;  // "HidD_GetAttributes <device>", in order
  int OutstandingPreparsedData() const { return static_cast<int>(preparsed_.size()); }
  int OpenRegistryKeys() const { return static_cast<int>(registryKeys_.size()); }

  // ---- Clock (SystemApi.GetTickCount). It starts just before the 32-bit wrap. ----
  DWORD now = 0xFFFFFE00u;
  void AdvanceClock(DWORD ms) { now += ms; }
  // Each GetTickCount call moves the clock on by this much after answering (0: the
  // clock moves only by AdvanceClock), for code that waits for a time to pass.
  DWORD tickStep = 0;

  // ---- Used by the seam functions and endpoints. ----
  clSimNode* FindNode(DEVINST devInst) const;
  bool IsBelow(const clSimNode* node, clSimKind kind) const;
  clSimEndpoint* FindEndpointByName(const std::string& name, bool presentOnly) const;
  void Rebind(clSimHandle& handle, clSimEndpoint* target);
  const std::wstring& Folder() const { return folder_; }
  System system() const { return system_; }
  clSimDisk* FindDiskByNumber(DWORD number) const;
  std::vector<clSimVolume*> Volumes() const;
  // The device a handle of the machine stands for; null (a bad handle call) otherwise.
  clSimEndpoint* EndpointOfHandle(HANDLE handle);

 private:
  struct Notification {
    HWND window;
    GUID guid;
  };
  struct DevInfoSet {
    GUID guid;
    std::vector<clSimNode*> devices;
    std::vector<std::pair<clSimNode*, size_t>> interfaces;  // node and index of its interface
  };
  friend struct clSimSeam;
  friend struct clSimAspi;
  friend struct clSimHidCalls;
  friend struct clSimRegistry;

  void Install();
  void Uninstall();
  void SetPresent(clSimNode* node, bool present, std::vector<clSimNode*>& changed);
  void SendInterfaceBroadcasts(const std::vector<clSimNode*>& nodes, WPARAM event);
  // True when a window denied the event (BROADCAST_QUERY_DENY).
  bool SendVolumeBroadcast(DWORD mask, WPARAM event, WORD flags = 0);
  void SendDevNodeBroadcasts(const std::vector<clSimNode*>& nodes, WPARAM event);
  void SendNodesChanged();
  LRESULT Send(HWND window, WPARAM event, void* record, clSimBroadcast entry);
  DWORD LetterMask(const std::vector<clSimNode*>& nodes) const;
  std::vector<HWND> BroadcastWindows() const;
  CONFIGRET Eject(clSimNode* node, PPNP_VETO_TYPE vetoType, bool query);
  void CollectPreorder(clSimNode* node, std::vector<clSimNode*>& out) const;
  std::vector<clSimNode*> Affected(clSimNode* node) const;

  static clSimMachine* current_;

  System system_;
  std::wstring folder_;
  std::vector<std::unique_ptr<clSimNode>> nodes_;
  std::vector<std::unique_ptr<clSimEndpoint>> endpoints_;
  clSimNode* root_ = nullptr;
  clSimProxyDriver* proxy_ = nullptr;
  clSimDiskVxd* diskVxd_ = nullptr;
  clSimVwin32* vwin32_ = nullptr;
  std::map<std::string, std::pair<DWORD, DWORD>> openErrors_;  // upper-case name
  std::map<char, clSimLetter> letters_;
  std::map<HANDLE, clSimHandle> handles_;
  uintptr_t nextHandle_ = 0x51000000;
  std::map<HDEVINFO, std::unique_ptr<DevInfoSet>> sets_;
  std::map<HDEVNOTIFY, Notification> notifications_;
  uintptr_t nextNotification_ = 0x52000000;
  std::vector<HWND> topLevelWindows_;
  std::map<std::string, int> libraryLoads_;  // by upper-case file name
  std::vector<HANDLE> events_;               // events handed out by CreateEventA
  std::vector<HANDLE> aspiThreads_;          // threads completing deferred ASPI commands
  int controllers_ = 0, hubs_ = 0, usbDevices_ = 0, disks_ = 0, volumes_ = 0;
  // ---- USB, HID and registry ----
  // Gives a new controller, hub or USB device its endpoint, port and address.
  void SetUpUsb(clSimNode* node, USHORT vendorId = 0, USHORT productId = 0);
  int usbInterfaces_ = 0, hids_ = 0;
  std::map<void*, clSimHid*> preparsed_;           // HidD_GetPreparsedData blocks not freed yet
  std::map<HKEY, const clSimNode*> registryKeys_;  // open keys of the device class branch
  uintptr_t nextRegistryKey_ = 0x54000000;
  clDeviceApi savedDeviceApi_;
  clSystemApi savedSystemApi_;
  // ---- Bridge chips and call counting ----
  std::vector<std::unique_ptr<clSimChip>> chips_;
  // Puts a counting stand-in in front of every counted slot of the seam.
  void CountSeamCalls();
  // ---- Partition layouts ----
  static void CALLBACK DeferredTimer(HWND, UINT, UINT_PTR, DWORD);
  void Defer(std::function<void()> action);
  std::vector<std::function<void()>> deferred_;
  UINT_PTR deferredTimer_ = 0;
};

// ---- Guide ----
//
// Using it: build the machine in the test (AddHostController, AddUsbDevice, AddDisk,
// AddVolume, AddLetter; tests/device/Simscene.h has a ready PC), then run the code under
// test. Set outcomes with SetOpenError, the faults of a device, failClassDevs,
// cfgMgrMissing and missingCfgMgrFunctions, failCreateEvents; move the clock with
// AdvanceClock; make devices come and go with Plug, Unplug or an eject through the
// configuration manager. Check the results with the image files (ReadImage), `requests`,
// `transfers`, `scsiCommands`, `ataCommands`, `opens`, `broadcasts`, the proxy driver's
// `attachNames`, and for leaks TotalOpenHandles, OpenDeviceInfoSets, OpenNotifications,
// OpenEvents, LoadedLibraries and badHandleCalls. clSimHeapLimit (Clsimheaplimit.h)
// makes large heap blocks fail. A disk can also serve an image file that a script made
// (clSimDiskProfile::existingImage); the file is kept, so the Linux side can compare it
// (tests/device/ntdisk_io.sh).
//
// SCSI (Clsimscsi.cpp): every transport (pass-through in both layouts, buffered and
// direct, and ASPI) turns a request into a clSimScsiCommand and hands it to the disk's
// ScsiCommand, which answers INQUIRY, READ CAPACITY(10) (with `blockLength`), TEST UNIT
// READY and REQUEST SENSE itself and ends anything else with CHECK CONDITION, ILLEGAL
// REQUEST. A command of your own (a bridge chip's vendor commands) goes into the disk's
// `scsiHandlers` under its operation code: the handler gets the CDB, the direction, the
// length and the data out, and fills a clSimScsiReply (data in, or CheckCondition with
// sense key, ASC and ASCQ). A handler can also replace a standard command (a short or
// damaged answer). A class derived from clSimDisk may override ScsiCommand instead. The
// 64-bit header is expected only on a handle bound by the proxy driver on a machine whose
// processorArchitecture is AMD64 or IA64 (such a machine reports XP x64, 5.2).
//
// ATA (Clsimata.cpp): a disk made with clSimDiskProfile::ata has an ATA drive with IDENTIFY
// data (`identify`, built by SimIdentifyData; change words with SimSetIdentifyWord or
// SimSetIdentifyText and seal again with SimSealIdentify) and SMART data (`smartData`,
// SimSmartData). An ATA or ATAPI disk answers the SMART drive requests and IDE pass-
// through, a SCSI disk the "SCSIDISK" miniport requests; all reach AtaCommand.
//
// ASPI (Clsimaspi.cpp): "WNASPI32.DLL" finds a disk by its SCSI address (pathId as host
// adapter, targetId, lun). aspiCompletion chooses between completion before the call
// returns and completion aspiDelay ms later on a thread (event, posting routine or
// status byte, as the request block asks), or never (Hung: SC_ABORT_SRB or
// FinishHungAspi end it); aspiSupportInfo, aspiMissing and missingAspiFunctions give the
// failures. overReportedBytes of a disk makes every transport report more transferred
// bytes than were asked for or moved.
//
// USB (Clsimusb.cpp): AddHostController (USB 2.0 "ROOT_HUB20" or 1.1 "ROOT_HUB") opens
// as "HCDn" (SetHcdNumber) and by its interface path; root and external hubs open by
// their hub interface path. An external hub (AddHub) and a USB device (AddUsbDevice) go
// to the first free port of their hub with the next address of their bus; each node's
// clSimUsb holds what the hub requests report (port, address, ConnectionStatus, device
// descriptor fields, string descriptors, raw broken ones, name-reply faults) and a test
// changes it at will: the requests read it at every call. A port reports
// NoDeviceConnected once its node is unplugged; address 0 stands for a device the hub
// has not enumerated. One code (0x220408) is the root-hub name on a controller handle
// and the node information on a hub handle. A composite device's interfaces
// (AddUsbInterface) stand between it and its disk or HID, as on Windows.
//
// HID (Clsimhid.cpp): AddHid puts a HID below a node; "HID.DLL" (hidMissing,
// missingHidFunctions) answers HidD_GetHidGuid, HidD_GetAttributes,
// HidD_GetPreparsedData, HidD_FreePreparsedData and HidP_GetCaps from the clSimHid a
// handle was opened on (failAttributes, failPreparsedData, failCaps);
// OutstandingPreparsedData counts blocks not given back and hidCalls logs the calls. A
// HID that refuses opens as a keyboard does: SetOpenError(path, ERROR_ACCESS_DENIED).
//
// Registry (Clsimregistry.cpp): the SystemApi registry slots answer the device class
// branch of the machine's Windows family from the nodes' driver keys and their
// driverDescription ("DriverDesc"); OpenRegistryKeys counts keys not closed.
//
// Windows 98 and ME (Clsim9x.h): a machine made with System::Windows98 or WindowsMe
// reports 4.10.2222 A or 4.90.3000, sends device-node broadcasts instead of interface
// broadcasts, and has the maker's disk driver (DiskVxd) and vwin32 (Vwin32). SetupDi
// there answers as the WDM layer of those systems does: the USB classes (host
// controller, hub, USB device) are listed as on XP, while the disk, volume and CD-ROM
// classes give a valid, empty set, because 98 and ME reach storage through their own
// disk layer. The driver lists every present disk; its records and partition nodes are
// laid out by the first list request from each disk's clSimVxdEntry (Entry changes one,
// Publish lays them out again, Memory lets a test damage the bytes), and code under test
// reads them only through DeviceApi.ReadDriverMemory, whose refusals the driver counts
// (badMemoryReads). Faults: the endpoints' faults and duringRequest, and the driver's
// miscountedListReplies, shortGeometryReplies and shortReadReplies; vwin32's failCalls
// set the carry flag. vwin32 logs every int 21h 7305h call in `calls`.
//
// A new kind of device request (a driver of its own): add a case to the Request of the
// endpoint that answers it (clSimDisk for requests sent on a disk handle), or a new
// clSimEndpoint class for a new device name, created by a builder function of
// clSimMachine and registered in endpoints_ with its names. Requests are logged in
// `requests` before they are answered, and the endpoint's faults apply to them, so fault
// injection and handle counting come for free; `duringRequest` runs while a request is
// answered, for tests that re-enter the code under test.
//
// Drive letters (Clsimvolume.cpp): a letter is a volume's (AddVolume), a CD-ROM drive's
// (AddCdrom) or a bare one (AddLetter: floppy, network share). GetLogicalDrives,
// GetDriveTypeA, QueryDosDeviceA ("X:" and a volume's interface path both give its
// \Device\... name) and GetDiskFreeSpaceExA all answer from DescribeLetter. A volume
// answers STORAGE_DEVICE_NUMBER (disk number, partition number; 0 for a medium without a
// partition table), PARTITION_INFORMATION and its 1-byte set request (which rewrites the
// type byte in the MBR), and VOLUME_DISK_EXTENTS (ERROR_MORE_DATA with 32 bytes when its
// moreExtents do not fit); its reads and writes land in the disk image at the partition's
// offset and stop at its end. InsertMedia and RemoveMedia change the medium of a letter
// and send the volume broadcast with DBTF_MEDIA. The Windows folder is `windowsFolder`.
//
// A library bound at run time: add it to kFakeModules in Clsimseam.cpp with a fake
// handle and a group, and give the group its exports (see clSimAspi::Export and
// clSimHidDll::Export) and its missing-library and missing-function settings.
//
// The bridge chip (Clsimchip.cpp): AddBridgeChip puts a clSimChip in front of a disk as
// scsiHandlers for INQUIRY, E0 and DF; a test changes what it answers (inquiryCode,
// idBlock, registers, pins), presses the button at a tick (Press, Release against the
// clock), fails input reads (failInputReads) or stalls the bridge (Stall). A whole
// product disk (USB device, disk, chip, volumes and letters) comes from AddProductDisk,
// unplugged; Plug and Unplug of its device send the broadcasts. seamCalls counts the
// calls through the seam (Clsimcount.cpp: each DeviceApi slot and each exported
// function of a fake library goes through a counting stand-in, clSimCounted).
