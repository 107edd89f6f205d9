#pragma once
// The cleanup summary shown at the end of a run: the two run totals, one status
// row per group of categories and the cleanup log, with Exit, Close and the
// detailed log.
#include <windows.h>

#include "app/CategoryTable.h"
#include "ui/Form.h"

// A small drawn picture: the green tick of a cleaned group or the red cross of
// a group that was not cleaned. Every mark of one kind shows the same picture.
class MarkImage : public ui::Image {
 public:
  enum class Kind { Cleaned, NotCleaned };
  explicit MarkImage(Kind kind) : kind_(kind) {}
  DWORD BaseStyle() const override { return SS_BITMAP | SS_CENTERIMAGE | SS_NOTIFY; }
  void AfterCreate() override;

 private:
  Kind kind_;
};

class FrmLog final : public ui::Form {
 public:
  const wchar_t* FormName() const override { return L"FrmLog"; }

  ui::Label Label21;  // heading
  ui::Label Label6;   // notice
  ui::Label Label1, Label3;   // "Files Deleted:" and its value
  ui::Label Label2, Label4;   // "Space Gained:" and its value
  ui::Label Label5, Label22;  // column headings

  // Group rows, top to bottom: name, status, cleaned mark, not-cleaned mark.
  // Row 6 ("System Registry") stays hidden.
  ui::Label Label9, Label10, Label11, Label12, Label13, Label14;
  ui::Label Label15, Label16, Label17, Label18, Label20, Label19;
  MarkImage Image1{MarkImage::Kind::Cleaned}, Image2{MarkImage::Kind::Cleaned}, Image3{MarkImage::Kind::Cleaned},
      Image4{MarkImage::Kind::Cleaned}, Image5{MarkImage::Kind::Cleaned}, Image6{MarkImage::Kind::Cleaned};
  MarkImage Image8{MarkImage::Kind::NotCleaned}, Image9{MarkImage::Kind::NotCleaned},
      Image10{MarkImage::Kind::NotCleaned}, Image12{MarkImage::Kind::NotCleaned},
      Image13{MarkImage::Kind::NotCleaned}, Image14{MarkImage::Kind::NotCleaned};

  ui::MultiLineTextBox txtLog;
  ui::CommandButton cmdExit, cmdClose, cmdSave;
  ui::Label lblStatus;  // hidden, unused

  void cmdExit_Click();
  void cmdClose_Click();
  void cmdSave_Click();

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void Form_Load() override;

 private:
  void WorkOutGroupRows();
};

// The program-wide summary window, created (with its group rows worked out from
// the main window at that moment) on first use after the last one closed.
FrmLog& frmLog();
bool frmLogExists();
// Destroys the summary window, if any, without running its handlers.
void ReleaseFrmLog();
