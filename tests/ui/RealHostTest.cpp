// The real UI host's own windows, driven as a person at the keyboard drives
// them: a second thread finds the window the host opened, notes where it is and
// who owns it, and types or presses keys through posted messages.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ui/Form.h"
#include "ui/UiHost.h"

namespace {
using namespace testing_support;

class OwnerForm : public ui::Form {
 public:
  const wchar_t* FormName() const override { return L"OwnerForm"; }

 protected:
  ui::FormSpec Spec() override { return {L"Owner", 7000, 5000}; }
  std::vector<ui::ControlDef> Layout() override { return {}; }
};

class RealHostTest : public SweeporaTest {
 protected:
  void SetUp() override {
    SweeporaTest::SetUp();
    owner.Load();
    owner.Show();
    SetForegroundWindow(owner.hwnd());
    SetActiveWindow(owner.hwnd());
    // Well away from the middle of the screen, so centring on it shows.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(owner.hwnd(), nullptr, work.left + 10, work.top + 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(owner.hwnd(), &ownerRect);
    ui::SetHost(nullptr);  // the real host
  }
  void TearDown() override {
    ui::SetHost(&TestHost());
    owner.Discard();
    SweeporaTest::TearDown();
  }
  void ExpectCentredOnOwner(const RECT& r) {
    EXPECT_NEAR((r.left + r.right) / 2, (ownerRect.left + ownerRect.right) / 2, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, (ownerRect.top + ownerRect.bottom) / 2, 1);
  }
  OwnerForm owner;
  RECT ownerRect{};
};

TEST_F(RealHostTest, TheInputBoxTakesTypedTextOnEnterAndNothingOnEsc) {
  struct Case {
    const wchar_t* preset;
    const wchar_t* typed;
    UINT key;
    bool cancelled;
    const wchar_t* answer;
  };
  const Case cases[] = {
      {L"", L"my cleaner", VK_RETURN, false, L"my cleaner"},
      // The preset is selected, so typing replaces it.
      {L"old name", L"new", VK_RETURN, false, L"new"},
      {L"old name", L"", VK_RETURN, false, L"old name"},
      {L"keep", L"typed but dropped", VK_ESCAPE, true, L"keep"},
  };
  for (const Case& c : cases) {
    WindowAnswerer person(L"SweeporaForm", L"Input probe", [&](const ProbedWindow& w) {
      PostText(w.focus, c.typed);
      PostKey(w.focus, c.key);
    });
    bool cancelled = !c.cancelled;
    std::wstring answer = ui::Host().InputBox(L"Please enter a name", L"Input probe", c.preset, cancelled);
    ASSERT_TRUE(person.Join()) << "the input box never opened";
    const ProbedWindow& w = person.Probe();
    EXPECT_EQ(cancelled, c.cancelled) << Narrow(c.typed);
    EXPECT_EQ(answer, c.answer) << Narrow(c.typed);
    // Owned by the window that asked, which waits disabled, centred on it,
    // with the text box holding the focus.
    EXPECT_EQ(w.owner, owner.hwnd());
    EXPECT_FALSE(w.ownerEnabled);
    ExpectCentredOnOwner(w.rect);
    EXPECT_EQ(w.focusClass, L"Edit");
    EXPECT_FALSE(IsWindow(w.window));
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
  }
}

TEST_F(RealHostTest, TheInputBoxButtonsAreReachedWithTabAndSpace) {
  // Tab from the text box to OK, Tab again to Cancel, Space presses it.
  WindowAnswerer person(L"SweeporaForm", L"Tab probe", [](const ProbedWindow& w) {
    PostText(w.focus, L"abc");
    PostKey(w.focus, VK_TAB);
    Sleep(100);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(w.window, nullptr), &info);
    PostKey(info.hwndFocus, VK_TAB);
    Sleep(100);
    GetGUIThreadInfo(GetWindowThreadProcessId(w.window, nullptr), &info);
    PostKey(info.hwndFocus, VK_SPACE);
  });
  bool cancelled = false;
  std::wstring answer = ui::Host().InputBox(L"Name?", L"Tab probe", L"", cancelled);
  ASSERT_TRUE(person.Join());
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(answer, L"");
}

