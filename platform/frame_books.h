// The frame's bookkeeping (x_frame.h), free of any display: which of the two shared images the X
// server may still read and what the other lacks, how many bytes sent through the socket it may
// not have handled yet, and what a request carries. The ways of sending make the X calls; what
// they decide by is here, and tested without a server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "graphics/rect.h"
#include "graphics/tile_grid.h"

namespace platform {

// Two images of one picture in one shared segment, as MIT-SHM sends them. The server reads a
// shared image when it handles the request, so an image is not written again before the server
// has finished with every request that reads it: the last request of each batch asks for an
// event when done. A picture goes into the image that holds the last one (Current) when the
// server is done with it, else into the other, which first takes what it lacks from the current
// one; only while both are being read is there a wait.
class TImagePair {
 public:
  // Images of width x height pixels; the first is current, and nothing is in flight.
  TImagePair(std::int32_t width, std::int32_t height);

  int Current() const { return current_; }
  int Other() const { return 1 - current_; }
  // Whether the server may still read `image`: a batch that reads it was sent, and its
  // completion has not come.
  bool Busy(int image) const { return batches_[image] > 0; }
  // Whether the next picture must go into the other image.
  bool MustTurn() const { return Busy(current_); }

  // A batch of requests that reads the current image was sent.
  void Sent() { ++batches_[current_]; }
  // A batch that read `image` is done; a completion not waited for is ignored.
  void Completed(int image) {
    if (batches_[image] > 0) --batches_[image];
  }
  // The server is done with everything sent (after a round trip).
  void AllCompleted() { batches_[0] = batches_[1] = 0; }

  // Makes the other image current, for a picture whose `changed` parts it takes next; returns
  // the parts of the picture it lacks besides, to copy from the image current until now.
  // Requires that the server no longer reads the other image.
  std::vector<graphics::TRect> Turn(std::span<const graphics::TRect> changed);
  // The `changed` parts of a picture went into the current image: the other one lacks them.
  void Took(std::span<const graphics::TRect> changed);

 private:
  int current_ = 0;
  unsigned batches_[2] = {0, 0};
  graphics::TTileGrid otherLacks_;
};

// The bytes sent through the socket that the X server may not have handled yet. A request it
// answers follows each frame, and the answers come back in order: a frame is handled once the
// answer after it came. Without a bound the frames in flight would fill a network's buffers,
// and the screen would trail the program by as many as they hold. The bound is in bytes, since
// bytes are what a link takes time for.
class TBytesInFlight {
 public:
  // `budget`: the bytes that may be on their way besides the frame last sent.
  explicit TBytesInFlight(std::size_t budget) : budget_(budget) {}

  // A frame of `bytes` was sent, then the request answered as `answer`.
  void Sent(unsigned answer, std::size_t bytes);
  // The answer of the oldest frame, while it is not the frame last sent: that one is never
  // waited for, so that the server has it to work on while the next is made.
  std::optional<unsigned> Oldest() const;
  // The oldest frame's answer came.
  void Handled();
  // Whether the frames before the last one hold more than the budget: Oldest() is to be waited
  // for.
  bool OverBudget() const;
  // Every answer not yet come, oldest first.
  std::vector<unsigned> Awaited() const;

 private:
  struct TFrame {
    unsigned answer;
    std::size_t bytes;
  };
  std::size_t budget_;
  std::deque<TFrame> frames_;  // not known to be handled, oldest first
  std::size_t bytes_ = 0;      // theirs
};

// The bytes of the image that a request to put `r` carries at `bitsPerPixel`: rows padded to
// 32 bits, as the server takes them.
std::size_t RequestBytes(const graphics::TRect& r, int bitsPerPixel);

}  // namespace platform
