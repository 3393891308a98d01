// JPEG decoding through libjpeg, kept apart from <windows.h> (whose "boolean" differs
// from libjpeg's).
#pragma once

#include <cstddef>
#include <vector>

// Decodes a JPEG held in memory into rows of 8-bit blue, green, red triples, top row
// first, each row padded to a multiple of four bytes. False for data that is not a
// JPEG this decoder can read (the outputs are then left empty).
bool DecodeJpegToBgr(const unsigned char* data, std::size_t size, int& width, int& height,
                     std::vector<unsigned char>& rows);
