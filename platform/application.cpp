#include "platform/application.h"

#include <gtk/gtk.h>

#include <exception>
#include <new>

#include "platform/gtk_util.h"

namespace platform {
namespace {

enum TAnswer { kGoOn = 1, kEnd = 2 };

// A dialog, destroyed with everything in it when it is let go of.
using TDialogPtr = std::unique_ptr<GtkWidget, TFreedBy<gtk_widget_destroy>>;

std::string MessageOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    return "Memoria insufficiente.";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Errore sconosciuto.";
  }
}

// The error report with its two answers, not yet shown.
TDialogPtr ErrorReport(GtkWindow* parent, const std::string& message) {
  TDialogPtr dialog(gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                           GTK_BUTTONS_NONE, "%s", message.c_str()));
  gtk_window_set_title(GTK_WINDOW(dialog.get()), "Errore");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog.get()),
      "Scegliere «Continua» per proseguire il lavoro o «Termina» per chiudere il programma.");
  gtk_dialog_add_buttons(GTK_DIALOG(dialog.get()), "Termina", kEnd, "Continua", kGoOn, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog.get()), kGoOn);
  return dialog;
}

}  // namespace

TApplication::TApplication() : TApplication(nullptr, nullptr) {}

TApplication::TApplication(const char* programName, const char* applicationName) {
  // The toolkit forms the window class from the program name when it starts.
  if (programName) g_set_prgname(programName);
  if (applicationName) g_set_application_name(applicationName);
  // The program reads no command line: the toolkit gets none either.
  if (!gtk_init_check(nullptr, nullptr))
    throw TNoDisplay("Orvanto: impossibile aprire il display X (nessun desktop grafico).");
}

TApplication::~TApplication() {
  while (!forms_.empty()) forms_.pop_back();
}

void TApplication::SetIcon(const std::vector<std::string>& resourcePaths) {
  std::vector<TPixbufPtr> pictures;
  for (const std::string& path : resourcePaths) pictures.push_back(LoadPng(path));
  TListPtr icons;  // borrows the pictures; the toolkit takes references of its own
  for (const TPixbufPtr& picture : pictures)
    icons.reset(g_list_append(icons.release(), picture.get()));
  gtk_window_set_default_icon_list(icons.get());
}

void TApplication::Run() {
  if (mainForm_) mainForm_->Show();
  if (!terminated_) gtk_main();
}

// One pass of the loop a time, until one finds nothing to do: asking first whether anything is
// pending would poll twice for each pass.
void TApplication::ProcessMessages() {
  while (!terminated_ && g_main_context_iteration(nullptr, FALSE)) {
  }
}

void TApplication::Terminate() {
  if (terminated_) return;
  terminated_ = true;
  if (errorDialog_) gtk_dialog_response(GTK_DIALOG(errorDialog_), kEnd);
  if (gtk_main_level() > 0) gtk_main_quit();
}

void TApplication::FormClosed(const TForm& form) {
  if (&form == mainForm_) Terminate();
}

void TApplication::Dispatch(const TNotifyEvent& handler) noexcept {
  if (terminated_ || !handler) return;
  try {
    handler();
  } catch (...) {
    ShowError(MessageOf(std::current_exception()));
  }
}

void TApplication::ShowError(const std::string& message) noexcept {
  if (terminated_ || errorDialog_) return;
  GtkWindow* parent = mainForm_ ? GTK_WINDOW(mainForm_->Window()) : nullptr;
  const TDialogPtr dialog = ErrorReport(parent, message);
  errorDialog_ = dialog.get();
  const gint answer = gtk_dialog_run(GTK_DIALOG(errorDialog_));
  errorDialog_ = nullptr;
  if (answer == kEnd) Terminate();
}

}  // namespace platform
