// A window built from its layout, in two phases: the form's constructor creates every component
// its layout names, each by its kind's factory, and places it; the window class's constructor,
// once its own members exist, then binds them and its handlers through an explicit table. A
// window class reads its layout with LoadLayout (layout.h).
#pragma once

#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/form_host.h"
#include "platform/image.h"
#include "platform/signal_connection.h"
#include "platform/timer.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkEventExpose GdkEventExpose;

namespace platform {

struct TArea;

// No X window can be larger than SHRT_MAX pixels a side, and that includes the frame a window
// manager puts around ours. Asked for a client that leaves no room for the frame, openbox still
// gives the client that size, but the toolkit keeps the controls laid out for the size before
// (a button anchored right stays where it was, over its neighbour). So a window with no limit of
// its own stops short of the largest by room enough for a title bar and borders.
inline constexpr int kFrameRoom = 128;
inline constexpr int kLargestClientSide = SHRT_MAX - kFrameRoom;

// What a window class offers its layout: named component members and named handlers. A layout
// naming a handler that is not here or an event its component does not have, a member the layout
// lacks or has of another kind, a handler offered twice, or one the layout never uses, is a
// LayoutError.
class TFormBindings {
 public:
  template <class T>
  TFormBindings& Member(std::string name, T*& member) {
    members_.push_back({std::move(name), [&member](TComponent* c) {
                          member = dynamic_cast<T*>(c);
                          return member != nullptr;
                        }});
    return *this;
  }
  TFormBindings& Handler(std::string name, TNotifyEvent handler) {
    handlers_.push_back({std::move(name), std::move(handler)});
    return *this;
  }

 private:
  friend class TForm;
  struct TMemberBinding {
    std::string name;
    std::function<bool(TComponent*)> bind;
  };
  struct THandlerBinding {
    std::string name;
    TNotifyEvent handler;
  };
  std::vector<TMemberBinding> members_;
  std::vector<THandlerBinding> handlers_;
};

// The window is the host of its components: their handlers go through it to the application.
class TForm : public TComponentHost, public TComponent {
 public:
  ~TForm() override;

  // Shows the window, or brings it to the front if it is showing.
  void Show();
  // Makes a window just shown visible on the screen now, for a caller about to block: waits,
  // at most `limit`, until the window manager has put it on screen (handling meanwhile only
  // the window system's events: no timer, no idle work, no input), then paints the whole window and
  // returns once the X server has drawn it. False if it was not on screen in time; it is
  // painted all the same.
  bool PaintOnScreen(std::chrono::milliseconds limit);
  // Runs `handler` once, when the event loop is idle after the window was first drawn and the X
  // server has put that drawing on the screen: for work the window's first sight need not
  // wait for. A handler given while another still
  // waits replaces it; one given after the first drawing runs at the next idle moment.
  void AfterFirstPaint(TNotifyEvent handler);
  // The main window's close ends the program; any other window is hidden.
  void Close();
  bool Visible() const;

  std::string Caption() const;
  std::int32_t ClientWidth() const;
  std::int32_t ClientHeight() const;
  TFormHost& Application() const { return app_; }
  // Passes the handler on to the application, the one door for every handler.
  void Dispatch(const TNotifyEvent& handler) noexcept override;

  TComponent* FindComponent(const std::string& name) const;
  GtkWidget* Window() const { return window_.get(); }
  // The layout the window was built from.
  const TFormLayout& Layout() const { return layout_; }

  TNotifyEvent OnShow;

 protected:
  // First phase: builds the window and its components from `layout`. Throws LayoutError when
  // the layout cannot be built; nothing is left behind.
  TForm(TFormHost& app, TFormLayout layout);

  // Second phase, from the window class's constructor: points the members `bindings` offers at
  // their components and sets the handler each event of the layout names, where the event's
  // description says. Throws LayoutError when the layout and `bindings` do not match. The
  // layout's events stay unconnected until then.
  void Bind(const TFormBindings& bindings);

 private:
  struct TWindowDestroy {
    void operator()(GtkWidget* window) const noexcept;
  };

  void Build();
  void ApplyWindowProperties();
  void CentreOnScreen();
  void ScheduleAfterPaint();
  static int Painted(GtkWidget* window, GdkEventExpose* event, void* self) noexcept;
  static int RunAfterPaint(void* self) noexcept;

  TFormHost& app_;
  TFormLayout layout_;
  // Destroyed in the reverse order: the components let go of their widgets, then the window
  // goes with them, then the areas its boxes laid out.
  std::vector<std::unique_ptr<TArea>> areas_;
  std::unique_ptr<GtkWidget, TWindowDestroy> window_;
  std::vector<std::unique_ptr<TComponent>> components_;
  bool bound_ = false;
  bool centre_ = false;
  bool shownBefore_ = false;
  bool painted_ = false;         // the window has been drawn once
  TNotifyEvent afterPaint_;      // waiting for the first drawing, or for the idle moment after
  unsigned afterPaintIdle_ = 0;  // the GLib source that runs it
  // Disconnected first, while the window is still there.
  TSignalConnection showHandler_, deleteHandler_, paintHandler_;
};

}  // namespace platform
