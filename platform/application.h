// The application object: owns the windows, runs the event loop and is the one door through
// which every event handler is entered.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/form.h"
#include "platform/form_host.h"

typedef struct _GtkWidget GtkWidget;

namespace platform {

// No display could be opened: the program cannot show anything.
class TNoDisplay : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TApplication : public TFormHost {
 public:
  // Initialises the toolkit. Throws NoDisplay without a usable display.
  TApplication();
  // The same, with the program's identity set first: `programName` forms the window class
  // (programName / ProgramName) that desktops match windows to their launcher by, whatever name
  // the executable was started under; `applicationName` is its readable name.
  TApplication(const char* programName, const char* applicationName);
  // Destroys the windows, last created first.
  ~TApplication() override;
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Creates a window; the first one created is the main window.
  template <class F, class... Args>
  F& CreateForm(Args&&... args) {
    auto form = std::make_unique<F>(*this, std::forward<Args>(args)...);
    F& created = *form;
    forms_.push_back(std::move(form));
    if (!mainForm_) mainForm_ = &created;
    return created;
  }

  // Gives every window the icon drawn at several sizes (embedded PNGs).
  void SetIcon(const std::vector<std::string>& resourcePaths);

  // Shows the main window and runs the event loop until the program ends: the main window
  // closed, or the user ended it from the error report.
  void Run();
  // Handles every event that is waiting, then returns. Handlers may run nested in here.
  void ProcessMessages() override;
  // Whether the program has been told to end.
  bool Terminated() const { return terminated_; }

  // Runs an event handler. An exception it raises is shown in the error report, from which
  // the user goes on or ends the program; it never propagates.
  void Dispatch(const TNotifyEvent& handler) noexcept override;
  // The main window's close ends the program.
  void FormClosed(const TForm& form) override;

 private:
  // Ends the event loop. Nothing is destroyed until Run has returned, so handlers still on the
  // stack finish safely; no further handler is entered.
  void Terminate();
  // The error report: a modal message box with `message`. Returns after the user answered.
  void ShowError(const std::string& message) noexcept;

  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  GtkWidget* errorDialog_ = nullptr;  // while the error report is open
};

}  // namespace platform
