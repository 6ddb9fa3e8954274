// The component layer on a real display and a real GLib main loop.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "platform/form.h"
#include "platform/gtk_util.h"
#include "platform/layout.h"
#include "platform/x_wait.h"

// After gtest: Xlib's macros (None, Status, ...) would clash with its names.
#include <gdk/gdkx.h>

namespace platform {
namespace {

using TClock = std::chrono::steady_clock;
using graphics::TRect;

constexpr const char* kLayout = R"(
[frmTest]
Kind=Form
Caption=Prova
ClientWidth=300
ClientHeight=200

[tmr]
Kind=Timer
Interval=100
Enabled=false
OnTimer=tick

[btn]
Kind=Button
Left=190
Top=10
Width=100
Height=30
Caption=Prova
Anchors=Top;Right
OnClick=click

[img]
Kind=Image
Left=4
Top=50
Width=290
Height=145
Anchors=Top;Left;Right;Bottom
)";

class TEstForm : public TForm {
 public:
  explicit TEstForm(TApplication& app, const char* layout = kLayout)
      : TForm(app, ParseLayout("test", layout)) {
    Bind(TFormBindings()
             .Member("tmr", tmr)
             .Member("btn", btn)
             .Member("img", img)
             .Handler("tick", [this] { Tick(); })
             .Handler("click", [this] { onClick(); }));
  }

  TTimer* tmr = nullptr;
  TButton* btn = nullptr;
  TImage* img = nullptr;
  TClock::time_point start = TClock::now();
  std::vector<double> ticks;  // milliseconds after `start`
  std::function<void()> onTick = [] {};
  std::function<void()> onClick = [] {};