TEST_F(RealHostTest, TheSaveDialogBelongsToItsOwnerAndEscCancelsIt) {
  ui::FileDialogRequest request;
  request.owner = owner.hwnd();
  request.title = L"Save probe";
  request.filter = L"Text Files (*.txt)|*.txt";
  request.defaultExt = L"txt";
  WindowAnswerer person(L"#32770", L"Save probe", [](const ProbedWindow& w) { PostKey(w.focus, VK_ESCAPE); });
  EXPECT_FALSE(ui::Host().SaveFileDialog(request));
  ASSERT_TRUE(person.Join()) << "the save dialog never opened";
  EXPECT_EQ(person.Probe().owner, owner.hwnd());
  EXPECT_FALSE(person.Probe().ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
}

// A window of another program stands below the owner. A modal form closed with
// its owner still disabled would hand the activation to that window (the first
// one below that can take it), and the owner could not take the foreground back
// from another program: the keys typed next would go there. Closed with the close
// box, with Esc, and by its own code, the form gives it straight to its owner.
TEST_F(RealHostTest, AClosedModalFormHandsTheActivationBackToItsOwner) {
  static int bystanderActivations = 0;
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
    if (msg == WM_ACTIVATE && LOWORD(wp) != WA_INACTIVE) ++bystanderActivations;
    return DefWindowProcW(h, msg, wp, lp);
  };
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"SweeporaTestBystander";
  RegisterClassW(&wc);
  HWND bystander = CreateWindowExW(0, wc.lpszClassName, L"Bystander", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                                   nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(bystander, nullptr);

  class ModalForm : public ui::Form {
   public:
    const wchar_t* FormName() const override { return L"ModalForm"; }

   protected:
    ui::FormSpec Spec() override { return {L"Modal probe", 4000, 2500}; }
    std::vector<ui::ControlDef> Layout() override { return {}; }
  };
  enum class Close { CloseBox, Esc, Unload };
  for (Close how : {Close::CloseBox, Close::Esc, Close::Unload}) {
    SCOPED_TRACE(static_cast<int>(how));
    SetForegroundWindow(owner.hwnd());
    SetWindowPos(owner.hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ui::PumpPendingMessages();
    ASSERT_EQ(GetActiveWindow(), owner.hwnd());
    ModalForm modal;
    modal.SetModal(true);
    modal.Load(owner.hwnd());
    ASSERT_TRUE(modal.IsLoaded());
    // Sent once the loop runs, while the form is active over its disabled owner.
    struct Closer {
      ModalForm* form;
      Close how;
      bool wasActiveOverDisabledOwner = false;
    } closer{&modal, how};
    SetTimer(modal.hwnd(), 0x5EE, 50, [](HWND h, UINT, UINT_PTR id, DWORD) {
      KillTimer(h, id);
      auto* c = reinterpret_cast<Closer*>(GetPropW(h, L"SweeporaTestCloser"));
      c->wasActiveOverDisabledOwner = GetActiveWindow() == h && !IsWindowEnabled(GetWindow(h, GW_OWNER));
      if (c->how == Close::CloseBox) SendMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
      if (c->how == Close::Esc) PressKey(VK_ESCAPE);
      if (c->how == Close::Unload) c->form->Unload();
    });
    SetPropW(modal.hwnd(), L"SweeporaTestCloser", &closer);
    bystanderActivations = 0;
    ui::Host().ShowModal(modal, &owner);
    ui::PumpPendingMessages();
    EXPECT_FALSE(modal.IsLoaded());
    EXPECT_TRUE(closer.wasActiveOverDisabledOwner);
    EXPECT_EQ(bystanderActivations, 0) << "another window took the activation on the way";
    EXPECT_EQ(GetActiveWindow(), owner.hwnd());
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
  }
  DestroyWindow(bystander);
  UnregisterClassW(wc.lpszClassName, wc.hInstance);
}

TEST_F(RealHostTest, ThePopupMenuReturnsTheItemChosenWithTheKeyboard) {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 101, L"&First");
  AppendMenuW(menu, MF_STRING, 102, L"&Second");
  AppendMenuW(menu, MF_STRING, 103, L"&Third");
  struct Case {
    std::vector<UINT> keys;
    UINT chosen;
  };
  const Case cases[] = {
      {{VK_DOWN, VK_DOWN, VK_RETURN}, 102},
      {{'T'}, 103},
      {{VK_DOWN, VK_ESCAPE}, 0},
  };
  for (const Case& c : cases) {
    WindowAnswerer person(L"#32768", nullptr, [&](const ProbedWindow& w) {
      for (UINT key : c.keys) {
        PostKey(w.window, key);
        Sleep(30);
      }
    });
    RECT r{};
    GetWindowRect(owner.hwnd(), &r);
    UINT chosen = ui::Host().PopupMenu(owner.hwnd(), menu, POINT{r.left + 40, r.top + 60});
    ASSERT_TRUE(person.Join()) << "the menu never opened";
    EXPECT_EQ(chosen, c.chosen);
  }
  DestroyMenu(menu);
}

}  // namespace
