/*
 * Hosts the page display of a BrowserView. On the first request that needs it, Engine() makes one
 * engine: from the test factory when one is set, or else a WebBrowserEngine. That engine embeds
 * the system WebBrowser control through BrowserSite, a minimal in-place OLE container, and keeps
 * the control sized by subclassing the container for WM_SIZE. When no engine can be made, a
 * PlainPageView takes over: Navigate and ShowFetched append entries to history_, ShowPlain turns
 * an entry into text, and GoBack and GoForward move at_ along that list.
 */
#include "ui/BrowserView.h"

#include <commctrl.h>
#include <exdisp.h>
#include <ole2.h>
#include <oleidl.h>

#include "ui/HtmlText.h"
#include "ui/PlainPageView.h"

namespace ui {
namespace {

// Function-local static, empty until SetBrowserEngineFactoryForTest fills it. Engine() reads it
// only on a view's first attempt, so a change reaches only views that have not yet tried to make
// an engine.
BrowserEngineFactory& Factory() {
  static BrowserEngineFactory factory;
  return factory;
}

// The container side of in-place activation: client site, in-place site and
// a frame that declines every menu, tool-space and status request.
class BrowserSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
 public:
  // Holds the container only as a handle. refs_ starts at 1 for the reference WebBrowserEngine
  // keeps in site_ and releases in its destructor.
  explicit BrowserSite(HWND container) : container_(container) {}

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IOleWindow is answered through the in-place site and IOleInPlaceUIWindow through the frame;
    // all casts reach this one object, and each pointer handed out is counted by the AddRef below.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
      *out = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleInPlaceSite || iid == IID_IOleWindow)
      *out = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceFrame || iid == IID_IOleInPlaceUIWindow)
      *out = static_cast<IOleInPlaceFrame*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is read into n before any delete, because refs_ no longer exists once the object
    // has deleted itself.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  // No container object is offered; the out pointer is still cleared so the caller never sees a
  // stale value.
  STDMETHODIMP GetContainer(IOleContainer** c) override {
    if (c) *c = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow (shared by the site and the frame)
  STDMETHODIMP GetWindow(HWND* w) override {
    if (!w) return E_POINTER;
    *w = container_;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip,
                                LPOLEINPLACEFRAMEINFO info) override {
    // The site itself serves as the frame, so it is AddRef'd for the reference the caller
    // receives.
    if (frame) {
      *frame = this;
      AddRef();
    }
    // A null document window leaves the frame alone to handle UI-window requests.
    if (doc) *doc = nullptr;
    // Position and clip are both the whole client rectangle, so the control covers the container
    // from its top-left corner.
    if (pos) GetClientRect(container_, pos);
    if (clip) GetClientRect(container_, clip);
    if (info) {
      info->fMDIApp = FALSE;
      // The container's top-level window is reported as the frame window, and no accelerator table
      // is shared.
      info->hwndFrame = GetAncestor(container_, GA_ROOT);
      info->haccel = nullptr;
      info->cAccelEntries = 0;
    }
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow / IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return S_OK; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  // S_FALSE reports that the keystroke was not used as an accelerator here.
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

 private:
  HWND container_;
  ULONG refs_ = 1;
};

class WebBrowserEngine final : public IBrowserEngine {
 public:
  // The subclass is removed first, so a WM_SIZE during teardown cannot reach this half-destroyed
  // engine. The object is closed without saving and detached from the site before the engine drops
  // its own reference to the site.
  ~WebBrowserEngine() override {
    if (container_) RemoveWindowSubclass(container_, &WebBrowserEngine::ContainerProc, 0);
    if (browser_) {
      browser_->Stop();
      browser_->Release();
    }
    if (object_) {
      object_->Close(OLECLOSE_NOSAVE);
      object_->SetClientSite(nullptr);
      object_->Release();
    }
    if (site_) site_->Release();
  }

  // Each step needs the one before it. A failure returns false with whatever was already made left
  // in the members, and the destructor releases those when the caller drops the engine.
  bool Create(HWND container) {
    OleInitialize(nullptr);  // S_FALSE when this thread already is an OLE apartment
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                                reinterpret_cast<void**>(&object_))))
      return false;
    // This first reference to the site belongs to site_ and is released in the destructor.
    site_ = new BrowserSite(container);
    if (FAILED(object_->SetClientSite(site_))) return false;
    RECT r{};
    GetClientRect(container, &r);
    // Activation uses the container's current client rectangle; later sizes are applied by
    // FitToContainer.
    if (FAILED(object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_, 0, container, &r))) return false;
    if (FAILED(object_->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&browser_)))) return false;
    // The browser fills its container whatever size the form gives it later.
    if (SetWindowSubclass(container, &WebBrowserEngine::ContainerProc, 0, reinterpret_cast<DWORD_PTR>(this)))
      container_ = container;
    return true;
  }

  bool Navigate(const std::wstring& url) override {
    if (!browser_) return false;
    // The URL goes in as a BSTR that is freed right after the call. The four optional arguments
    // (flags, target frame, post data, headers) are all VT_EMPTY.
    BSTR address = SysAllocString(url.c_str());
    VARIANT empty;
    VariantInit(&empty);
    HRESULT hr = browser_->Navigate(address, &empty, &empty, &empty, &empty);
    SysFreeString(address);
    return SUCCEEDED(hr);
  }
  // Both return false without a browser, and also when the control's call fails, for example when
  // there is no page to go to.
  bool GoBack() override { return browser_ && SUCCEEDED(browser_->GoBack()); }
  bool GoForward() override { return browser_ && SUCCEEDED(browser_->GoForward()); }
  void Refresh() override {
    if (browser_) browser_->Refresh();
  }
  void Offline(bool on) override {
    if (browser_) browser_->put_Offline(on ? VARIANT_TRUE : VARIANT_FALSE);
  }

 private:
  // Sets position and clip to the container's whole client area. It does nothing when the object
  // is gone or has no in-place interface.
  void FitToContainer() {
    IOleInPlaceObject* inPlace = nullptr;
    if (!object_ || FAILED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))))
      return;
    RECT r{};
    GetClientRect(container_, &r);
    inPlace->SetObjectRects(&r, &r);
    inPlace->Release();
  }

  static LRESULT CALLBACK ContainerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self) {
    // self is the engine pointer given to SetWindowSubclass. Only WM_SIZE is acted on, and every
    // message still goes on to the container's own procedure.
    if (msg == WM_SIZE) reinterpret_cast<WebBrowserEngine*>(self)->FitToContainer();
    return DefSubclassProc(hwnd, msg, wp, lp);
  }

  HWND container_ = nullptr;
  IOleObject* object_ = nullptr;
  IWebBrowser2* browser_ = nullptr;
  BrowserSite* site_ = nullptr;
};

}  // namespace