 private:
  void Tick() {
    ticks.push_back(std::chrono::duration<double, std::milli>(TClock::now() - start).count());
    onTick();
  }
};

// Runs the event loop until `done` or the deadline; true if `done` came true.
bool RunUntil(const std::function<bool()>& done, int milliseconds) {
  const auto end = TClock::now() + std::chrono::milliseconds(milliseconds);
  while (!done()) {
    if (TClock::now() >= end) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(500);
  }
  return true;
}
void RunFor(int milliseconds) {
  RunUntil([] { return false; }, milliseconds);
}

class TPlatform : public ::testing::Test {
 protected:
  TApplication app_;
  TEstForm& form_ = app_.CreateForm<TEstForm>();
};

TEST_F(TPlatform, TimerTicksAtItsIntervalOnlyWhileEnabled) {
  RunFor(250);
  EXPECT_TRUE(form_.ticks.empty()) << "a disabled timer ticked";
  form_.tmr->SetInterval(20);
  form_.start = TClock::now();
  form_.tmr->SetEnabled(true);
  ASSERT_TRUE(RunUntil([&] { return form_.ticks.size() >= 3; }, 5000));
  EXPECT_GE(form_.ticks.front(), 19.0) << "the first tick comes one interval after enabling";
  form_.tmr->SetEnabled(false);
  const auto seen = form_.ticks.size();
  RunFor(150);
  EXPECT_EQ(form_.ticks.size(), seen) << "ticked after being disabled";
}

TEST_F(TPlatform, IntervalZeroNeverTicksWhileEnabled) {
  form_.tmr->SetInterval(0);
  form_.tmr->SetEnabled(true);
  RunFor(200);
  EXPECT_TRUE(form_.ticks.empty());
  EXPECT_TRUE(form_.tmr->Enabled());
  // A running timer given 0 stops ticking but stays enabled.
  form_.tmr->SetInterval(10);
  ASSERT_TRUE(RunUntil([&] { return !form_.ticks.empty(); }, 5000));
  form_.tmr->SetInterval(0);
  const auto seen = form_.ticks.size();
  RunFor(150);
  EXPECT_EQ(form_.ticks.size(), seen);
  EXPECT_TRUE(form_.tmr->Enabled());
}

TEST_F(TPlatform, SameIntervalOrEnablingAgainKeepsThePeriod) {
  form_.tmr->SetInterval(400);
  form_.start = TClock::now();
  form_.tmr->SetEnabled(true);
  RunFor(250);
  form_.tmr->SetInterval(400);
  form_.tmr->SetEnabled(true);
  ASSERT_TRUE(RunUntil([&] { return !form_.ticks.empty(); }, 5000));
  // Restarting at 250 ms would put the tick at 650 ms.
  EXPECT_LT(form_.ticks.front(), 600.0);
}

TEST_F(TPlatform, NewIntervalWhileEnabledRestartsThePeriodFromNow) {
  form_.tmr->SetInterval(400);
  form_.tmr->SetEnabled(true);
  RunFor(300);
  form_.start = TClock::now();
  form_.tmr->SetInterval(300);
  ASSERT_TRUE(RunUntil([&] { return !form_.ticks.empty(); }, 5000));
  // The old period would have ticked 100 ms after the change.
  EXPECT_GE(form_.ticks.front(), 299.0);
}

TEST_F(TPlatform, EnablingRepeatedlyNeverStacksSources) {
  form_.tmr->SetInterval(40);
  for (int i = 0; i < 5; ++i) {
    form_.tmr->SetEnabled(true);
    form_.tmr->SetEnabled(false);
    form_.tmr->SetEnabled(true);
  }
  form_.start = TClock::now();
  RunFor(400);
  // One source ticks at most ~10 times in 400 ms; stacked sources would tick several times more.
  EXPECT_LE(form_.ticks.size(), 11u);
  EXPECT_GE(form_.ticks.size(), 1u);
}

// A slow handler does not stretch the period: the tick that fell due meanwhile comes at once,
// and the ones after it keep the interval instead of catching up in a burst. The handler
// processes events before it returns, as the board painter does.
TEST_F(TPlatform, ALateTickComesAtOnceButMissedTicksAreNotMadeUp) {
  form_.tmr->SetInterval(100);
  form_.onTick = [&] {
    if (form_.ticks.size() == 1) g_usleep(300 * 1000);
    app_.ProcessMessages();
  };
  form_.tmr->SetEnabled(true);
  ASSERT_TRUE(RunUntil([&] { return form_.ticks.size() >= 4; }, 5000));
  const auto& t = form_.ticks;
  EXPECT_LT(t[1] - t[0], 360.0) << "the next tick waited a whole period after the slow one";
  // Each tick after the late one comes at a later point of the period's grid, so the second
  // after it comes more than a period later however the machine delays any one of them; three
  // missed ticks made up come within a few milliseconds.
  EXPECT_GE(t[3] - t[1], 95.0) << "missed ticks were made up in a burst";
}

// The board painter processes events at every tick: a tick that falls due meanwhile waits until
// the handler returns, however long it takes.
TEST_F(TPlatform, AHandlerThatProcessesEventsIsNotEnteredAgainByItsTimer) {
  int depth = 0, deepest = 0;
  form_.tmr->SetInterval(5);
  form_.onTick = [&] {
    deepest = std::max(deepest, ++depth);
    g_usleep(20 * 1000);
    app_.ProcessMessages();
    --depth;
  };
  form_.tmr->SetEnabled(true);
  ASSERT_TRUE(RunUntil([&] { return form_.ticks.size() >= 4; }, 5000));
  EXPECT_EQ(deepest, 1);
}

TEST_F(TPlatform, HandlerMayStopOrRetuneItsOwnTimer) {
  form_.tmr->SetInterval(10);
  form_.onTick = [&] { form_.tmr->SetEnabled(false); };
  form_.tmr->SetEnabled(true);
  RunFor(200);
  EXPECT_EQ(form_.ticks.size(), 1u);

  form_.ticks.clear();
  form_.onTick = [&] { form_.tmr->SetInterval(form_.tmr->Interval() + 1); };
  form_.tmr->SetEnabled(true);
  ASSERT_TRUE(RunUntil([&] { return form_.ticks.size() >= 5; }, 5000));
}

TEST(PlatformLifetime, DestroyingAWindowRemovesItsTimers) {
  TApplication app;
  void* timer = nullptr;
  {
    TEstForm form(app);
    form.tmr->SetInterval(1);
    form.tmr->SetEnabled(true);
    RunFor(20);
    timer = form.tmr;
    ASSERT_NE(g_main_context_find_source_by_user_data(nullptr, timer), nullptr)
        << "a ticking timer has no source: the check below would prove nothing";
  }
  // A source left behind would call into the destroyed timer.
  EXPECT_EQ(g_main_context_find_source_by_user_data(nullptr, timer), nullptr);
  RunFor(50);
}

// Work put off until the window's first drawing goes with the window: it never calls into one
// destroyed before that work's moment came.
TEST(PlatformLifetime, DestroyingAWindowDropsTheWorkAfterItsFirstPaint) {
  TApplication app;
  bool ran = false;
  {
    TEstForm form(app);
    form.AfterFirstPaint([&ran] { ran = true; });
    form.Show();
    ASSERT_TRUE(form.PaintOnScreen(std::chrono::milliseconds(2000)));
    ASSERT_NE(g_main_context_find_source_by_user_data(nullptr, static_cast<TForm*>(&form)), nullptr)
        << "nothing waits after the drawing: the check below would prove nothing";
  }
  RunFor(50);
  EXPECT_FALSE(ran);
}

void CountEmission(GObject*, gpointer count) noexcept {
  ++*static_cast<int*>(count);
}
void CountWarning(const gchar*, GLogLevelFlags, const gchar*, gpointer count) {
  ++*static_cast<int*>(count);
}

// A connection disconnects its handler when it goes, once, after any number of moves; and when
// its object went first, or the toolkit dropped the handler of a destroyed widget, it leaves them
// alone without a word from GLib.
TEST(SignalConnection, DisconnectsOnceAndOnlyWhatIsStillThere) {
  TApplication app;
  int warnings = 0;
  const guint logHandler = g_log_set_handler(
      "GLib-GObject", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL),
      CountWarning, &warnings);
  const TObjectPtr<GtkWidget> button(GTK_WIDGET(g_object_ref_sink(gtk_button_new())));
  int clicks = 0;
  {
    TSignalConnection outer;
    {
      TSignalConnection first = Connect(button.get(), "clicked", CountEmission, &clicks);
      gtk_button_clicked(GTK_BUTTON(button.get()));
      outer = std::move(first);
    }
    gtk_button_clicked(GTK_BUTTON(button.get()));
    EXPECT_EQ(clicks, 2) << "the moved-from connection disconnected the handler";
    EXPECT_TRUE(outer);
  }
  gtk_button_clicked(GTK_BUTTON(button.get()));
  EXPECT_EQ(clicks, 2) << "the handler outlived its connection";

