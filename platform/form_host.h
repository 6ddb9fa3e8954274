// What a window needs of the application that owns it: the door for its handlers, the event
// loop, and the end of the program when the main window closes. The application implements it,
// so a window never includes the application's header.
#pragma once

#include "platform/component_host.h"

namespace platform {

class TForm;

class TFormHost : public TComponentHost {
 public:
  // Handles every event that is waiting, then returns. Handlers may run nested in here.
  virtual void ProcessMessages() = 0;
  // `form` was closed: the main window's close ends the program.
  virtual void FormClosed(const TForm& form) = 0;
};

}  // namespace platform
