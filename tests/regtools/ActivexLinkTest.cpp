// The ActiveX scanner reads IsInstalled by its type, ticks only a component
// that says it is not installed, and its Delete removes the component key it
// listed and nothing that key leads to.
#include <string>
#include <vector>

#include "RegToolsTestSupport.h"
#include "regtools/FrmInvalidActivex.h"

using namespace regtools;
using namespace regtools_tests;

namespace {

const std::wstring kComp = kInstalledComponentsKey;

class ActivexTest : public RegToolsTest {
 protected:
  void TearDown() override {
    ui::FormInstance<FrmInvalidActivex>::Release();
    RegToolsTest::TearDown();
  }
  static FrmInvalidActivex& Scanned() {
    FrmInvalidActivex& w = ui::FormInstance<FrmInvalidActivex>::Get();
    w.tmrScan_Timer();
    return w;
  }
  // The row listing the component of this name: "IsInstalled column [x]" or "[ ]".
  static std::wstring RowOf(FrmInvalidActivex& w, const std::wstring& name) {
    ui::ListView& l = w.lstvInvalid;
    for (int i = 0; i < l.ListItems.Count(); ++i)
      if (l.Text(i) == name) return l.SubItem(i, 1) + (l.Checked(i) ? L" [x]" : L" [ ]");
    return L"(not listed)";
  }
};

// Each type IsInstalled may be written in: a number says installed or not; a
// value that holds no number is shown as unknown and never ticked, so Delete
// leaves its component alone.
TEST_F(ActivexTest, IsInstalledIsReadByItsType) {
  struct Case {
    const wchar_t* name;
    DWORD type;
    std::vector<BYTE> data;  // empty with REG_NONE: no IsInstalled value at all
    const wchar_t* row;
  };
  auto dword = [](DWORD v) {
    return std::vector<BYTE>{BYTE(v), BYTE(v >> 8), BYTE(v >> 16), BYTE(v >> 24)};
  };
  auto text = [](const wchar_t* t) {
    const BYTE* p = reinterpret_cast<const BYTE*>(t);
    return std::vector<BYTE>(p, p + (wcslen(t) + 1) * sizeof(wchar_t));
  };
  const Case cases[] = {
      {L"Dword0", REG_DWORD, dword(0), L"False [x]"},
      {L"Dword1", REG_DWORD, dword(1), L"True [ ]"},
      {L"Dword256", REG_DWORD, dword(256), L"True [ ]"},
      {L"DwordShort", REG_DWORD, {1, 0}, L"Unknown [ ]"},
      {L"BigEndian1", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1}, L"True [ ]"},
      {L"Qword0", REG_QWORD, {0, 0, 0, 0, 0, 0, 0, 0}, L"False [x]"},
      {L"QwordHigh", REG_QWORD, {0, 0, 0, 0, 1, 0, 0, 0}, L"True [ ]"},
      {L"Text1", REG_SZ, text(L"1"), L"True [ ]"},
      {L"Text0", REG_SZ, text(L"0"), L"False [x]"},
      {L"Text00", REG_EXPAND_SZ, text(L" 00 "), L"False [x]"},
      {L"Text2", REG_SZ, text(L"2"), L"True [ ]"},
      {L"TextX", REG_SZ, text(L"x"), L"Unknown [ ]"},
      {L"TextMinus", REG_SZ, text(L"-1"), L"Unknown [ ]"},
      {L"TextEmpty", REG_SZ, text(L""), L"True [ ]"},
      {L"Binary1", REG_BINARY, {1}, L"Unknown [ ]"},
      {L"Binary0", REG_BINARY, {0, 0, 0, 0}, L"Unknown [ ]"},
      {L"Multi", REG_MULTI_SZ, text(L"0"), L"Unknown [ ]"},
      {L"Missing", REG_NONE, {}, L"True [ ]"},
  };
  for (const Case& c : cases) {
    const std::wstring key = kComp + L"\\{" + c.name + L"}";
    SetText(HKEY_LOCAL_MACHINE, key, L"", c.name);
    if (c.type != REG_NONE)
      SetValue(HKEY_LOCAL_MACHINE, key, L"IsInstalled", c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
  }
  FrmInvalidActivex& w = Scanned();
  for (const Case& c : cases) EXPECT_EQ(RowOf(w, c.name), c.row) << testing_support::Narrow(c.name);
  EXPECT_EQ(w.lblStatus.Caption(), L"18 entries, 4 orphaned");

  w.cmdDelete_Click();
  for (const Case& c : cases) {
    const bool ticked = std::wstring(c.row).ends_with(L"[x]");
    EXPECT_NE(HasKey(HKEY_LOCAL_MACHINE, kComp + L"\\{" + c.name + L"}"), ticked) << testing_support::Narrow(c.name);
  }
}

// A component key that is a link to another key is listed by what it leads
// to; Delete removes the link only: the key it leads to and its subkeys stay.
TEST_F(ActivexTest, AComponentKeyThatIsALinkGoesAloneAndItsTargetStays) {
  const std::wstring target = L"Software\\Vendor\\Component";
  SetText(HKEY_LOCAL_MACHINE, target, L"", L"Linked");
  SetDword(HKEY_LOCAL_MACHINE, target, L"IsInstalled", 0);
  SetText(HKEY_LOCAL_MACHINE, target + L"\\Sub\\Deeper", L"keep", L"1");
  const std::wstring link = kComp + L"\\{L}";
  MakeKey(HKEY_LOCAL_MACHINE, kComp);
  KeyLink made(HKEY_LOCAL_MACHINE, link, target);

  FrmInvalidActivex& w = Scanned();
  EXPECT_EQ(RowOf(w, L"Linked"), L"False [x]");
  w.cmdDelete_Click();
  w.tmrScan_Timer();
  EXPECT_EQ(RowOf(w, L"Linked"), L"(not listed)") << "the link is gone";
  EXPECT_FALSE(HasKey(HKEY_LOCAL_MACHINE, link));
  EXPECT_TRUE(HasKey(HKEY_LOCAL_MACHINE, target));
  EXPECT_EQ(TextOf(HKEY_LOCAL_MACHINE, target, L""), L"Linked");
  EXPECT_EQ(TextOf(HKEY_LOCAL_MACHINE, target + L"\\Sub\\Deeper", L"keep"), L"1");
}

}  // namespace
