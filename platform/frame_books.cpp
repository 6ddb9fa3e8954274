/*
 * Tracks by plain arithmetic what the X server may still be reading. One set of tile marks serves
 * both images, describing whichever is not current, and a queue of frames keeps its byte total in
 * step.
 */
#include "platform/frame_books.h"

#include <stdexcept>

namespace platform {

using graphics::TRect;

TImagePair::TImagePair(std::int32_t width, std::int32_t height) : otherLacks_(width, height) {}

std::vector<TRect> TImagePair::Turn(std::span<const TRect> changed) {
  if (Busy(Other())) throw std::logic_error("TImagePair::Turn to an image being read");
  // Changes come in whole tiles: each is either taken from the bitmap or kept as it is.
  for (const TRect& r : changed) otherLacks_.Unmark(r);
  // Taking the runs also clears the marks, which from here on describe the image just left: it
  // lacks nothing until Took.
  std::vector<TRect> lacking = otherLacks_.TakeRuns();
  current_ = Other();
  return lacking;
}

void TImagePair::Took(std::span<const TRect> changed) {
  for (const TRect& r : changed) otherLacks_.Mark(r);
}

void TBytesInFlight::Sent(unsigned answer, std::size_t bytes) {
  frames_.push_back({answer, bytes});
  bytes_ += bytes;
}

std::optional<unsigned> TBytesInFlight::Oldest() const {
  if (frames_.size() < 2) return std::nullopt;
  return frames_.front().answer;
}

void TBytesInFlight::Handled() {
  // An answer with no frame queued changes nothing.
  if (frames_.empty()) return;
  bytes_ -= frames_.front().bytes;
  frames_.pop_front();
}

bool TBytesInFlight::OverBudget() const {
  // With a budget of 100, three frames of 60 give 180 - 60 = 120: over.
  return frames_.size() > 1 && bytes_ - frames_.back().bytes > budget_;
}

std::vector<unsigned> TBytesInFlight::Awaited() const {
  std::vector<unsigned> answers;
  for (const TFrame& frame : frames_) answers.push_back(frame.answer);
  return answers;
}

std::size_t RequestBytes(const TRect& r, int bitsPerPixel) {
  if (r.IsEmpty()) return 0;
  const auto width = static_cast<std::size_t>(r.Width()),
             height = static_cast<std::size_t>(r.Height());
  // Three pixels at 24 bits: (72 + 31) / 32 = 3 words, 12 bytes a row.
  return (width * static_cast<std::size_t>(bitsPerPixel) + 31) / 32 * 4 * height;
}

}  // namespace platform
