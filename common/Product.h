// Names and numbers of the product that every program of the suite shows or stores.
#pragma once

// The product's name as shown in titles and used for its registry key, data folder,
// settings and startup shortcut.
#define PRODUCT_NAME "Kelvora"
constexpr const char kProductName[] = PRODUCT_NAME;
constexpr const wchar_t kProductNameW[] = L"" PRODUCT_NAME;
