#include "ui/splashform.h"

TfrmSplash::TfrmSplash(platform::TApplication& app)
    : TForm(app, "/orvanto/ui/splashform.layout", Bindings()) {}

platform::TFormBindings TfrmSplash::Bindings() {
  platform::TFormBindings b;
  b.Member("imgSplash", imgSplash).Member("lblVersione", lblVersione);
  return b;
}
