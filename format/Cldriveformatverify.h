// The formatter with a surface verify: after a FAT32 format it asks the disk to verify
// every data cluster, one cluster per request, and marks the clusters that fail as bad
// in both FATs. The root directory's cluster and the clusters below it, which the root
// search already found bad, are not verified. FAT16 regions are never verified.
//
// The verify is counted in the step's main count (the format in its step count) and the
// cancel flag is polled before every cluster. The current verify cluster is 0 until a
// verify starts; it stays at a cluster whose verify ended the run, and equals the
// cluster end after a complete verify.
#pragma once

#include <cstdint>

#include "format/Cldriveformat.h"

class clDriveFormatVerify : public clDriveFormat {
 public:
  int FormatFat16(const char* label, uint32_t serial) override;
  int FormatFat32(const char* label, uint32_t serial) override;
  ~clDriveFormatVerify() override = default;
  int PrepareFat16() override;
  int PrepareFat32() override;

  // Verify after the format (the format dialog sets it when Quick Format is off).
  void SetVerify(bool verify) { verify_ = verify; }
  bool Verify() const { return verify_; }
  uint32_t CurrentVerifyCluster() const { return verifyCluster_; }

 private:
  int VerifyCluster(uint32_t cluster);

  bool verify_ = false;
  uint32_t verifyCluster_ = 0;
};