// Moving in an empty function restores the real browser for views created afterwards.
void SetBrowserEngineFactoryForTest(BrowserEngineFactory factory) { Factory() = std::move(factory); }

// The browser control draws its pages through the system's HTML document
// object. Where that cannot be made (no engine installed, or switched off as
// the README's run command does under Wine) the control is still created but
// shows nothing at all, so it is not used.
static bool HtmlEngineAvailable() {
  // Makes sure COM is ready on this thread before the probe below.
  OleInitialize(nullptr);
  // CLSID_HTMLDocument
  static const CLSID kHtmlDocument = {0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};
  IUnknown* document = nullptr;
  // The document is created only to prove that it can be, and is released at once.
  if (FAILED(CoCreateInstance(kHtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                              reinterpret_cast<void**>(&document))) ||
      !document)
    return false;
  document->Release();
  return true;
}

std::unique_ptr<IBrowserEngine> CreateWebBrowserEngine(HWND container) {
  // The probe runs before the control is made, so a system that would produce a blank control
  // yields nullptr, and the view falls back to the plain view.
  if (!HtmlEngineAvailable()) return nullptr;
  auto engine = std::make_unique<WebBrowserEngine>();
  // Returning nullptr destroys the partly built engine through the unique_ptr, and its destructor
  // releases whatever was obtained.
  if (!engine->Create(container)) return nullptr;
  return engine;
}

