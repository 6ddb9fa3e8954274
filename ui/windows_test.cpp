// Both windows built from their embedded layouts, and the main window's handlers, on a display.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/application.h"
#include "resources/resources.h"
#include "ui/MainForm.h"
#include "ui/splashform.h"

namespace ui {

namespace {

class Windows : public ::testing::Test {
 protected:
  platform::TApplication app;
  TfrmMain& main = app.CreateForm<TfrmMain>();
  TfrmSplash& splash = app.CreateForm<TfrmSplash>();
  void SetUp() override { main.frmSplash = &splash; }
};

// Every component where the layout the window loaded puts it, with the text it gives it; labels
// size themselves to their text, so only their corner is the layout's. What the layout leaves out
// is its kind's default, for the window and the test alike.
void ExpectFollowsItsLayout(const platform::TForm& form) {
  const platform::TFormLayout& layout = form.Layout();
  EXPECT_EQ(form.Caption(), layout.form.Property("Caption"));
  ASSERT_FALSE(layout.components.empty());
  for (const platform::TComponentLayout& c : layout.components) {
    platform::TComponent* component = form.FindComponent(c.name);
    ASSERT_NE(component, nullptr) << c.name;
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

TEST_F(Windows, MainWindowFollowsItsLayout) {
  ExpectFollowsItsLayout(main);
  EXPECT_EQ(main.Caption(), "Orvanto (Automa cellulare)");
  EXPECT_EQ(main.Label1->Caption(), "Larghezza");
  EXPECT_EQ(main.Label2->Caption(), "Altezza");
  EXPECT_EQ(main.Label3->Caption(), "Intervallo (ms)");
  EXPECT_EQ(main.txtWidth->Text(), "60");
  EXPECT_EQ(main.txtHeight->Text(), "60");
  EXPECT_EQ(main.txtTimer->Text(), "1000");
  const std::pair<platform::TButton*, const char*> buttons[] = {
      {main.btnCasuale, "Casuale"},
      {main.btnGenerazione, "Generazione"},
      {main.btnStart, "Avvio"},
      {main.btnArresto, "Arresto"},
      {main.btnInformazioni, "Informazioni"}};
  for (const auto& [button, caption] : buttons) EXPECT_EQ(button->Caption(), caption);
  EXPECT_FALSE(main.tmrPasso->Enabled());
  EXPECT_EQ(main.tmrPasso->Interval(), 1000u);
  EXPECT_FALSE(main.tmrSplash->Enabled());
  EXPECT_EQ(main.tmrSplash->Interval(), 3000u);
}

TEST_F(Windows, SplashWindowFollowsItsLayout) {
  ExpectFollowsItsLayout(splash);
  EXPECT_EQ(splash.Caption(), "frmSplash");
  EXPECT_FALSE(splash.Visible());
  EXPECT_EQ(splash.imgSplash->Bitmap().Width(), 640);
  EXPECT_EQ(splash.imgSplash->Bitmap().Height(), 480);
  EXPECT_EQ(splash.lblVersione->Caption(), "ver. 1.0");
}

// The pictures are decoded as what they are: the suite runs without the desktop's MIME
// database (see its environment), which once made start-up fail.
TEST_F(Windows, IconsLoad) {
  EXPECT_NO_THROW(app.SetIcon(resources::IconResources()));
}

TEST_F(Windows, NoBoardBeforeTheFirstFill) {
  EXPECT_EQ(main.board.BoardWidth(), 0);
  EXPECT_EQ(main.CellSize, 0);
  main.btnGenerazioneClick();
  main.tmrPasso->SetEnabled(true);
  main.tmrPassoTimer();
  EXPECT_EQ(main.oImg->Bitmap().Width(), 0);
  EXPECT_TRUE(main.board.IsEmpty());
}

TEST_F(Windows, FillReadsTheFieldsAndFitsThePicture) {
  struct Case {
    const char* width;
    const char* height;
    std::int32_t columns, rows, cellSize;
  };
  const Case cases[] = {
      {"60", "60", 60, 60, 10}, {"$10", "%101", 16, 5, 54},  {"abc", "", 20, 10, 43},
      {"0", "-3", 1, 1, 607},   {"1000", "60", 1000, 60, 0}, {"7 ", "  7", 20, 7, 43},
  };
  for (const Case& c : cases) {
    main.txtWidth->SetText(c.width);
    main.txtHeight->SetText(c.height);
    main.btnCasualeClick();
    EXPECT_EQ(main.board.BoardWidth(), c.columns) << c.width;
    EXPECT_EQ(main.board.BoardHeight(), c.rows) << c.height;
    EXPECT_EQ(main.CellSize, c.cellSize) << c.width << " x " << c.height;
    EXPECT_EQ(main.oImg->Bitmap().Width(), c.columns * c.cellSize);
    EXPECT_EQ(main.oImg->Bitmap().Height(), c.rows * c.cellSize);
  }
}

TEST_F(Windows, RunStartsFromTheIntervalFieldAndStops) {
  main.btnCasualeClick();
  main.txtTimer->SetText("-5");
  main.btnStartClick();
  EXPECT_TRUE(main.tmrPasso->Enabled());
  EXPECT_EQ(main.tmrPasso->Interval(), 0u);
  main.txtTimer->SetText("zz");
  main.btnStartClick();
  EXPECT_EQ(main.tmrPasso->Interval(), 1000u);
  main.btnGenerazioneClick();
  EXPECT_FALSE(main.tmrPasso->Enabled()) << "a single step stops the run";
  main.btnStartClick();
  main.btnCasualeClick();
  EXPECT_FALSE(main.tmrPasso->Enabled()) << "a new board stops the run";
  main.btnStartClick();
  main.btnArrestoClick();
  EXPECT_FALSE(main.tmrPasso->Enabled());
}

TEST(BoardTooLargeMessage, IsItalianAndNamesTheSize) {
  EXPECT_EQ(BoardTooLargeMessage(100000, 100000),
            "Memoria insufficiente per una griglia di 100000 \xC3\x97 100000 celle");
  EXPECT_EQ(BoardTooLargeMessage(874, 607),
            "Memoria insufficiente per una griglia di 874 \xC3\x97 607 celle");
}

TEST_F(Windows, TooLargeABoardLeavesTheOldOneAndItsPicture) {
  main.txtWidth->SetText("12");
  main.txtHeight->SetText("9");
  main.btnCasualeClick();
  const auto before = main.oImg->Bitmap().Width();
  std::vector<std::int32_t> cells;
  for (auto column : main.board.Cells()) cells.insert(cells.end(), column, column + 9);

  main.txtWidth->SetText("100000");
  main.txtHeight->SetText("100000");
  try {
    main.btnCasualeClick();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Memoria insufficiente per una griglia di 100000 × 100000 celle");
  }
  EXPECT_EQ(main.board.BoardWidth(), 12);
  EXPECT_EQ(main.oImg->Bitmap().Width(), before);
  std::vector<std::int32_t> after;
  for (auto column : main.board.Cells()) after.insert(after.end(), column, column + 9);
  EXPECT_EQ(after, cells);
}

}  // namespace

}  // namespace ui
