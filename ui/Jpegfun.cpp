/*
 * Turns a JPEG in memory into BGR rows and reports libjpeg's fatal errors as a false result. The
 * public function owns the decoder structures and the outputs and passes pointers to Decode, which
 * makes the library calls in order. A fatal error jumps from ErrorExit back into Decode, which
 * releases the decoder and returns false.
 */
#include "ui/Jpegfun.h"

#include <csetjmp>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
}

namespace {

// pub must stay the first member: libjpeg hands back a pointer to it, which ErrorExit casts to the
// whole struct.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// libjpeg's own error exit ends the process; this one returns to the decoder instead.
void ErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void NoMessage(j_common_ptr) {}

// Plain C-style part: nothing with a destructor lives in this frame across setjmp.
bool Decode(const unsigned char* data, std::size_t size, jpeg_decompress_struct* info, ErrorManager* err,
            int* width, int* height, std::vector<unsigned char>* rows) {
  info->err = jpeg_std_error(&err->pub);
  err->pub.error_exit = &ErrorExit;
  err->pub.output_message = &NoMessage;
  if (setjmp(err->jump)) {
    jpeg_destroy_decompress(info);
    return false;
  }
  jpeg_create_decompress(info);
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(info);
    return false;
  }
  // Must follow the header, whose reading sets the default output format, and precede the start of
  // decompression, which uses it.
  info->out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(info);
  // Rounds up to four bytes: a width of 5 gives 15, plus 3 is 18, masked to 16.
  const std::size_t stride = (static_cast<std::size_t>(info->output_width) * 3 + 3) & ~static_cast<std::size_t>(3);
  rows->assign(stride * info->output_height, 0);
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = rows->data() + stride * info->output_scanline;
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  *width = static_cast<int>(info->output_width);
  *height = static_cast<int>(info->output_height);
  jpeg_destroy_decompress(info);
  return true;
}

}  // namespace

bool DecodeJpegToBgr(const unsigned char* data, std::size_t size, int& width, int& height,
                     std::vector<unsigned char>& rows) {
  width = height = 0;
  rows.clear();
  if (!data || size == 0) return false;
  jpeg_decompress_struct info;
  ErrorManager err;
  if (Decode(data, size, &info, &err, &width, &height, &rows)) return true;
  // An error in mid-image leaves rows already sized and partly filled.
  width = height = 0;
  rows.clear();
  return false;
}