  {  // the toolkit drops a destroyed widget's handlers before it is finalized
    GtkWidget* destroyed = GTK_WIDGET(g_object_ref_sink(gtk_button_new()));
    const TSignalConnection connection = Connect(destroyed, "clicked", CountEmission, &clicks);
    gtk_widget_destroy(destroyed);
    g_object_unref(destroyed);  // finalized here, before the connection goes
  }
  {
    const TObjectPtr<GtkWidget> destroyed(GTK_WIDGET(g_object_ref_sink(gtk_button_new())));
    const TSignalConnection connection =
        Connect(destroyed.get(), "clicked", CountEmission, &clicks);
    gtk_widget_destroy(destroyed.get());  // dropped, still alive when the connection goes
  }
  g_log_remove_handler("GLib-GObject", logHandler);
  EXPECT_EQ(warnings, 0) << "a connection disconnected a handler that was no longer there";
}

// Answers the error report, once it is up, with the given response; records its text.
struct TErrorReportAnswerer {
  explicit TErrorReportAnswerer(int answer) : response(answer) {}
  int response;
  std::string text;
  bool seen = false;

  static gboolean Poll(gpointer self) {
    auto* a = static_cast<TErrorReportAnswerer*>(self);
    const TListPtr windows(gtk_window_list_toplevels());
    for (GList* w = windows.get(); w; w = w->next) {
      GtkWindow* window = GTK_WINDOW(w->data);
      const char* title = gtk_window_get_title(window);
      if (GTK_IS_MESSAGE_DIALOG(window) && title && std::string(title) == "Errore" &&
          gtk_widget_get_visible(GTK_WIDGET(window))) {
        TStringPtr text;
        g_object_get(window, "text", static_cast<gchar**>(TOutPtr(text)), nullptr);
        a->text = text ? text.get() : "";
        a->seen = true;
        gtk_dialog_response(GTK_DIALOG(window), a->response);
      }
    }
    return a->seen ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
  }
};

