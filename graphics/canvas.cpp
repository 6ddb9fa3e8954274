/*
 * Paints rectangles and columns into a TBitmap and flags the tiles whose pixels really changed. On
 * colours the work is kept aside, either as a band (one column of pixels to be copied across a
 * range of columns) or as open columns whose changes are noted in columnChanges_. The bitmap calls
 * FinishPaint when it needs that work done, and starting a band or opening columns first finishes
 * what is pending. On black and white the words are written at once and compared with the old ones
 * to set the flags.
 */
#include "graphics/canvas.h"

#include <stdexcept>
#include <string>

#include "cpu/clones.h"
#include "graphics/tiles.h"

namespace graphics {
namespace {

// The loops that note which tiles changed: the plain ones where no intrinsics for the processor's
// vectors measured faster (tiles.h). On x86-64 that is the baseline alone, so they are built once,
// not cloned.
void CopyColumnPlain(TPixel* column, const TPixel* source, std::ptrdiff_t y1, std::ptrdiff_t y2,
                     std::uint8_t* flags, std::ptrdiff_t across) {
  tiles::CopyColumn<tiles::TPlainTile>(column, source, y1, y2, flags, across);
}

void FlagChangedTilesPlain(TPixel* changes, std::ptrdiff_t height, std::uint8_t* flags,
                           std::ptrdiff_t across) {
  tiles::FlagChangedTiles<tiles::TPlainTile>(changes, height, flags, across);
}

const tiles::TLoops& ChooseLoops() {
  // Static because the function returns a reference to it.
  static const tiles::TLoops kPlain{CopyColumnPlain, FlagChangedTilesPlain};
#if CPU_X86_64
  switch (cpu::ClonesRun()) {
    case cpu::TVectors::kAvx512:
      return tiles::kAvx512Loops;
    case cpu::TVectors::kAvx2:
      return tiles::kAvx2Loops;
    case cpu::TVectors::kBaseline:
      break;
  }
#endif
  return kPlain;
}

// The choice is made on the first call and kept, so later calls do not ask about the processor
// again.
const tiles::TLoops& Loops() {
  static const tiles::TLoops& chosen = ChooseLoops();
  return chosen;
}

void RequireUpdate(const TBitmap& bitmap, const char* painter) {
  if (!bitmap.InUpdate()) throw std::logic_error(std::string(painter) + " outside an update");
  if (bitmap.BlackWhite()) throw std::logic_error(std::string(painter) + " on black and white");
}

}  // namespace

// The bitmap holds a plain pointer to its pending painter, so the work must be finished while the
// canvas still exists.
TCanvas::~TCanvas() {
  bitmap_.FinishPending();
}

// Sizes the column buffers to the bitmap's height and does nothing while that stays the same.
// fittedHeight_ is set last: if an allocation throws, the next call tries again.
void TCanvas::FitHeight() {
  const std::ptrdiff_t height = bitmap_.Height();
  if (height == fittedHeight_) return;
  if (bitmap_.BlackWhite()) {
    bitColumn_.assign(static_cast<std::size_t>(bitmap_.BitColumnStride()), 0);
    fittedHeight_ = height;
    return;
  }
  auto band =
      std::make_unique_for_overwrite<TPixel[]>(static_cast<std::size_t>(height + TSquares::kChunk));
  // A line of spare entries on either side of the column's.
  auto changes = AllocateLines(static_cast<std::size_t>(height + 2 * kLinePixels), TPixel{0});
  // One flag for each tile down the column, rounded up: 40 rows need (40 + 31) / 32 = 2.
  std::vector<std::uint8_t> tiles(
      static_cast<std::size_t>((height + kTileHeight - 1) / kTileHeight));
  bandColumn_ = std::move(band);
  columnChangesBlock_ = std::move(changes);
  columnChanges_ = columnChangesBlock_.get() + kLinePixels;
  columnTiles_ = std::move(tiles);
  fittedHeight_ = height;
}

// A bandRight_ of 0 means no band, which no real band can have since its right edge lies beyond a
// left edge of at least 0. An openColumn_ of -1 means no open columns.
void TCanvas::FinishPaint() {
  if (bandRight_ != 0) CompleteBand();
  if (openColumn_ >= 0) CloseColumn();
}

// Edges are half open and clipped to the bitmap, so a rectangle wholly outside it changes nothing
// and announces nothing.
void TCanvas::FillArea(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, bitmap_.Width());
  y2 = std::min(y2, bitmap_.Height());
  if (x1 >= x2 || y1 >= y2) return;
  const bool ownBracket = !bitmap_.InUpdate();
  if (ownBracket) bitmap_.BeginUpdate();
  if (bitmap_.BlackWhite()) {
    FillBits(x1, y1, x2, y2);
    if (ownBracket) bitmap_.EndUpdate();
    return;
  }
  // Squares one below the other in the same columns make one band: its column is written once
  // and copied over the band's columns when the band ends.
  const bool extendsBand = bandRight_ == x2 && bandLeft_ == x1 && bandBottom_ == y1;
  // The colour plays no part: each row of the band column has its own, so a square of another
  // colour right below still extends the band. Otherwise the old band is finished first, because
  // CompleteBand reads the very fields set here.
  if (!extendsBand) {
    bitmap_.FinishPending();
    FitHeight();
    bandLeft_ = x1;
    bandRight_ = x2;
    bandTop_ = y1;
  }
  std::fill(bandColumn_.get() + y1, bandColumn_.get() + y2, ColorToPixel(Brush.Color));
  bandBottom_ = y2;
  PendWork();
  // Ending the outermost bracket finishes the band, so bands grow over several fills only inside a
  // caller's bracket.
  if (ownBracket) bitmap_.EndUpdate();
}

