/*
 * Builds the title window from its embedded layout, then points its two members at the components
 * named there.
 */
#include "ui/splashform.h"

#include "platform/layout.h"
#include "resources/resources.h"

namespace ui {

TfrmSplash::TfrmSplash(platform::TApplication& app)
    : TForm(app, platform::LoadLayout(resources::Embedded(kLayoutResource))) {
  Bind(platform::TFormBindings().Member("imgSplash", imgSplash).Member("lblVersione", lblVersione));
}

}  // namespace ui
