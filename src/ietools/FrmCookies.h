#pragma once
// The cookie viewer: the records of one Internet Explorer cookie file, the
// file's last record on top. It only reads the file.
#include <windows.h>

#include <string>

#include "ui/Form.h"
#include "ui/ListView.h"

class FrmCookies final : public ui::Form {
 public:
  enum Column { kColDomain, kColName, kColValue, kColSecure, kColSource, kColParent };

  const wchar_t* FormName() const override { return L"FrmCookies"; }

  ui::ListView Lst_Cook;
  ui::CommandButton cmdOK;

  // The cookie file to show (a full path); set before the window loads.
  std::wstring CookieFile;

  void cmdOK_Click() { Unload(); }

 protected:
  ui::FormSpec Spec() override;
  std::vector<ui::ControlDef> Layout() override;
  void BindEvents() override;
  void Form_Load() override;
};

// Shows the records of `cookieFile` in a modal window over `owner` (which may
// be null); returns when the window has closed. A file that does not exist
// shows an empty list and no message.
void ShowCookieViewer(const std::wstring& cookieFile, HWND owner);
