/*
 * Paces what goes through the socket and turns bitmap rows into the pixels of an X image. Each
 * frame noted is followed by a small request whose answer shows how far the server has read; too
 * many unanswered bytes make the sender wait. Rows are copied straight where the image's pixels
 * equal the bitmap's, else converted through a buffer.
 */
#include "platform/x_senders.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdlib>

#include "graphics/rows.h"

namespace platform {

using graphics::TBitmap;
using graphics::TPixel;
using graphics::TRect;

TFramesInFlight::TFramesInFlight(Display* display, std::size_t budget)
    : connection_(XGetXCBConnection(display)), books_(budget) {}

TFramesInFlight::~TFramesInFlight() {
  // xcb would otherwise keep these answers for a caller who no longer asks.
  for (const unsigned answer : books_.Awaited()) xcb_discard_reply(connection_, answer);
}

void TFramesInFlight::Sent(std::size_t bytes) {
  // Asked after what Xlib holds: the library hands its own requests on first.
  books_.Sent(xcb_get_input_focus(connection_).sequence, bytes);
  void* answer = nullptr;
  // Takes the answers already there without blocking, oldest first, as they come in order. A null
  // answer with result 1 counts as handled too; free accepts it.
  while (const std::optional<unsigned> oldest = books_.Oldest()) {
    if (xcb_poll_for_reply(connection_, *oldest, &answer, nullptr) != 1) break;
    std::free(answer);
    books_.Handled();
  }
  // Blocks on one answer at a time. OverBudget has to imply an awaited answer, since Oldest is
  // dereferenced here.
  while (books_.OverBudget()) {
    std::free(xcb_get_input_focus_reply(connection_, {*books_.Oldest()}, nullptr));
    books_.Handled();
  }
}

std::optional<TPixelWriter> TPixelWriter::For(const graphics::TPixelFormat& masks,
                                              const XImage& image) {
  if (image.bits_per_pixel % 8 != 0 || image.bits_per_pixel > 32) return std::nullopt;
  graphics::TPixelFormat format = masks;
  format.bytesPerPixel = image.bits_per_pixel / 8;
  format.msbFirst = image.byte_order == MSBFirst;
  TPixelWriter writer(format);
  if (!writer.converter_.Valid()) return std::nullopt;
  return writer;
}

namespace {

char* PlaceOf(const XImage& image, const TRect& r, int bytesPerPixel) {
  // At 4 bytes a pixel and 6400 a line, Left 10 and Top 2 lie 12,840 bytes in.
  return image.data + std::ptrdiff_t{r.Top} * image.bytes_per_line + r.Left * bytesPerPixel;
}

}  // namespace

bool TPixelWriter::WritesChanged(const TBitmap& bitmap, const XImage& image) const {
  return bitmap.BlackWhite() && converter_.Identity() && image.bytes_per_line % 4 == 0;
}

void TPixelWriter::WriteChanged(const TBitmap& bitmap, const TRect& r, XImage& image,
                                graphics::TRowsShown& shown) {
  // Only after WritesChanged said yes: 4-byte pixels and a stride of whole words are assumed.
  shown.Copy(bitmap, r, reinterpret_cast<TPixel*>(PlaceOf(image, r, 4)), image.bytes_per_line / 4);
}

void TPixelWriter::Write(const TBitmap& bitmap, const TRect& r, XImage& image, bool bypassCache) {
  const int bytes = converter_.BytesPerPixel();
  char* const at = PlaceOf(image, r, bytes);
  if (converter_.Identity() && image.bytes_per_line % 4 == 0) {
    graphics::CopyRows(bitmap, r, reinterpret_cast<TPixel*>(at), image.bytes_per_line / 4,
                       bypassCache);
    return;
  }
  // A word of rows at a time (kTileHeight), so that they are still in the caches when converted.
  const auto width = static_cast<std::size_t>(r.Width());
  rows_.resize(width * graphics::kTileHeight);
  for (std::int32_t top = r.Top; top < r.Bottom; top += graphics::kTileHeight) {
    const TRect band{r.Left, top, r.Right, std::min(top + graphics::kTileHeight, r.Bottom)};
    graphics::CopyRows(bitmap, band, rows_.data(), r.Width());
    for (std::int32_t y = 0; y < band.Height(); ++y) {
      const TPixel* row = rows_.data() + static_cast<std::size_t>(y) * width;
      // `at` is already the corner of `r`, so rows count from r.Top: y 3 of the first band goes to
      // row 3.
      std::uint8_t* out = reinterpret_cast<std::uint8_t*>(at) +
                          std::ptrdiff_t{top - r.Top + y} * image.bytes_per_line;
      if (bitmap.BlackWhite())
        converter_.WriteBlackWhite(row, width, out);
      else
        converter_.Write(row, width, out);
    }
  }
}

}  // namespace platform