TEST_F(TPlatform, HandlerErrorsAreReportedAndTheUserGoesOn) {
  TErrorReportAnswerer answer(1);  // "Continua"
  g_timeout_add(20, TErrorReportAnswerer::Poll, &answer);
  form_.onClick = [] { throw std::runtime_error("Memoria insufficiente per una prova"); };
  gtk_button_clicked(GTK_BUTTON(form_.btn->Widget()));
  EXPECT_TRUE(answer.seen);
  EXPECT_EQ(answer.text, "Memoria insufficiente per una prova");
  EXPECT_FALSE(app_.Terminated());

  // Allocation failures read as Italian too.
  TErrorReportAnswerer second(1);
  g_timeout_add(20, TErrorReportAnswerer::Poll, &second);
  form_.onClick = [] { throw std::bad_alloc(); };
  gtk_button_clicked(GTK_BUTTON(form_.btn->Widget()));
  EXPECT_EQ(second.text, "Memoria insufficiente.");
}

TEST_F(TPlatform, EndingFromTheErrorReportTerminates) {
  TErrorReportAnswerer answer(2);  // "Termina"
  g_timeout_add(20, TErrorReportAnswerer::Poll, &answer);
  bool after = false;
  form_.onClick = [] { throw std::logic_error("guasto"); };
  gtk_button_clicked(GTK_BUTTON(form_.btn->Widget()));
  form_.onClick = [&] { after = true; };
  gtk_button_clicked(GTK_BUTTON(form_.btn->Widget()));
  EXPECT_TRUE(answer.seen);
  EXPECT_TRUE(app_.Terminated());
  EXPECT_FALSE(after) << "a handler ran after the program was told to end";
}

TEST_F(TPlatform, ControlsFollowTheirAnchors) {
  form_.Show();
  ASSERT_TRUE(RunUntil([&] { return form_.ClientWidth() == 300; }, 5000));
  EXPECT_EQ(form_.btn->BoundsRect(), (TRect{190, 10, 290, 40}));
  EXPECT_EQ(form_.img->BoundsRect(), (TRect{4, 50, 294, 195}));

  gtk_window_resize(GTK_WINDOW(form_.Window()), 500, 120);
  ASSERT_TRUE(
      RunUntil([&] { return form_.ClientWidth() == 500 && form_.ClientHeight() == 120; }, 5000));
  EXPECT_EQ(form_.btn->BoundsRect(), (TRect{390, 10, 490, 40})) << "right anchor keeps 10 px";
  EXPECT_EQ(form_.img->BoundsRect(), (TRect{4, 50, 494, 115})) << "stretches both ways";
  GtkAllocation a;
  gtk_widget_get_allocation(form_.img->Widget(), &a);
  EXPECT_EQ(a.width, 490);
  EXPECT_EQ(a.height, 65);

  // Squeezed to less than its margins and grown again, a stretching control keeps its place.
  gtk_window_resize(GTK_WINDOW(form_.Window()), 2, 30);
  ASSERT_TRUE(
      RunUntil([&] { return form_.ClientWidth() == 2 && form_.ClientHeight() == 30; }, 5000));
  EXPECT_EQ(form_.img->Width(), 0);
  EXPECT_EQ(form_.img->Height(), 0);
  EXPECT_EQ(form_.img->Left(), 4);
  gtk_window_resize(GTK_WINDOW(form_.Window()), 300, 200);
  ASSERT_TRUE(
      RunUntil([&] { return form_.ClientWidth() == 300 && form_.ClientHeight() == 200; }, 5000));
  EXPECT_EQ(form_.img->BoundsRect(), (TRect{4, 50, 294, 195}));
}

