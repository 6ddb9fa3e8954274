// Both windows built from their embedded layouts, and the main window's handlers, on a display.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/application.h"
#include "resources/resources.h"
#include "ui/MainForm.h"
#include "ui/splashform.h"

namespace ui {

namespace {

class TWindows : public ::testing::Test {
 protected:
  // Declared first, since both windows are created through it and must not outlive it.
  platform::TApplication app_;
  TfrmMain& main_ = app_.CreateForm<TfrmMain>();
  TfrmSplash& splash_ = app_.CreateForm<TfrmSplash>();
  // Hands the main window its title window beforehand, so that it makes none of its own and the
  // tests can watch splash_.
  void SetUp() override { main_.frmSplash = &splash_; }
};

// Every component where the layout the window loaded puts it, with the text it gives it; labels
// size themselves to their text, so only their corner is the layout's. What the layout leaves out
// is its kind's default, for the window and the test alike.
void ExpectFollowsItsLayout(const platform::TForm& form) {
  const platform::TFormLayout& layout = form.Layout();
  EXPECT_EQ(form.Caption(), layout.form.Property("Caption"));
  // A layout without components would let the loop below pass with nothing compared.
  ASSERT_FALSE(layout.components.empty());
  for (const platform::TComponentLayout& c : layout.components) {
    platform::TComponent* component = form.FindComponent(c.name);
    ASSERT_NE(component, nullptr) << c.name;
    // Labels are taken before the general control case, which compares width and height as well as
    // the corner.
    if (auto* label = dynamic_cast<platform::TLabel*>(component)) {
      EXPECT_EQ(label->Left(), c.IntProperty("Left")) << c.name;
      EXPECT_EQ(label->Top(), c.IntProperty("Top")) << c.name;
      EXPECT_EQ(label->Caption(), c.Property("Caption")) << c.name;
    } else if (auto* control = dynamic_cast<platform::TControl*>(component)) {
      EXPECT_EQ(control->BoundsRect(), c.Bounds()) << c.name;
      if (auto* edit = dynamic_cast<platform::TEdit*>(control)) {
        EXPECT_EQ(edit->Text(), c.Property("Text")) << c.name;
      }
      if (auto* button = dynamic_cast<platform::TButton*>(control)) {
        EXPECT_EQ(button->Caption(), c.Property("Caption")) << c.name;
      }
    } else if (auto* timer = dynamic_cast<platform::TTimer*>(component)) {
      EXPECT_EQ(timer->Enabled(), c.BoolProperty("Enabled")) << c.name;
      EXPECT_EQ(timer->Interval(), static_cast<std::uint32_t>(c.IntProperty("Interval"))) << c.name;
    }
  }
}

TEST_F(TWindows, MainWindowFollowsItsLayout) {
  // This compares the window with its layout, so a wrong value in the layout itself would pass;
  // the literals below pin the values.
  ExpectFollowsItsLayout(main_);
  EXPECT_EQ(main_.Caption(), "Orvanto (Automa cellulare)");
  EXPECT_EQ(main_.Label1->Caption(), "Larghezza");
  EXPECT_EQ(main_.Label2->Caption(), "Altezza");
  EXPECT_EQ(main_.Label3->Caption(), "Intervallo (ms)");
  EXPECT_EQ(main_.txtWidth->Text(), "60");
  EXPECT_EQ(main_.txtHeight->Text(), "60");
  EXPECT_EQ(main_.txtTimer->Text(), "1000");
  const std::pair<platform::TButton*, const char*> buttons[] = {
      {main_.btnCasuale, "Casuale"},
      {main_.btnGenerazione, "Generazione"},
      {main_.btnStart, "Avvio"},
      {main_.btnArresto, "Arresto"},
      {main_.btnInformazioni, "Informazioni"}};
  for (const auto& [button, caption] : buttons) EXPECT_EQ(button->Caption(), caption);
  EXPECT_FALSE(main_.tmrPasso->Enabled());
  EXPECT_EQ(main_.tmrPasso->Interval(), 1000u);
  EXPECT_FALSE(main_.tmrSplash->Enabled());
  EXPECT_EQ(main_.tmrSplash->Interval(), 3000u);
}

TEST_F(TWindows, SplashWindowFollowsItsLayout) {
  ExpectFollowsItsLayout(splash_);
  EXPECT_EQ(splash_.Caption(), "frmSplash");
  EXPECT_FALSE(splash_.Visible());
  EXPECT_EQ(splash_.imgSplash->Bitmap().Width(), 640);
  EXPECT_EQ(splash_.imgSplash->Bitmap().Height(), 480);
  EXPECT_EQ(splash_.lblVersione->Caption(), "ver. 1.0");
}

// The pictures are decoded as what they are: the suite runs without the desktop's MIME
// database (see its environment), which once made start-up fail.
TEST_F(TWindows, IconsLoad) {
  EXPECT_NO_THROW(app_.SetIcon(resources::IconResources()));
}

TEST_F(TWindows, NoBoardBeforeTheFirstFill) {
  EXPECT_EQ(main_.board.BoardWidth(), 0);
  EXPECT_EQ(main_.CellSize, 0);
  main_.btnGenerazioneClick();
  // Enabled by hand, as if a run were going, and the tick is then called directly. With no board
  // there is nothing to fit: view::DrawBoard throws for a board of no columns, so a tick that went
  // on to paint with it would fail here.
  main_.tmrPasso->SetEnabled(true);
  main_.tmrPassoTimer();
  EXPECT_EQ(main_.oImg->Bitmap().Width(), 0);
  EXPECT_TRUE(main_.board.IsEmpty());
}

TEST_F(TWindows, FillReadsTheFieldsAndFitsThePicture) {
  struct TCase {
    const char* width;
    const char* height;
    std::int32_t columns, rows, cellSize;
  };
  // "$10" is read as hexadecimal 16 and "%101" as binary 5; "abc", the empty text and "7 " with
  // its trailing space are no numbers and give the defaults, while leading spaces are accepted. 0
  // and -3 are raised to 1. The 1 × 1 board shows a picture area 607 pixels high, so 60 rows get
  // 607 / 60 = 10; for 16 × 5 the height would allow 121, and the width limits the cell to 54. A
  // thousand columns exceed the pixels across, so the cell size is 0.
  const TCase cases[] = {
      {"60", "60", 60, 60, 10}, {"$10", "%101", 16, 5, 54},  {"abc", "", 20, 10, 43},
      {"0", "-3", 1, 1, 607},   {"1000", "60", 1000, 60, 0}, {"7 ", "  7", 20, 7, 43},
  };
  for (const TCase& c : cases) {
    main_.txtWidth->SetText(c.width);
    main_.txtHeight->SetText(c.height);
    main_.btnCasualeClick();
    EXPECT_EQ(main_.board.BoardWidth(), c.columns) << c.width;
    EXPECT_EQ(main_.board.BoardHeight(), c.rows) << c.height;
    EXPECT_EQ(main_.CellSize, c.cellSize) << c.width << " x " << c.height;
    // The bitmap covers whole squares only, 60 × 10 = 600 pixels for the first case, and is empty
    // when the cell size is 0.
    EXPECT_EQ(main_.oImg->Bitmap().Width(), c.columns * c.cellSize);
    EXPECT_EQ(main_.oImg->Bitmap().Height(), c.rows * c.cellSize);
  }
}

TEST_F(TWindows, RunStartsFromTheIntervalFieldAndStops) {
  main_.btnCasualeClick();
  main_.txtTimer->SetText("-5");
  main_.btnStartClick();
  EXPECT_TRUE(main_.tmrPasso->Enabled());
  // A negative interval becomes 0, and the run still starts.
  EXPECT_EQ(main_.tmrPasso->Interval(), 0u);
  main_.txtTimer->SetText("zz");
  main_.btnStartClick();
  // Text that is no number gives 1000, not the 0 left by the start before.
  EXPECT_EQ(main_.tmrPasso->Interval(), 1000u);
  main_.btnGenerazioneClick();
  EXPECT_FALSE(main_.tmrPasso->Enabled()) << "a single step stops the run";
  // Started again because the single step left the timer off; otherwise the check after the fill
  // would prove nothing.
  main_.btnStartClick();
  main_.btnCasualeClick();
  EXPECT_FALSE(main_.tmrPasso->Enabled()) << "a new board stops the run";
  main_.btnStartClick();
  main_.btnArrestoClick();
  EXPECT_FALSE(main_.tmrPasso->Enabled());
}

// Runs the event loop until `done`, for at most 5 s; whether `done` came.
bool ProcessUntil(platform::TApplication& app, const std::function<bool()>& done) {
  // The steady clock keeps the limit at 5 s even if the system's time is changed meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    app.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Asked once more, so that a condition met by the last round of events counts even when the
  // deadline has passed.
  return done();
}

// At start-up the title window waits for the main window's first drawing: made then, unless
// one was given, and shown for its period from then on.
TEST(TitleAtStartUp, ComesOnceTheMainWindowIsDrawn) {
  // Built without the fixture, whose SetUp would give the main window a title window and hide
  // whether it makes one.
  platform::TApplication app;
  TfrmMain& main = app.CreateForm<TfrmMain>();
  main.Show();
  // No event has been processed yet, so Show() alone must not have made the title window.
  EXPECT_EQ(main.frmSplash, nullptr) << "made before the main window was drawn";
  EXPECT_FALSE(main.tmrSplash->Enabled());
  // An ASSERT, because the lines after it go through the frmSplash pointer.
  ASSERT_TRUE(ProcessUntil(app, [&main] { return main.frmSplash != nullptr; }))
      << "no title window 5 s after the main window showed";
  EXPECT_TRUE(main.frmSplash->Visible());
  EXPECT_TRUE(main.tmrSplash->Enabled());
  EXPECT_EQ(main.frmSplash->imgSplash->Bitmap().Width(), 640);
}

TEST_F(TWindows, TheTitleWindowGivenIsTheOneShownAtStartUp) {
  main_.Show();
  EXPECT_FALSE(splash_.Visible()) << "shown before the main window was drawn";
  ASSERT_TRUE(ProcessUntil(app_, [this] { return splash_.Visible(); }));
  // Had the main window made its own title window, this pointer would no longer be the fixture's.
  EXPECT_EQ(main_.frmSplash, &splash_);
  EXPECT_TRUE(main_.tmrSplash->Enabled());
  // Called directly instead of waiting out the 3 s period; it has to hide the window and also stop
  // the timer, which would otherwise fire again.
  main_.tmrSplashTimer();
  EXPECT_FALSE(splash_.Visible());
  EXPECT_FALSE(main_.tmrSplash->Enabled());
}

TEST(BoardTooLargeMessage, IsItalianAndNamesTheSize) {
  // The escaped bytes are the × sign in UTF-8. Unlike BoardDescription, this message writes its
  // numbers without dots between the thousands.
  EXPECT_EQ(BoardTooLargeMessage(100000, 100000),
            "Memoria insufficiente per una griglia di 100000 \xC3\x97 100000 celle");
  EXPECT_EQ(BoardTooLargeMessage(874, 607),
            "Memoria insufficiente per una griglia di 874 \xC3\x97 607 celle");
}

TEST_F(TWindows, TooLargeABoardLeavesTheOldOneAndItsPicture) {
  main_.txtWidth->SetText("12");
  main_.txtHeight->SetText("9");
  main_.btnCasualeClick();
  const auto before = main_.oImg->Bitmap().Width();
  std::vector<std::int32_t> cells;
  // Cells() gives a pointer to each column, so the 9 values are copied out; kept pointers could
  // not show that the cells had changed.
  for (auto column : main_.board.Cells()) cells.insert(cells.end(), column, column + 9);

  main_.txtWidth->SetText("100000");
  main_.txtHeight->SetText("100000");
  try {
    // At four bytes a cell this board would take 40,000,000,000 bytes. The refusal has to come as
    // an exception that leaves the board in use untouched.
    main_.btnCasualeClick();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Memoria insufficiente per una griglia di 100000 × 100000 celle");
  }
  EXPECT_EQ(main_.board.BoardWidth(), 12);
  EXPECT_EQ(main_.oImg->Bitmap().Width(), before);
  std::vector<std::int32_t> after;
  for (auto column : main_.board.Cells()) after.insert(after.end(), column, column + 9);
  // The same size is not enough: a refill at 12 × 9 would pass the checks above, so the cells are
  // compared one by one.
  EXPECT_EQ(after, cells);
}

}  // namespace

}  // namespace ui
