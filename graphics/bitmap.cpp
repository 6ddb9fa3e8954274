/*
 * Resizes and replaces the picture and announces what changed. Size changes and Assign set
 * changedAll_, painters mark single tiles, and TakeChange turns either record into areas to
 * repaint. Changed holds the announcement back until updateDepth_ is 0. Work a painter keeps aside
 * is finished before the storage or the record of changes is touched.
 */
#include "graphics/bitmap.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace graphics {

void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  const std::int32_t oldWidth = Width(), oldHeight = Height();
  if (width == oldWidth && height == oldHeight) return;
  // The pending painter writes with the present size and column stride, so it must finish before
  // either changes.
  FinishPending();
  ++revision_;
  if (BlackWhite())
    ResizeBits(width, height);
  else
    ResizePixels(width, height);

  // Everything the old or the new picture covered must be shown again.
  resizedExtent_.Right = std::max({resizedExtent_.Right, oldWidth, width});
  // The extent grows over several changes in one bracket: 50 x 40 to 20 x 40 to 20 x 60 announces
  // 50 x 60.
  resizedExtent_.Bottom = std::max({resizedExtent_.Bottom, oldHeight, height});
  changedAll_ = true;
  Changed();
}

// Both allocate everything before anything changes: running out of memory leaves the old picture.
void TBitmap::ResizePixels(std::int32_t width, std::int32_t height) {
  const auto stride = static_cast<std::size_t>(ColumnStrideFor(height));
  auto pixels =
      AllocateLines(kLinePixels + static_cast<std::size_t>(width) * stride, ColorToPixel(clWhite));
  // Width(), Height() and Column() still describe the old picture here; only `stride` is the new
  // one's.
  const std::int32_t keepWidth = std::min(width, Width()), keepHeight = std::min(height, Height());
  for (std::int32_t x = 0; x < keepWidth; ++x)
    std::memcpy(pixels.get() + kLinePixels + static_cast<std::size_t>(x) * stride, Column(x),
                static_cast<std::size_t>(keepHeight) * sizeof(TPixel));
  TTileGrid tiles(width, height);
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
  changedTiles_ = std::move(tiles);
}

void TBitmap::ResizeBits(std::int32_t width, std::int32_t height) {
  const std::ptrdiff_t stride = (height + kWordBits - 1) / kWordBits, oldStride = BitColumnStride();
  std::vector<TBitWord> bits(static_cast<std::size_t>(width * stride));
  const std::int32_t keepWidth = std::min(width, Width()), keepHeight = std::min(height, Height());
  for (std::ptrdiff_t x = 0; x < width; ++x)
    for (std::ptrdiff_t i = 0; i < stride; ++i) {
      const std::ptrdiff_t top = i * kWordBits;
      // Growing from 45 rows to 70, word 1 keeps its low 13 bits (rows 32 to 44) and gets white
      // above them. Word 2 keeps nothing, so the old column, two words long, is not read past its
      // end.
      const TBitWord kept = x < keepWidth ? RowsAbove(top, keepHeight) : 0,
                     old = kept != 0 ? bits_[static_cast<std::size_t>(x * oldStride + i)] : 0;
      bits[static_cast<std::size_t>(x * stride + i)] =
          (old & kept) | (RowsAbove(top, height) & ~kept);
    }
  TTileGrid tiles(width, height);
  bits_ = std::move(bits);
  width_ = width;
  height_ = height;
  changedTiles_ = std::move(tiles);
}

void TBitmap::Assign(std::int32_t width, std::int32_t height, const TColor* colors,
                     std::int32_t stride) {
  // The bracket keeps SetSize from announcing a picture not yet copied, and raises the revision
  // even if the size stays the same.
  BeginUpdate();
  SetSize(width, height);
  FinishPending();  // nothing kept aside lands on the new picture
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const TColor color = colors[static_cast<std::ptrdiff_t>(y) * stride + x];
      if (BlackWhite()) {
        TBitWord& word = bits_[WordIndex(x, y)];
        const TBitWord bit = TBitWord{1} << (y % kWordBits);
        word = ColorToBit(color) != 0 ? word | bit : word & ~bit;
      } else {
        pixels_[Index(x, y)] = ColorToPixel(color);
      }
    }
  // SetSize returns early on an equal size, so the whole picture is marked here as well.
  changedAll_ = true;
  EndUpdate();
}

void TBitmap::EndUpdate() {
  if (updateDepth_ == 0) throw std::logic_error("TBitmap::EndUpdate without BeginUpdate");
  --updateDepth_;
  Changed();
}

void TBitmap::Changed() {
  if (updateDepth_ > 0) return;
  // The change is taken even if nobody listens, and before OnChange runs, so the record of a
  // whole-picture change is already reset when the handler is called.
  const TBitmapChange change = TakeChange();
  if (OnChange && !change.IsEmpty()) OnChange(change);
}

TBitmapChange TBitmap::TakeChange() {
  // Finishing marks tiles, so it comes before they are collected.
  FinishPending();
  TBitmapChange change;
  if (changedAll_) {
    change.repaint.push_back(
        {0, 0, std::max(resizedExtent_.Right, Width()), std::max(resizedExtent_.Bottom, Height())});
    // A picture that was and stays empty has nothing to show, and the empty change is then not
    // announced.
    if (change.repaint.back().IsEmpty()) change.repaint.clear();
    changedTiles_.Clear();
    changedAll_ = false;
    resizedExtent_ = {};
    return change;
  }
  change.repaint = changedTiles_.TakeRuns();
  return change;
}

}  // namespace graphics
