// A window built from its layout: the form creates every component its layout names, places it,
// and binds it to the window class's members and handlers through an explicit table.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"

typedef struct _GtkWidget GtkWidget;

namespace platform {

class TApplication;
struct Area;

// What a window class offers its layout: named component members and named handlers. A layout
// naming a handler that is not here, a member the layout lacks or has of another kind, or a
// handler the layout never uses, is a LayoutError.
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
  struct MemberBinding {
    std::string name;
    std::function<bool(TComponent*)> bind;
  };
  struct HandlerBinding {
    std::string name;
    TNotifyEvent handler;
  };
  std::vector<MemberBinding> members_;
  std::vector<HandlerBinding> handlers_;
};

class TForm : public TComponent {
 public:
  ~TForm() override;

  // Shows the window, or brings it to the front if it is showing.
  void Show();
  // Makes a window just shown visible on the screen now, for a caller about to block: waits,
  // at most `limit`, until the window manager has put it on screen (handling meanwhile only
  // the window system's events: no timer, no idle work), then paints the whole window and
  // returns once the X server has drawn it. False if it was not on screen in time; it is
  // painted all the same.
  bool PaintOnScreen(std::chrono::milliseconds limit);
  // The main window's close ends the program; any other window is hidden.
  void Close();
  void Hide();
  bool Visible() const;

  std::string Caption() const;
  std::int32_t ClientWidth() const;
  std::int32_t ClientHeight() const;
  TApplication& Application() const { return app_; }

  TComponent* FindComponent(const std::string& name) const;
  const std::vector<std::unique_ptr<TComponent>>& Components() const { return components_; }
  GtkWidget* Window() const { return window_; }

  TNotifyEvent OnShow;

 protected:
  // Builds the window from the layout stored at `layoutResource`. Throws LayoutError when the
  // layout is malformed or does not match `bindings`.
  TForm(TApplication& app, const std::string& layoutResource, const TFormBindings& bindings);
  TForm(TApplication& app, const FormLayout& layout, const TFormBindings& bindings);

 private:
  void Build(const FormLayout& layout);
  void ApplyWindowProperties(const ComponentLayout& form);
  void Bind(const FormLayout& layout, const TFormBindings& bindings);
  void CentreOnScreen();

  TApplication& app_;
  GtkWidget* window_ = nullptr;
  std::vector<std::unique_ptr<TComponent>> components_;
  std::vector<std::unique_ptr<Area>> areas_;
  bool centre_ = false;
  bool shownBefore_ = false;
  unsigned long showHandler_ = 0, deleteHandler_ = 0;
};

}  // namespace platform
