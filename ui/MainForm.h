// The main window: the board's size and the step interval, the commands, the board picture.
#pragma once

#include <cstdint>

#include "life/board.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/form.h"

class TfrmSplash;

// The product's web page, opened by "Informazioni".
inline constexpr const char* InfoPageUrl =
    "https://www.orvanto.example/marvolt.p?cid=PagStatic&pid=Orvanto&lid=IT";

class TfrmMain : public platform::TForm {
 public:
  explicit TfrmMain(platform::TApplication& app);

  // The title window that FormShow and btnInformazioniClick show; set once at start-up.
  TfrmSplash* frmSplash = nullptr;

  // Set by the layout while the base window is built: no initialisers here, they would run
  // afterwards and clear them.
  platform::TLabel* Label1;
  platform::TEdit* txtWidth;
  platform::TLabel* Label2;
  platform::TEdit* txtHeight;
  platform::TButton* btnCasuale;
  platform::TButton* btnGenerazione;
  platform::TLabel* Label3;
  platform::TEdit* txtTimer;
  platform::TButton* btnStart;
  platform::TButton* btnArresto;
  platform::TButton* btnInformazioni;
  platform::TImage* oImg;
  platform::TTimer* tmrPasso;
  platform::TTimer* tmrSplash;

  // The board (Cells, NextCells, BoardWidth, BoardHeight) and the side of a painted cell.
  life::Board board;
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
  platform::TFormBindings Bindings();
  // Tells assistive technology the board as it stands (oImg's description).
  void DescribeBoardPicture();
  // Disables tmrPasso; a run that was going ends with the board described.
  void StopRun();
};
