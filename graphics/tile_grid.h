// Which tiles of a picture are marked (changed, lacking, to be sent): a flag a tile, set and
// cleared by rectangle and handed out again as rectangles, each run of neighbouring marked tiles
// in a tile row as one. The bitmap notes its changes in one, the frame that shows it what its
// second image lacks.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/pixels.h"
#include "graphics/rect.h"

namespace graphics {

class TTileGrid {
 public:
  TTileGrid() = default;
  // Tiles of kTileWidth x kTileHeight over a picture of width x height pixels (those at its right
  // and bottom edges cut short), none marked.
  TTileGrid(std::int32_t width, std::int32_t height);

  std::int32_t Across() const { return across_; }
  std::int32_t Down() const { return down_; }

  // Marks every tile `r` touches, within the picture.
  void Mark(const TRect& r);
  // Clears every tile `r` covers whole: a tile cut short by the picture's edge is covered whole
  // when `r` reaches that edge. Tiles it only touches stay as they are.
  void Unmark(const TRect& r);
  void Clear();
  bool Any() const;
  bool Marked(std::int32_t tx, std::int32_t ty) const {
    return flags_[static_cast<std::size_t>(ty * across_ + tx)] != 0;
  }

  // The marked tiles as rectangles within the picture: each run of marked tiles in a tile row is
  // one, tile rows top to bottom, runs left to right.
  std::vector<TRect> Runs() const;
  // The same, and no tile is marked any longer.
  std::vector<TRect> TakeRuns();

  // The flags themselves, for the loops that mark tiles as they compare pixels (tiles.h): tile
  // rows one after the other, Across() flags each; a tile is marked where its flag is not 0.
  std::uint8_t* Flags() { return flags_.data(); }

 private:
  std::int32_t width_ = 0, height_ = 0, across_ = 0, down_ = 0;
  std::vector<std::uint8_t> flags_;
};

}  // namespace graphics
