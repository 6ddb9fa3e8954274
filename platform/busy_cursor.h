// The busy cursor over a window while the one GUI thread does long work and handles no events.
#pragma once

#include <memory>

typedef struct _GtkWidget GtkWidget;

namespace platform {

class TForm;

// Shows the busy cursor over `form` and flushes it to the display, so that it is on screen
// before the work starts; the window's own cursor comes back when this ends, also when the work
// throws. Does nothing for a window not yet realised.
class TBusyCursor {
 public:
  explicit TBusyCursor(const TForm& form);
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  struct TWidgetUnref {
    void operator()(GtkWidget* widget) const noexcept;
  };
  // A reference to the window while the cursor is set.
  std::unique_ptr<GtkWidget, TWidgetUnref> window_;
};

}  // namespace platform
