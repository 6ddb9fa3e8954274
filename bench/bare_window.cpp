// The yardstick for the program's start-up: the main window's size, five buttons and three fields
// with their labels at the same places, with the same texts, in plain GTK 2 and nothing more (no
// layout data, no title picture, no board). Not part of the program; bench/startup.py starts it
// alternately with the program.
#include <gtk/gtk.h>

namespace {

struct TPlaced {
  const char* text;
  int left, top, width, height;
};

constexpr int kClientWidth = 880, kClientHeight = 672;

constexpr TPlaced kLabels[] = {{"Larghezza", 10, 12, -1, -1},
                               {"Altezza", 94, 12, -1, -1},
                               {"Intervallo (ms)", 420, 12, -1, -1}};
constexpr TPlaced kFields[] = {
    {"60", 8, 28, 80, 21}, {"60", 94, 28, 80, 21}, {"1000", 420, 28, 80, 21}};
constexpr TPlaced kButtons[] = {{"Casuale", 188, 15, 100, 40},
                                {"Generazione", 296, 15, 100, 40},
                                {"Avvio", 532, 15, 100, 40},
                                {"Arresto", 640, 15, 100, 40},
                                {"Informazioni", 764, 15, 100, 40}};

void Put(GtkWidget* fixed, GtkWidget* widget, const TPlaced& at) {
  gtk_widget_set_size_request(widget, at.width, at.height);
  gtk_fixed_put(GTK_FIXED(fixed), widget, at.left, at.top);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Orvanto (Automa cellulare)");
  gtk_window_set_default_size(GTK_WINDOW(window), kClientWidth, kClientHeight);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  for (const TPlaced& label : kLabels) {
    GtkWidget* widget = gtk_label_new(label.text);
    gtk_misc_set_alignment(GTK_MISC(widget), 0.0f, 0.0f);
    Put(fixed, widget, label);
  }
  for (const TPlaced& field : kFields) {
    GtkWidget* widget = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(widget), field.text);
    Put(fixed, widget, field);
  }
  for (const TPlaced& button : kButtons) Put(fixed, gtk_button_new_with_label(button.text), button);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
