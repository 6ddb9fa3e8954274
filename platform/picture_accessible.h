// What assistive technology learns of a picture control: that it is an image, how large the
// picture drawn in it is (not the whole control, which can be larger), and a description that
// its window keeps up to date.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace platform {

class TPictureAccessible {
 public:
  struct TSize {
    std::int32_t width, height;
  };

  // Exposes `widget` as an image of pictureSize() pixels drawn at its top-left corner. Comes
  // before anything asks for the widget's accessible object (its creation is what is changed).
  // Without the toolkit's accessibility support loaded nothing changes and Active() is false.
  TPictureAccessible(GtkWidget* widget, std::function<TSize()> pictureSize);
  // From here on the widget's accessible object reports no size.
  ~TPictureAccessible();
  TPictureAccessible(const TPictureAccessible&) = delete;
  TPictureAccessible& operator=(const TPictureAccessible&) = delete;

  // Whether assistive technology can read the picture at all.
  bool Active() const { return active_; }
  // Sets the description; assistive technology is told only when it changed.
  void SetDescription(const std::string& description);

  TSize PictureSize() const { return pictureSize_(); }

 private:
  GtkWidget* widget_;  // null once the toolkit has finalized it
  std::function<TSize()> pictureSize_;
  bool active_ = false;
};

}  // namespace platform
