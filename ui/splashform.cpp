#include "ui/splashform.h"

#include "resources/resources.h"

TfrmSplash::TfrmSplash(platform::TApplication& app) : TForm(app, Embedded(kLayoutResource)) {
  Bind(platform::TFormBindings().Member("imgSplash", imgSplash).Member("lblVersione", lblVersione));
}
