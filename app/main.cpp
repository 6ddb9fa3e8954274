// Orvanto: Conway's Game of Life on a toroidal board.
#include <cstdio>
#include <exception>

#include "platform/application.h"
#include "resources/resources.h"
#include "ui/MainForm.h"

int main() {
  try {
    platform::TApplication app("orvanto", "Orvanto");
    app.SetIcon(resources::IconResources());
    app.CreateForm<ui::TfrmMain>();  // it makes the title window once it is on screen
    app.Run();
  } catch (const platform::TNoDisplay& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Orvanto: %s\n", e.what());
    return 2;
  }
  return 0;
}
