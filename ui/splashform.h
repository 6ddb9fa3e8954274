// The title window: the product's picture with its version, no border, above all windows.
// It has no code of its own; the main window shows and hides it.
#pragma once

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/form.h"

class TfrmSplash : public platform::TForm {
 public:
  explicit TfrmSplash(platform::TApplication& app);

  // Set by the layout while the base window is built (so no initialisers).
  platform::TImage* imgSplash;
  platform::TLabel* lblVersione;

 private:
  platform::TFormBindings Bindings();
};
