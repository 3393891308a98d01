#include "format/Cldriveformatverify.h"

#include "format/Fatbootutil.h"

int clDriveFormatVerify::PrepareFat16() {
  verifyCluster_ = 0;
  return clDriveFormat::PrepareFat16();
}

int clDriveFormatVerify::PrepareFat32() {
  verifyCluster_ = 0;
  const int rc = clDriveFormat::PrepareFat32();
  // The clusters 3 to C + 1: all but the root directory's.
  if (rc == kFormatOk && verify_) {
    AddMainTotal((ClusterCount() - 1) * SectorsPerCluster() * kFatSectorSize);
  }
  return rc;
}

int clDriveFormatVerify::FormatFat16(const char* label, uint32_t serial) {
  return clDriveFormat::FormatFat16(label, serial);
}

int clDriveFormatVerify::FormatFat32(const char* label, uint32_t serial) {
  int rc = clDriveFormat::FormatFat32(label, serial);
  if (rc != kFormatOk || !verify_) return rc;
  // Verifying the root directory's cluster could mark it bad over its end-of-chain
  // entry, and the clusters below it are marked bad already: the verify starts above.
  // Those skipped count as done, so that the progress still ends at 100 %.
  const uint32_t first = RootCluster() + 1;
  const uint64_t clusterBytes = static_cast<uint64_t>(SectorsPerCluster()) * kFatSectorSize;
  if (first > 3) AddMainDone((first - 3) * clusterBytes);
  for (verifyCluster_ = first; verifyCluster_ < ClusterEnd(); ++verifyCluster_) {
    rc = VerifyCluster(verifyCluster_);
    if (rc != kFormatOk) return rc;
  }
  return kFormatOk;
}

int clDriveFormatVerify::VerifyCluster(uint32_t cluster) {
  if (!AddMainDoneCheckCancel(static_cast<uint64_t>(SectorsPerCluster()) * kFatSectorSize)) return kFormatCancelled;
  if (VerifySectors(ClusterToSector(cluster), SectorsPerCluster())) return kFormatOk;
  CountBad(SectorsPerCluster());
  return SetFat32Entry(cluster, kFat32BadCluster) ? kFormatOk : kFormatWriteFailed;
}
