// The components a window is made of: label, edit field, push button; the picture (image.h) and
// the timer (timer.h) have files of their own.
//
// Every component is created by its window from the window's layout and lives exactly as long
// as the window. Event handlers are plain callables; the platform enters each of them through
// the application's one trampoline, so no exception ever reaches the toolkit.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/bitmap.h"
#include "platform/component_host.h"
#include "platform/component_layout.h"
#include "platform/signal_connection.h"

typedef struct _GtkWidget GtkWidget;

namespace platform {

class TComponent {
 public:
  virtual ~TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return name_; }
  TComponentHost& Owner() const { return owner_; }

 protected:
  TComponent(TComponentHost& owner, std::string name) : owner_(owner), name_(std::move(name)) {}

 private:
  TComponentHost& owner_;
  std::string name_;
};

// A component with a place in a window. Its bounds follow its anchors whenever the area it lies
// in (the window's client area, or a picture) changes size.
class TControl : public TComponent {
 public:
  std::int32_t Left() const { return bounds_.Left; }
  std::int32_t Top() const { return bounds_.Top; }
  std::int32_t Width() const { return bounds_.Width(); }
  std::int32_t Height() const { return bounds_.Height(); }
  graphics::TRect BoundsRect() const { return bounds_; }

  // The toolkit widget; for the platform's own use.
  GtkWidget* Widget() const { return widget_; }
  // Lays the control out in an area of the given size, by its anchors, and returns where the
  // toolkit widget goes (relative to that area).
  virtual graphics::TRect Place(std::int32_t areaWidth, std::int32_t areaHeight);

 protected:
  TControl(TComponentHost& owner, const TComponentLayout& layout, GtkWidget* widget,
           std::int32_t areaWidth, std::int32_t areaHeight);

  GtkWidget* widget_;  // null once the toolkit has destroyed it
  graphics::TRect bounds_;

 private:
  TAnchors anchors_;
  std::int32_t marginRight_, marginBottom_;  // design distances from the area's far edges
  TSignalConnection destroyHandler_;
};

class TLabel : public TControl {
 public:
  TLabel(TComponentHost& owner, const TComponentLayout& layout, std::int32_t areaWidth,
         std::int32_t areaHeight);
  std::string Caption() const;
  // Labels size themselves to their text.
  graphics::TRect Place(std::int32_t areaWidth, std::int32_t areaHeight) override;
};

class TEdit : public TControl {
 public:
  TEdit(TComponentHost& owner, const TComponentLayout& layout, std::int32_t areaWidth,
        std::int32_t areaHeight);
  std::string Text() const;
  void SetText(const std::string& text);
  // What assistive technology announces for the field.
  void SetAccessibleName(const std::string& name);
};

class TButton : public TControl {
 public:
  TButton(TComponentHost& owner, const TComponentLayout& layout, std::int32_t areaWidth,
          std::int32_t areaHeight);
  std::string Caption() const;
  TNotifyEvent OnClick;

 private:
  TSignalConnection clickedHandler_;
};

}  // namespace platform
