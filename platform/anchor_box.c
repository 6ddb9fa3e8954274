/*
 * Replaces GtkFixed's size handling: the size request refreshes the children's requisitions yet
 * asks for 0 by 0, and the allocation is stored, applied to the box's own window if it has one,
 * then passed to the layout callback. Neither handler chains up to GtkFixed, so the positions
 * given to gtk_fixed_put do not place the children here.
 */
#include "platform/anchor_box.h"

typedef struct {
  /* Must stay first: the casts from GtkWidget* to AnchorBox* rely on it. */
  GtkFixed parent;
  AnchorBoxLayoutFunc layout;
  gpointer user_data;
} AnchorBox;

typedef struct {
  GtkFixedClass parent_class;
} AnchorBoxClass;

G_DEFINE_TYPE(AnchorBox, anchor_box, GTK_TYPE_FIXED)

static void request_child(GtkWidget* child, gpointer unused) {
  GtkRequisition requisition;
  (void)unused;
  /* Labels size themselves: their requisition must be current when they are allocated. */
  gtk_widget_size_request(child, &requisition);
}

static void anchor_box_size_request(GtkWidget* widget, GtkRequisition* requisition) {
  gtk_container_foreach(GTK_CONTAINER(widget), request_child, NULL);
  requisition->width = 0;
  requisition->height = 0;
}

static void anchor_box_size_allocate(GtkWidget* widget, GtkAllocation* allocation) {
  AnchorBox* box = (AnchorBox*)widget;
  widget->allocation = *allocation;
  if (gtk_widget_get_has_window(widget) && gtk_widget_get_realized(widget))
    gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y,
                           allocation->width, allocation->height);
  /* Without a callback, this pass allocates no child. */
  if (box->layout) box->layout(widget, allocation, box->user_data);
}

static void anchor_box_class_init(AnchorBoxClass* klass) {
  GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
  widget_class->size_request = anchor_box_size_request;
  widget_class->size_allocate = anchor_box_size_allocate;
}

static void anchor_box_init(AnchorBox* box) {
  box->layout = NULL;
  box->user_data = NULL;
}

GtkWidget* anchor_box_new(gboolean has_window) {
  GtkWidget* widget = GTK_WIDGET(g_object_new(anchor_box_get_type(), NULL));
  gtk_widget_set_has_window(widget, has_window);
  return widget;
}

/* Queues no resize, so a new callback first runs at the next allocation. user_data is kept as a
   bare pointer and must stay valid while the callback is set. */
void anchor_box_set_layout(GtkWidget* widget, AnchorBoxLayoutFunc func, gpointer user_data) {
  AnchorBox* box = (AnchorBox*)widget;
  box->layout = func;
  box->user_data = user_data;
}
