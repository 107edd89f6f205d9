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

  ui::Label lblHeading;  // heading
  ui::Label lblNotice;   // notice
  ui::Label lblFilesDeletedCaption, lblFilesDeleted;  // "Files Deleted:" and its value
  ui::Label lblSpaceGainedCaption, lblSpaceGained;    // "Space Gained:" and its value
  ui::Label lblTasksHeading, lblStatusHeading;        // column headings

  // Group rows, top to bottom: name, status, cleaned mark, not-cleaned mark.
  // Row 6 ("System Registry") stays hidden.
  ui::Label lblFolders, lblMisc, lblIE, lblFirefox, lblPlugins, lblRegistry;
  ui::Label lblFoldersStatus, lblMiscStatus, lblIEStatus, lblFirefoxStatus, lblPluginsStatus, lblRegistryStatus;
  MarkImage imgFoldersCleaned{MarkImage::Kind::Cleaned}, imgMiscCleaned{MarkImage::Kind::Cleaned},
      imgIECleaned{MarkImage::Kind::Cleaned}, imgFirefoxCleaned{MarkImage::Kind::Cleaned},
      imgPluginsCleaned{MarkImage::Kind::Cleaned}, imgRegistryCleaned{MarkImage::Kind::Cleaned};
  MarkImage imgFoldersNotCleaned{MarkImage::Kind::NotCleaned}, imgMiscNotCleaned{MarkImage::Kind::NotCleaned},
      imgIENotCleaned{MarkImage::Kind::NotCleaned}, imgFirefoxNotCleaned{MarkImage::Kind::NotCleaned},
      imgPluginsNotCleaned{MarkImage::Kind::NotCleaned}, imgRegistryNotCleaned{MarkImage::Kind::NotCleaned};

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
