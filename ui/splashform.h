// The title window: the product's picture with its version, no border, above all windows.
// It has no code of its own; the main window shows and hides it.
#pragma once

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/image.h"

namespace ui {

class TfrmSplash : public platform::TForm {
 public:
  static constexpr const char* kLayoutResource = "/orvanto/ui/splashform.layout";

  explicit TfrmSplash(platform::TApplication& app);

  // Bound to the layout's components by the constructor.
  platform::TImage* imgSplash = nullptr;
  platform::TLabel* lblVersione = nullptr;
};

}  // namespace ui