// How many different colours the X server shows in a rectangle of the form's client area.
int ColoursOnScreen(const TForm& form, const TRect& r) {
  const TPixbufPtr shot(gdk_pixbuf_get_from_drawable(nullptr, gtk_widget_get_window(form.Window()),
                                                     nullptr, r.Left, r.Top, 0, 0, r.Width(),
                                                     r.Height()));
  if (!shot) return 0;
  std::set<std::uint32_t> colours;
  const guchar* pixels = gdk_pixbuf_get_pixels(shot.get());
  const int stride = gdk_pixbuf_get_rowstride(shot.get()),
            channels = gdk_pixbuf_get_n_channels(shot.get());
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      colours.insert(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
    }
  return static_cast<int>(colours.size());
}

TEST_F(TPlatform, PaintOnScreenDrawsTheWindowBeforeReturning) {
  form_.Show();
  // No window manager here: the server maps the window at once. Until the toolkit paints, the
  // button's place shows only the window background the server fills in.
  EXPECT_TRUE(form_.PaintOnScreen(std::chrono::milliseconds(2000)));
  EXPECT_GT(ColoursOnScreen(form_, form_.btn->BoundsRect()), 2)
      << "the button is not drawn on the screen yet";
}

// Work put off until the window is first drawn: never before, once after, with what the window
// draws on the screen by then; given after that drawing, it runs when the loop is next idle.
TEST_F(TPlatform, AfterFirstPaintWaitsForTheWindowOnScreen) {
  int runs = 0, colours = 0;
  form_.AfterFirstPaint([&] {
    ++runs;
    colours = ColoursOnScreen(form_, form_.btn->BoundsRect());
  });
  RunFor(100);
  EXPECT_EQ(runs, 0) << "ran before the window was shown";
  form_.Show();
  ASSERT_TRUE(RunUntil([&] { return runs > 0; }, 2000));
  EXPECT_GT(colours, 2) << "ran before the button was on the screen";
  gtk_widget_queue_draw(form_.Window());
  RunFor(100);
  EXPECT_EQ(runs, 1) << "ran again on a later drawing";

  bool later = false;
  form_.AfterFirstPaint([&later] { later = true; });
  EXPECT_FALSE(later) << "ran inside the call, not from the event loop";
  EXPECT_TRUE(RunUntil([&later] { return later; }, 1000));
}

// A second client that takes every map request to itself, as a window manager does, and maps
// only when told to.
class TStandInManager {
 public:
  TStandInManager() : display_(XOpenDisplay(gdk_display_get_name(gdk_display_get_default()))) {
    if (!display_) throw std::runtime_error("no second connection to the X server");
    XSelectInput(display_.get(), DefaultRootWindow(display_.get()), SubstructureRedirectMask);
    XSync(display_.get(), False);
  }
  // `window`: its X id, read beforehand, so that another thread may map it.
  void Map(Window window) {
    XMapWindow(display_.get(), window);
    XSync(display_.get(), False);
  }

 private:
  std::unique_ptr<Display, TFreedBy<XCloseDisplay>> display_;
};

// A window manager shows the window in its own time; the toolkit's drawing before that is lost
// and does not count as the first.
TEST_F(TPlatform, AfterFirstPaintWaitsForTheWindowManagerToShowTheWindow) {
  TStandInManager manager;
  bool ran = false;
  form_.AfterFirstPaint([&ran] { ran = true; });
  form_.Show();
  RunFor(300);
  EXPECT_FALSE(ran) << "ran before the window was on the screen";
  manager.Map(GDK_WINDOW_XID(gtk_widget_get_window(form_.Window())));
  EXPECT_TRUE(RunUntil([&ran] { return ran; }, 2000));
}

