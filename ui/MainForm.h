// The main window: the board's size and the step interval, the commands, the board picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "life/board.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/image.h"
#include "platform/timer.h"
#include "ui/board_memory.h"
#include "ui/page_address.h"
#include "view/board_view.h"

namespace ui {

class TfrmSplash;

// What a size field that holds no number stands for.
inline constexpr std::int32_t kDefaultColumns = 20;
inline constexpr std::int32_t kDefaultRows = 10;

// How long "Informazioni" shows the title picture before it asks for the web page.
inline constexpr std::uint32_t kTitleBeforePageMs = 2000;

// The error report's text for a board that does not fit in memory.
std::string BoardTooLargeMessage(std::int32_t columns, std::int32_t rows);

class TfrmMain : public platform::TForm {
 public:
  static constexpr const char* kLayoutResource = "/orvanto/ui/MainForm.layout";

  explicit TfrmMain(platform::TApplication& app);

  // The title window that FormShow and btnInformazioniClick show: made when first shown, unless
  // set before.
  TfrmSplash* frmSplash = nullptr;

  // Bound to the layout's components by the constructor.
  platform::TLabel* Label1 = nullptr;
  platform::TEdit* txtWidth = nullptr;
  platform::TLabel* Label2 = nullptr;
  platform::TEdit* txtHeight = nullptr;
  platform::TButton* btnCasuale = nullptr;
  platform::TButton* btnGenerazione = nullptr;
  platform::TLabel* Label3 = nullptr;
  platform::TEdit* txtTimer = nullptr;
  platform::TButton* btnStart = nullptr;
  platform::TButton* btnArresto = nullptr;
  platform::TButton* btnInformazioni = nullptr;
  platform::TImage* oImg = nullptr;
  platform::TTimer* tmrPasso = nullptr;
  platform::TTimer* tmrSplash = nullptr;

  // The board (Cells, BoardWidth, BoardHeight) and the side of a painted cell.
  life::TBoard board{RunningBoardMemory()};
  std::int32_t CellSize = 0;

  void btnCasualeClick();
  void btnGenerazioneClick();
  void btnStartClick();
  void btnArrestoClick();
  void tmrPassoTimer();
  void FormShow();
  void tmrSplashTimer();
  void btnInformazioniClick();

  // Paints the board fitted to oImg and puts it on screen before returning.
  void DrawBoard();

 private:
  // The title window, made if there is none yet.
  TfrmSplash& Splash();
  // Shows the title window for the period of tmrSplash.
  void ShowTitle();
  // Tells assistive technology the board as it stands (oImg's description).
  void DescribeBoardPicture();
  // Disables tmrPasso; a run that was going ends with the board described.
  void StopRun();

  platform::TApplication& app_;
  // Paints oImg's bitmap, kept with it from one picture to the next: it keeps its room for a
  // column, and knows which generation the bitmap shows, so that a run repaints what changed.
  std::unique_ptr<view::TBoardPicture> boardPicture_;
};

}  // namespace ui
