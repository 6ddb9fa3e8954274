// The picture control: a bitmap shown in a window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "graphics/bitmap.h"
#include "platform/controls.h"
#include "platform/signal_connection.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkEventExpose GdkEventExpose;
typedef struct _GdkEventVisibility GdkEventVisibility;
typedef struct _GdkEventWindowState GdkEventWindowState;
typedef struct _GdkDrawable GdkWindow;

namespace platform {

class TFrame;
class TPictureAccessible;

// Shows its bitmap unscaled at its top-left corner; the rest of it shows the window background.
// A change of the bitmap sends only the parts that changed to the X server, and before the
// change's announcement returns; while the control cannot be seen (its window iconified or
// entirely covered) nothing is sent. An exposed part is shown again from the bitmap. Controls
// placed inside a picture are drawn over it.
class TImage : public TControl {
 public:
  TImage(TComponentHost& owner, const TComponentLayout& layout, std::int32_t areaWidth,
         std::int32_t areaHeight);
  ~TImage() override;

  graphics::TBitmap& Bitmap() { return bitmap_; }
  const graphics::TBitmap& Bitmap() const { return bitmap_; }
  // Assistive technology reads the control as an image of the bitmap's size; `describe` gives
  // its description, and is called only when assistive technology can read it.
  void SetAccessibleDescription(const std::function<std::string()>& describe);
  // Whether the picture now goes to the X server through shared memory (MIT-SHM).
  bool SharesMemory() const;

 private:
  // Loads an embedded PNG; transparent parts are blended over the window background.
  void LoadPicture(const std::string& resourcePath);
  void Show(const graphics::TBitmapChange& change);
  static int Exposed(GtkWidget* widget, GdkEventExpose* event, void* self) noexcept;
  static void Unrealized(GtkWidget* widget, void* self) noexcept;
  static int VisibilityChanged(GtkWidget* widget, GdkEventVisibility* event, void* self) noexcept;
  bool CanBeSeen(GdkWindow* window) const;
  void WatchRestore();
  static int Restored(GtkWidget* toplevel, GdkEventWindowState* event, void* self) noexcept;
  // The frame, made anew from the bitmap when there is none of its size; null where the
  // display cannot take one.
  std::unique_ptr<TFrame>& FrameFor(GdkWindow* window);

  graphics::TBitmap bitmap_;
  std::unique_ptr<TPictureAccessible> accessible_;  // reads bitmap_
  bool fullyObscured_ = false;                      // as the X server last said
  // The bitmap as the X server takes it, kept equal to the bitmap while the control can be
  // seen; made when first needed and again for every new bitmap size.
  std::unique_ptr<TFrame> frame_;
  // Disconnected first, so that no handler runs on a picture being taken apart. stateHandler_
  // watches the window whose return from an icon shows the picture again, from the first time
  // the picture could not be seen.
  TSignalConnection exposeHandler_, unrealizeHandler_, visibilityHandler_, stateHandler_;
};

}  // namespace platform