TEST_F(TPlatform, PaintOnScreenGivesUpOnAWindowManagerThatNeverMapsTheWindow) {
  TStandInManager manager;
  form_.Show();
  const auto start = TClock::now();
  EXPECT_FALSE(form_.PaintOnScreen(std::chrono::milliseconds(300)));
  const auto waited = TClock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(300)) << "it did not wait for the map";
  EXPECT_LT(waited, std::chrono::seconds(3)) << "it waited beyond its limit";
}

// A busy window manager maps the window late, while the caller waits: the window is drawn all the
// same before the wait ends.
TEST_F(TPlatform, PaintOnScreenDrawsAWindowTheWindowManagerMapsLate) {
  TStandInManager manager;
  form_.Show();
  gdk_display_sync(gdk_display_get_default());  // the map request is with the manager
  const Window window = GDK_WINDOW_XID(gtk_widget_get_window(form_.Window()));
  std::thread late([&manager, window] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    manager.Map(window);
  });
  const bool shown = form_.PaintOnScreen(std::chrono::milliseconds(3000));
  late.join();
  EXPECT_TRUE(shown);
  EXPECT_GT(ColoursOnScreen(form_, form_.btn->BoundsRect()), 2)
      << "the button is not drawn on the screen yet";
}

// The caller is about to block: a key pressed meanwhile is handled after, not inside the wait.
TEST_F(TPlatform, PaintOnScreenLeavesInputToTheEventLoop) {
  int keys = 0;
  const TSignalConnection counter = Connect(
      form_.Window(), "key-press-event",
      +[](GtkWidget*, GdkEventKey*, void* count) noexcept -> gboolean {
        ++*static_cast<int*>(count);
        return TRUE;
      },
      &keys);
  form_.Show();
  ASSERT_TRUE(RunUntil([&] { return ShownOnScreen(gtk_widget_get_window(form_.Window())); }, 2000));
  const TEventPtr key(gdk_event_new(GDK_KEY_PRESS));
  key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(form_.Window())));
  key->key.keyval = GDK_a;
  key->key.time = GDK_CURRENT_TIME;
  gdk_event_put(key.get());
  EXPECT_TRUE(form_.PaintOnScreen(std::chrono::milliseconds(2000)));
  EXPECT_EQ(keys, 0) << "the key was handled inside the wait";
  EXPECT_TRUE(RunUntil([&keys] { return keys == 1; }, 1000)) << "the key was lost";
}

// The X server shows a window only while every window it lies in is mapped too: one mapped
// inside a window that is not is waited for in vain.
TEST(XWait, AWindowShowsOnlyWithEveryWindowItLiesIn) {
  TApplication app;
  using TWindowPtr = std::unique_ptr<GdkWindow, TFreedBy<gdk_window_destroy>>;
  GdkWindowAttr attributes{};
  attributes.width = attributes.height = 40;
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.window_type = GDK_WINDOW_TOPLEVEL;
  const TWindowPtr outer(gdk_window_new(nullptr, &attributes, 0));
  attributes.window_type = GDK_WINDOW_CHILD;
  const TWindowPtr inner(gdk_window_new(outer.get(), &attributes, 0));
  ASSERT_TRUE(gdk_window_ensure_native(inner.get())) << "no X window of its own to wait for";
  gdk_window_show(inner.get());
  const auto start = TClock::now();
  EXPECT_FALSE(WaitUntilViewable(inner.get(), std::chrono::milliseconds(200)));
  EXPECT_GE(TClock::now() - start, std::chrono::milliseconds(200)) << "it did not wait";
  gdk_window_show(outer.get());
  EXPECT_TRUE(WaitUntilViewable(inner.get(), std::chrono::milliseconds(2000)));
}

// A window whose bindings each case writes; it has a timer and a button member to offer.
class TBindingForm : public TForm {
 public:
  using TOffer = std::function<TFormBindings(TBindingForm&)>;
  TBindingForm(TApplication& app, TFormLayout layout, const TOffer& offer)
      : TForm(app, std::move(layout)) {
    Bind(offer(*this));
  }
  TTimer* tmr = nullptr;
  TButton* btn = nullptr;
};

