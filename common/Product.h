// Names and numbers of the product that every program of the suite shows or stores.
#pragma once

// The product's name as shown in titles and used for its registry key, data folder,
// settings and startup shortcut.
#define PRODUCT_NAME "Kelvora"
constexpr const char kProductName[] = PRODUCT_NAME;
constexpr const wchar_t kProductNameW[] = L"" PRODUCT_NAME;

// The maker's folder: in the application-data folder it holds the product's data folder
// (<data folder>\ORVU\Kelvora); on a backup drive it is the backup root (X:\ORVU).
#define MAKER_FOLDER_NAME "ORVU"
constexpr const char kMakerFolderName[] = MAKER_FOLDER_NAME;
constexpr const wchar_t kMakerFolderNameW[] = L"" MAKER_FOLDER_NAME;

// The split-record file in the backup root, named after the product.
#define SPLIT_RECORD_NAME PRODUCT_NAME ".Orvu.Split"

// The folder in the backup root that holds a run's temporary files: new copies while
// they are written and old ones while the new take their place. Emptied by each run.
#define BACKUP_TEMP_FOLDER_NAME PRODUCT_NAME ".Orvu.Temp"
