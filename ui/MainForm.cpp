#include "ui/MainForm.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "platform/busy_cursor.h"
#include "platform/layout.h"
#include "platform/shell.h"
#include "resources/resources.h"
#include "ui/board_description.h"
#include "ui/read_int_field.h"
#include "ui/splashform.h"
#include "view/board_view.h"

namespace ui {

namespace {

// A fill or a step of this many cells takes long enough to be seen (tens of milliseconds here,
// seconds for the largest boards), and the window handles nothing meanwhile: the busy cursor
// says so.
constexpr std::int64_t kBusyCells = 4'000'000;

std::optional<platform::TBusyCursor> BusyCursorFor(const platform::TForm& form,
                                                   std::int64_t cells) {
  if (cells < kBusyCells) return std::nullopt;
  return std::optional<platform::TBusyCursor>(std::in_place, form);
}

std::int64_t CellCount(std::int32_t columns, std::int32_t rows) {
  return std::int64_t{columns} * rows;
}

// What an interval field that holds no number stands for.
constexpr std::int32_t kDefaultIntervalMs = 1000;

}  // namespace

std::string BoardTooLargeMessage(std::int32_t columns, std::int32_t rows) {
  return "Memoria insufficiente per una griglia di " + std::to_string(columns) + " \u00d7 " +
         std::to_string(rows) + " celle";
}

TfrmMain::TfrmMain(platform::TApplication& app)
    : TForm(app, platform::LoadLayout(resources::Embedded(kLayoutResource))), app_(app) {
  Bind(platform::TFormBindings()
           .Member("Label1", Label1)
           .Member("txtWidth", txtWidth)
           .Member("Label2", Label2)
           .Member("txtHeight", txtHeight)
           .Member("btnCasuale", btnCasuale)
           .Member("btnGenerazione", btnGenerazione)
           .Member("Label3", Label3)
           .Member("txtTimer", txtTimer)
           .Member("btnStart", btnStart)
           .Member("btnArresto", btnArresto)
           .Member("btnInformazioni", btnInformazioni)
           .Member("oImg", oImg)
           .Member("tmrPasso", tmrPasso)
           .Member("tmrSplash", tmrSplash)
           .Handler("btnCasualeClick", [this] { btnCasualeClick(); })
           .Handler("btnGenerazioneClick", [this] { btnGenerazioneClick(); })
           .Handler("btnStartClick", [this] { btnStartClick(); })
           .Handler("btnArrestoClick", [this] { btnArrestoClick(); })
           .Handler("tmrPassoTimer", [this] { tmrPassoTimer(); })
           .Handler("FormShow", [this] { FormShow(); })
           .Handler("tmrSplashTimer", [this] { tmrSplashTimer(); })
           .Handler("btnInformazioniClick", [this] { btnInformazioniClick(); }));
  boardPicture_ = std::make_unique<view::TBoardPicture>(oImg->Bitmap());
  DescribeBoardPicture();
}

void TfrmMain::btnCasualeClick() {
  StopRun();
  // Whole seconds since the epoch, low 32 bits: two fills in the same second are the same.
  const auto seed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)));
  const std::int32_t columns = std::max(ReadIntField(*txtWidth, kDefaultColumns), 1);
  const std::int32_t rows = std::max(ReadIntField(*txtHeight, kDefaultRows), 1);
  const auto busy = BusyCursorFor(*this, CellCount(columns, rows));
  try {
    board.FillRandom(columns, rows, seed);
  } catch (const life::TBoardTooLarge& e) {
    throw std::runtime_error(BoardTooLargeMessage(e.Columns(), e.Rows()));
  }
  DrawBoard();
  DescribeBoardPicture();
}

// Before the first fill there is no board: a step, or a tick of a run started before it, has
// nothing to compute and nothing to paint.
void TfrmMain::btnGenerazioneClick() {
  StopRun();
  if (board.IsEmpty()) return;
  const auto busy = BusyCursorFor(*this, CellCount(board.BoardWidth(), board.BoardHeight()));
  board.NextGeneration();
  DrawBoard();
  DescribeBoardPicture();
}

void TfrmMain::btnStartClick() {
  const std::int32_t interval = std::max(ReadIntField(*txtTimer, kDefaultIntervalMs), 0);
  tmrPasso->SetInterval(static_cast<std::uint32_t>(interval));
  tmrPasso->SetEnabled(true);
  DescribeBoardPicture();  // a run of interval 0 stops the generations here
}

void TfrmMain::btnArrestoClick() {
  StopRun();
}

void TfrmMain::tmrPassoTimer() {
  if (!tmrPasso->Enabled() || board.IsEmpty()) return;
  const auto busy = BusyCursorFor(*this, CellCount(board.BoardWidth(), board.BoardHeight()));
  board.NextGeneration();
  DrawBoard();
}

// The title window comes once this window is on screen: making it (its picture decoded) and
// showing it would otherwise hold back this window's first sight.
void TfrmMain::FormShow() {
  AfterFirstPaint([this] { ShowTitle(); });
}

void TfrmMain::ShowTitle() {
  Splash().Show();
  tmrSplash->SetEnabled(true);  // an earlier showing's period goes on undisturbed
}

TfrmSplash& TfrmMain::Splash() {
  if (!frmSplash) frmSplash = &app_.CreateForm<TfrmSplash>();
  return *frmSplash;
}

void TfrmMain::tmrSplashTimer() {
  frmSplash->Close();
  tmrSplash->SetEnabled(false);
}

void TfrmMain::btnInformazioniClick() {
  ShowTitle();
  Application().ProcessMessages();
  // The pause begins here. A window manager may put the title on screen late (a busy machine, a
  // remote display): waiting for it is part of the pause, so that the title is drawn the moment
  // it shows, and the page still opens on time.
  using TClock = std::chrono::steady_clock;
  const std::chrono::milliseconds pause(kTitleBeforePageMs);
  const TClock::time_point pauseEnd = TClock::now() + pause;
  frmSplash->PaintOnScreen(pause);
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(pauseEnd - TClock::now());
  if (left.count() > 0) platform::Sleep(static_cast<std::uint32_t>(left.count()));
  platform::OpenURL(InfoPageUrl);  // no browser: nothing to tell the user
}

// The description is of the board at rest: a run's ticks never touch it, so a 1 ms run costs
// no counting and sends assistive technology nothing.
void TfrmMain::DescribeBoardPicture() {
  oImg->SetAccessibleDescription([this] { return DescribeBoard(board); });
}

void TfrmMain::StopRun() {
  if (!tmrPasso->Enabled()) return;
  tmrPasso->SetEnabled(false);
  DescribeBoardPicture();
}

void TfrmMain::DrawBoard() {
  CellSize = view::DrawBoard(board, *boardPicture_, oImg->Width(), oImg->Height());
  Application().ProcessMessages();
}

}  // namespace ui
