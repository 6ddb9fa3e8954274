#include "ui/splashform.h"

#include "resources/resources.h"

namespace ui {

TfrmSplash::TfrmSplash(platform::TApplication& app)
    : TForm(app, resources::Embedded(kLayoutResource)) {
  Bind(platform::TFormBindings().Member("imgSplash", imgSplash).Member("lblVersione", lblVersione));
}

}  // namespace ui
