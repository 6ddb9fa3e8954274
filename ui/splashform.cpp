#include "ui/splashform.h"

TfrmSplash::TfrmSplash(platform::TApplication& app) : TForm(app, kLayoutResource) {
  Bind(platform::TFormBindings().Member("imgSplash", imgSplash).Member("lblVersione", lblVersione));
}
