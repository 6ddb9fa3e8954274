/* A container that places its children wherever its owner says, at every size it is given.
 *
 * It is a GtkFixed (children are added with gtk_fixed_put) whose size request is nothing and
 * whose allocation is handed to a callback, so the owner can lay the children out by their
 * anchors; the window can then be made smaller than the design size of its controls. */
#ifndef ORVANTO_ANCHOR_BOX_H
#define ORVANTO_ANCHOR_BOX_H

#include <gtk/gtk.h>

G_BEGIN_DECLS

/* A GTK widget in C, named as GTK's own are. */
/* NOLINTBEGIN(readability-identifier-naming) */

/* Called after the box has taken `allocation`; it must allocate every visible child. */
typedef void (*AnchorBoxLayoutFunc)(GtkWidget* box, const GtkAllocation* allocation,
                                    gpointer user_data);

/* With has_window the box has its own GdkWindow (children are then placed relative to it). */
GtkWidget* anchor_box_new(gboolean has_window);
void anchor_box_set_layout(GtkWidget* box, AnchorBoxLayoutFunc func, gpointer user_data);

/* NOLINTEND(readability-identifier-naming) */

G_END_DECLS

#endif