void TCanvas::FillBits(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const bool white = ColorToBit(Brush.Color) != 0;
  TTileGrid& tiles = bitmap_.ChangedTiles();
  std::uint8_t* const flags = tiles.Flags();
  const std::ptrdiff_t across = tiles.Across();
  for (std::ptrdiff_t x = x1; x < x2; ++x) {
    TBitWord* column = bitmap_.PaintBitColumn(x);
    for (std::ptrdiff_t i = y1 / kWordBits; i * kWordBits < y2; ++i) {
      const std::ptrdiff_t top = i * kWordBits;
      // For rows 30 to 33, word 0 gets bits 30 and 31 and word 1 gets bits 0 and 1.
      const TBitWord rows = RowsAbove(top, y2) & ~RowsAbove(top, y1);
      const TBitWord now = white ? column[i] | rows : column[i] & ~rows;
      // A word is one tile high, so i is also the tile's row. The comparison must come before the
      // store below; the OR keeps marks made earlier.
      flags[i * across + x / kTileWidth] |= static_cast<std::uint8_t>(now != column[i]);
      column[i] = now;
    }
  }
}

// Lends the canvas's own column of words to be filled in. After a change of height the next
// FitHeight clears it and may move it, so the pointer must then be fetched again.
TBitWord* TCanvas::BitColumn() {
  if (!bitmap_.BlackWhite()) throw std::logic_error("TCanvas::BitColumn on a bitmap of colours");
  FitHeight();
  return bitColumn_.data();
}

// Writes one column of words into `count` neighbouring columns, clipped to the bitmap. Where
// `which` is given, a 0 entry leaves that word as it is. Words are stored whole, so the source
// must have 0 in the bits below the last row.
void TCanvas::PutBitColumn(std::int32_t x, std::int32_t count, const TBitWord* source,
                           const std::uint8_t* which) {
  // The sum is made in ptrdiff_t because x + count could overflow 32 bits.
  const std::ptrdiff_t first = std::max(x, 0),
                       last = std::min<std::ptrdiff_t>(std::ptrdiff_t{x} + count, bitmap_.Width());
  if (first >= last) return;
  const bool ownBracket = !bitmap_.InUpdate();
  if (ownBracket) bitmap_.BeginUpdate();
  FitHeight();
  TTileGrid& tiles = bitmap_.ChangedTiles();
  std::uint8_t* const flags = tiles.Flags();
  const std::ptrdiff_t across = tiles.Across(), words = bitmap_.BitColumnStride();
  for (std::ptrdiff_t column = first; column < last; ++column) {
    TBitWord* target = bitmap_.PaintBitColumn(column);
    std::uint8_t* flag = flags + column / kTileWidth;
    // A word is a tile's column: its change is the tile's. The words left as they are are
    // written back, without a branch: which tiles a step changed follows no pattern.
    for (std::ptrdiff_t i = 0; i < words; ++i, flag += across) {
      const TBitWord put = which == nullptr || which[i] != 0 ? ~TBitWord{0} : 0,
                     word = (source[i] & put) | (target[i] & ~put);
      *flag |= static_cast<std::uint8_t>(target[i] != word);
      target[i] = word;
    }
  }
  if (ownBracket) bitmap_.EndUpdate();
}

void TCanvas::CompleteBand() {
  const TPixel* source = bandColumn_.get();
  const std::ptrdiff_t right = bandRight_;
  // Marks the band as ended, so that a later square starts a new one; the loop uses the saved
  // edge.
  bandRight_ = 0;
  TTileGrid& tiles = bitmap_.ChangedTiles();
  for (std::ptrdiff_t x = bandLeft_; x < right; ++x)
    Loops().copyColumn(bitmap_.PaintColumn(x), source, bandTop_, bandBottom_,
                       tiles.Flags() + x / kTileWidth, tiles.Across());
}

