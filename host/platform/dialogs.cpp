/*
 * Shows native GTK message boxes and yes/no questions without blocking, and routes a page's alert
 * and confirm to them. Each dialog destroys itself on its response. ask_yes_no keeps the answer
 * callback on the heap until the response handler takes it back and runs it once.
 */
#include "platform/dialogs.h"

#include <memory>

#include "core/app_config.h"

namespace tindral {
namespace {

GtkWidget* message_dialog(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons,
                          const std::string& title, const std::string& message) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GtkDialogFlags{}, type, buttons, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  return dialog;
}

void on_answer(GtkDialog* dialog, gint response, gpointer data) {
  // Taking ownership here frees the callback after this single response.
  std::unique_ptr<std::function<void(bool)>> answer(static_cast<std::function<void(bool)>*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  (*answer)(response == GTK_RESPONSE_YES);
}

GtkWindow* toplevel_of(WebKitWebView* view) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // A view not yet placed in a window is its own toplevel and fails this check, so the dialog is
  // shown without a parent.
  return gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
  const std::string title(kProductName);
  const std::string message = webkit_script_dialog_get_message(dialog);
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      // Handled without keeping a reference: the page carries on at once.
      show_message_box(toplevel_of(view), title, message);
      return TRUE;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      // The page waits on a confirm, so the script dialog is kept alive until the answer sets its
      // result and closes it.
      webkit_script_dialog_ref(dialog);
      ask_yes_no(toplevel_of(view), title, message, [dialog](bool yes) {
        webkit_script_dialog_confirm_set_confirmed(dialog, yes);
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
      });
      return TRUE;
    default:
      // Prompts and other dialog types are left to WebKit's default handling.
      return FALSE;
  }
}

}  // namespace

void show_message_box(GtkWindow* parent, const std::string& title, const std::string& message) {
  GtkWidget* dialog = message_dialog(parent, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, title, message);
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

void ask_yes_no(GtkWindow* parent, const std::string& title, const std::string& message,
                std::function<void(bool)> answer) {
  GtkWidget* dialog =
      message_dialog(parent, GTK_MESSAGE_QUESTION, GTK_BUTTONS_YES_NO, title, message);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_answer),
                   new std::function<void(bool)>(std::move(answer)));
  gtk_widget_show(dialog);
}

void use_native_page_dialogs(WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
}

}  // namespace tindral
