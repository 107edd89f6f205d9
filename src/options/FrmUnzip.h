#pragma once
// The contents of one backup archive: every file entry with its type icon, size,
// date, packed size and the folder a restore would put it in.
#include <string>

#include "common/FileIcons.h"
#include "options/CUnZip.h"
#include "ui/Form.h"
#include "ui/ListView.h"

class FrmUnzip final : public ui::Form {
 public:
  const wchar_t* FormName() const override { return L"FrmUnzip"; }

  // The archive's full path, set before the window is shown.
  std::wstring ZipPath;

  ui::ListView lvwZip;
  ui::Label lblStatus;
  KeyedImageList ilsIcons16;

  void lvwZip_ColumnClick(int column);
  // Lays the list and the status line out for the window's size.
  void Form_Resize();

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void Form_Load() override;

 private:
  void ListZipContents();
  static LRESULT CALLBACK SizeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);
  cUnZip m_cUnzip;
};

// The text of the "Date" column: the locale's short date, a blank, its short time.
std::wstring ZipEntryDateText(const SYSTEMTIME& date);