// Turns the changes noted for the open columns into tile flags. They may straddle a tile boundary,
// and then the tiles on both sides are flagged.
void TCanvas::CloseColumn() {
  const std::ptrdiff_t first = openColumn_ / kTileWidth,
                       last = (openColumn_ + openColumns_ - 1) / kTileWidth;
  openColumn_ = -1;
  TTileGrid& tiles = bitmap_.ChangedTiles();
  std::uint8_t* const flags = tiles.Flags();
  const std::ptrdiff_t across = tiles.Across(), height = bitmap_.Height();
  if (first == last) {
    Loops().flagChangedTiles(columnChanges_, height, flags + first, across);
    return;
  }
  // The columns' changes are noted together: columns in two tile columns flag both alike.
  std::fill(columnTiles_.begin(), columnTiles_.end(), std::uint8_t{0});
  // The step is 1 because the scratch flags are a single tile wide; they are cleared first, as
  // they still hold the last use's marks.
  Loops().flagChangedTiles(columnChanges_, height, columnTiles_.data(), 1);
  for (std::ptrdiff_t ty = 0; ty < tiles.Down(); ++ty)
    for (std::ptrdiff_t tx = first; tx <= last; ++tx)
      flags[ty * across + tx] |= columnTiles_[static_cast<std::size_t>(ty)];
}

// The pointer and height are copied from the canvas, so they hold only while the bitmap keeps its
// height.
TCanvas::TPixels::TPixels(TCanvas& canvas) : canvas_(&canvas) {
  RequireUpdate(canvas.bitmap_, "TCanvas::Pixels");
  canvas.FitHeight();
  changes_ = canvas.columnChanges_;
  height_ = canvas.bitmap_.Height();
}

// Opens the columns of a cell that lie inside the bitmap: x = -2 with size 4 opens columns 0 and
// 1. If none do, the result is null and nothing is pended.
TCanvas::TPixels::TOpened TCanvas::TPixels::Open(TCanvas& canvas, std::int32_t x,
                                                 std::int32_t size) {
  TBitmap& b = canvas.bitmap_;
  const std::ptrdiff_t first = std::max<std::ptrdiff_t>(x, 0),
                       last = std::min<std::ptrdiff_t>(std::ptrdiff_t{x} + size, b.Width()) - 1;
  if (first > last) return {nullptr, 0};
  // Closes the columns open until now, whose position the next lines overwrite, and copies out a
  // waiting band.
  b.FinishPending();
  canvas.openColumn_ = first;
  canvas.openColumns_ = last - first + 1;
  canvas.PendWork();
  // For a single column the stride is 0, so adding it leads back to the same column.
  return {b.PaintColumn(first), last > first ? b.ColumnStride() : 0};
}

void TCanvas::TPixels::Fill(TCanvas& canvas, TColor color, std::int32_t x, std::int32_t size,
                            std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  canvas.Brush.Color = color;
  canvas.FillRect(x1, y1, x2, y2);
  Open(canvas, x, size);  // after the fill's band is copied, so that it lands under later stores
}

TCanvas::TSquares::TSquares(TCanvas& canvas) : canvas_(&canvas) {
  RequireUpdate(canvas.bitmap_, "TCanvas::Squares");
  canvas.FitHeight();
  band_ = Band(canvas);
}

// Describes the canvas's current band. Besides the value of the bottom edge it passes the address
// of bandBottom_, the edge down to which CompleteBand copies.
TCanvas::TSquares::TBand TCanvas::TSquares::Band(TCanvas& canvas) {
  TBand band{canvas.bandColumn_.get(),
             &canvas.bandBottom_,
             1,
             0,  // no band: nothing extends it
             static_cast<std::int32_t>(canvas.bandBottom_),
             canvas.bitmap_.Height()};
  if (canvas.bandRight_ != 0) {
    band.left = static_cast<std::int32_t>(canvas.bandLeft_);
    band.right = static_cast<std::int32_t>(canvas.bandRight_);
  }
  return band;
}

// The fill may extend the band or start another, so the caller gets a fresh description in place
// of the one it held. The brush keeps the new colour.
TCanvas::TSquares::TBand TCanvas::TSquares::Fill(TCanvas& canvas, TColor color, std::int32_t x1,
                                                 std::int32_t y1, std::int32_t x2,
                                                 std::int32_t y2) {
  canvas.Brush.Color = color;
  canvas.FillRect(x1, y1, x2, y2);
  return Band(canvas);
}

}  // namespace graphics