TEST(Layouts, MismatchedBindingsAreErrors) {
  TApplication app;
  const std::string form = "[f]\nKind=Form\n";
  const std::string timer = "[tmr]\nKind=Timer\nOnTimer=tick\n";
  const std::string button = "[btn]\nKind=Button\nOnClick=click\n";
  const TBindingForm::TOffer both = [](TBindingForm& f) {
    return TFormBindings()
        .Member("tmr", f.tmr)
        .Member("btn", f.btn)
        .Handler("tick", [] {})
        .Handler("click", [] {});
  };
  auto bothAnd = [&](const char* extra) {
    return [&both, extra](TBindingForm& f) { return both(f).Handler(extra, [] {}); };
  };
  struct TCase {
    const char* what;
    std::string layout;
    std::function<void(TFormLayout&)> edit;  // what no layout file can say
    TBindingForm::TOffer offer;
    const char* error;  // a part of the message; null: no error
  };
  const TCase cases[] = {
      {"everything matches", form + timer + button, nullptr, both, nullptr},
      {"a handler the window does not offer", form + "[tmr]\nKind=Timer\nOnTimer=nosuch\n" + button,
       nullptr, both, "tmr: no handler named nosuch"},
      {"a handler offered twice", form + timer + button, nullptr, bothAnd("click"),
       "handler click offered twice"},
      {"a handler never used", form + timer + button, nullptr, bothAnd("spare"),
       "handler spare is never used"},
      {"an event the component does not have", form + timer + button,
       [](TFormLayout& l) { l.components[0].events["OnClick"] = "click"; }, both,
       "tmr: unknown event OnClick"},
      {"an event the window does not have", form + timer + button,
       [](TFormLayout& l) { l.form.events["OnHide"] = "tick"; }, both, "unknown event OnHide"},
      {"a member missing from the layout", form + timer, nullptr, both,
       "no component btn in the layout"},
      {"a member of another kind", form + timer + "[btn]\nKind=Label\n", nullptr, both,
       "btn is of another kind"},
  };
  for (const TCase& c : cases) {
    TFormLayout layout = ParseLayout("test", c.layout);
    if (c.edit) c.edit(layout);
    try {
      TBindingForm bound(app, layout, c.offer);
      EXPECT_EQ(c.error, nullptr) << c.what << ": no error";
      EXPECT_NE(bound.tmr, nullptr) << c.what;
      EXPECT_NE(bound.btn, nullptr) << c.what;
    } catch (const TLayoutError& e) {
      ASSERT_NE(c.error, nullptr) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
}

// A window whose layout fails part-way, in either phase, leaves no window behind.
TEST(Layouts, AWindowThatFailsLeavesNothingBehind) {
  TApplication app;
  auto windows = [] { return g_list_length(TListPtr(gtk_window_list_toplevels()).get()); };
  const guint before = windows();
  const std::string timer = "[tmr]\nKind=Timer\nOnTimer=tick\n";
  const std::string button = "[btn]\nKind=Button\nOnClick=click\n";
  const TBindingForm::TOffer none = [](TBindingForm&) { return TFormBindings(); };
  // While the window itself is set up, before any component: a BorderStyle no layout file can
  // give, the reader refuses it.
  TFormLayout rounded = ParseLayout("test", "[f]\nKind=Form\n" + timer);
  rounded.form.values["BorderStyle"] = std::string("Round");
  EXPECT_THROW(TBindingForm(app, rounded, none), TLayoutError);
  EXPECT_EQ(windows(), before) << "the window of a bad BorderStyle";
  // While binding, with every component built.
  EXPECT_THROW(TBindingForm(app, ParseLayout("test", "[f]\nKind=Form\n" + timer + button), none),
               TLayoutError);
  EXPECT_EQ(windows(), before) << "the window of unbound handlers";
}

}  // namespace
}  // namespace platform

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