BrowserView::BrowserView() = default;
BrowserView::~BrowserView() = default;

// The browser is made when the view is first asked to show a page: most runs
// never show one, and the control costs a good part of the program's start.
// Where it cannot be made, the plain view takes its place.
IBrowserEngine* BrowserView::Engine() {
  // engineTried_ limits the attempt to once per view. While the window does not exist yet, nothing
  // is tried, so the first call after creation still gets its attempt.
  if (!engine_ && hwnd_ && !engineTried_) {
    engineTried_ = true;
    engine_ = Factory() ? Factory()(hwnd_) : CreateWebBrowserEngine(hwnd_);
    if (!engine_) {
      plain_ = std::make_unique<PlainPageView>(hwnd_);
      // The callback captures this, and plain_ is owned by the view, so the callback cannot
      // outlive it. A followed link goes through Navigate and so becomes a new history entry.
      plain_->onFollow = [this](const std::wstring& target) { Follow(target); };
    }
  }
  return engine_.get();
}

// Calling this may create the engine or the plain view.
bool BrowserView::RendersPages() { return Engine() != nullptr; }

bool BrowserView::Navigate(const std::wstring& url) {
  // Recorded before any engine exists, so LocationRequested reports the address even when the call
  // returns false.
  requested_ = url;
  IBrowserEngine* engine = Engine();
  if (engine) return engine->Navigate(url);
  if (!plain_) return false;
  // Drops every entry after the current one before appending. With [A, B, C] and at_ 0, navigating
  // to D leaves [A, D] and at_ 1; on the first call, with at_ -1, resize(0) empties the list.
  history_.resize(at_ + 1);
  history_.push_back({url, {}, false});
  at_ = static_cast<int>(history_.size()) - 1;
  ShowPlain(history_.back());
  return true;
}

bool BrowserView::ShowFetched(const std::wstring& url, const std::string& body) {
  requested_ = url;
  IBrowserEngine* engine = Engine();
  if (engine) return engine->Navigate(url);
  if (!plain_) return false;
  history_.resize(at_ + 1);
  // The body is kept in the entry, so going back or forward shows it again without fetching it.
  history_.push_back({url, body, true});
  at_ = static_cast<int>(history_.size()) - 1;
  ShowPlain(history_.back());
  return true;
}

void BrowserView::ShowPlain(const PlainEntry& entry) {
  // An empty address or about:blank clears the view without reading anything.
  if (entry.address.empty() || entry.address == L"about:blank") {
    plain_->Clear();
    return;
  }
  if (entry.fetched) {
    plain_->ShowPage(entry.address, DecodePageBytes(entry.body));
    return;
  }
  std::string bytes;
  // This default reason stands when no page source is set; a source that fails may replace it.
  std::wstring why = L"no reader for this kind of address";
  if (source_ && source_(entry.address, bytes, why)) {
    plain_->ShowPage(entry.address, DecodePageBytes(bytes));
    return;
  }
  // With no source and address x, the text reads: The page x could not be shown: no reader for
  // this kind of address.
  plain_->ShowMessage(entry.address, L"The page " + entry.address + L" could not be shown: " + why + L".");
}

void BrowserView::Follow(const std::wstring& target) { Navigate(target); }

bool BrowserView::GoBack() {
  // Uses engine_ rather than Engine(), so going back never creates an engine; before any page has
  // been shown, both branches return false.
  if (engine_) return engine_->GoBack();
  // at_ 0 is the first entry, so there is nothing earlier to show.
  if (!plain_ || at_ <= 0) return false;
  ShowPlain(history_[--at_]);
  return true;
}

bool BrowserView::GoForward() {
  if (engine_) return engine_->GoForward();
  // Fails at the last entry, and when the history is empty.
  if (!plain_ || at_ + 1 >= static_cast<int>(history_.size())) return false;
  ShowPlain(history_[++at_]);
  return true;
}

// Both stay empty while the browser shows pages, and before anything has been shown.
std::wstring BrowserView::PlainText() const { return plain_ ? plain_->Text() : std::wstring(); }
HWND BrowserView::PlainWindow() const { return plain_ ? plain_->Window() : nullptr; }

}  // namespace ui
