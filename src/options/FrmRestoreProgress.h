#pragma once
// The progress of a restore: a bar over the archive's entries, the file being
// restored, the counts so far and a Cancel that ends the restore once the
// current entry is finished. Shown without blocking while the restore runs;
// Esc presses Cancel.
#include <string>

#include "ui/Form.h"

class FrmRestoreProgress final : public ui::Form {
 public:
  const wchar_t* FormName() const override { return L"FrmRestoreProgress"; }

  ui::Label lblFile, lblCounts;
  ui::ProgressBar prgRestore;
  ui::CommandButton cmdCancel;

  // Before the first entry: the number of entries the bar runs over.
  void Start(int total);
  // Before each entry: how many are done, the counts so far and the entry's name.
  void Step(int done, const std::wstring& counts, const std::wstring& file);
  // The bar alone.
  void Position(int done);
  bool CancelPressed() const { return cancelPressed_; }

  void cmdCancel_Click();

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void Form_Load() override;
  void OnCloseBox() override { cmdCancel_Click(); }

 private:
  bool cancelPressed_ = false;
};
