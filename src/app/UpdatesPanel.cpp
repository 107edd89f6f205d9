#include "app/UpdatesPanel.h"

#include "app/FrmOnlineUpdates2.h"
#include "app/HttpClient.h"
#include "app/ProgramVersion.h"
#include "ui/UiHost.h"

namespace {
// A page of one paragraph saying why the result page is missing, as UTF-8.
std::string NoPageHtml(const std::wstring& why) {
  std::wstring text = L"The page could not be fetched from the update server. " + why;
  std::wstring html = L"<p>";
  for (wchar_t c : text) {
    if (c == L'&') html += L"&amp;";
    else if (c == L'<') html += L"&lt;";
    else if (c == L'>') html += L"&gt;";
    else html += c;
  }
  html += L"</p>";
  int n = WideCharToMultiByte(CP_UTF8, 0, html.data(), static_cast<int>(html.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, html.data(), static_cast<int>(html.size()), out.data(), n, nullptr, nullptr);
  return out;
}
}  // namespace

std::vector<ui::ControlDef> UpdatesPanel::Controls(int left, int top) {
  return {
      {&lblUpdatesHeading, L"lblUpdatesHeading", L"Updates", left, top, 3000, 300},
      {&lblInstallerVer, L"lblInstallerVer", L"Installed Version:", left, top + 480, 1500, 255},
      {&lblInstalled, L"lblInstalled", L".", left + 1560, top + 480, 2400, 255},
      {&lblLatestVersion, L"lblLatestVersion", L"Latest Version:", left, top + 780, 1500, 255},
      {&lblLatest, L"lblLatest", L".", left + 1560, top + 780, 2400, 255},
      {&webUpdatePage, L"webUpdatePage", L"", left, top + 1140, 6840, 3360},
  };
}

void UpdatesPanel::Bind(ui::Form& host) {
  host_ = &host;
  tmrUpdateCheck.Interval(1);
  tmrUpdateCheck.Enabled(false);
  tmrUpdateCheck.onTimer.Bind<&UpdatesPanel::tmrUpdateCheck_Timer>(this);
  cmdDownload.onClick.Bind<&UpdatesPanel::cmdDownload_Click>(this);
  job_.onFinished.Bind<&UpdatesPanel::Check_Finished>(this);
}

void UpdatesPanel::PageMade() { lblUpdatesHeading.Bold(true); }

void UpdatesPanel::Open() { tmrUpdateCheck.Enabled(true); }

void UpdatesPanel::Cancel() { job_.Cancel(); }

void UpdatesPanel::tmrUpdateCheck_Timer() {
  tmrUpdateCheck.Enabled(false);
  lblInstalled.Caption(ProgramVersionText());
  // A check still on its way is replaced by this one.
  job_.Cancel();
  auto shared = std::make_shared<Shared>();
  auto http = std::make_shared<HttpGet>();
  auto page = std::make_shared<HttpGet>();
  std::wstring installed = lblInstalled.Caption();
  // The plain view shows the page's text, so the page is fetched here with the
  // check, off the window's thread; the browser fetches it by itself.
  const bool fetchPage = !webUpdatePage.RendersPages();
  shared_ = shared;
  job_.Start(
      [shared, http, page, installed, fetchPage](BackgroundJob::Context&) {
        shared->result = RunUpdateCheck(*http, installed);
        if (fetchPage && shared->result.outcome != UpdateOutcome::Failed)
          shared->pageFetched = FetchUpdatePage(*page, UpdatePageFor(shared->result.outcome), shared->pageBody,
                                                shared->pageError);
      },
      [http, page] {
        http->Abort();
        page->Abort();
      });
}

// What was shown before stays when the check failed; the next opening tries again.
void UpdatesPanel::Check_Finished() {
  if (!shared_) return;
  std::shared_ptr<Shared> shared = std::move(shared_);
  UpdateCheckResult result = shared->result;
  if (result.outcome == UpdateOutcome::Failed) {
    // No version was ever fetched: the placeholder would read as one.
    if (!latestShown_) lblLatest.Caption(L"");
    ui::Host().MsgBox(host_ ? host_->hwnd() : nullptr, result.message, ui::kAppTitle, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  lblLatest.Caption(result.latest);
  latestShown_ = true;
  if (webUpdatePage.RendersPages() || shared->pageFetched)
    webUpdatePage.ShowFetched(UpdatePageFor(result.outcome), shared->pageBody);
  else
    webUpdatePage.ShowFetched(UpdatePageFor(result.outcome), NoPageHtml(shared->pageError));
  cmdDownload.Visible(result.outcome == UpdateOutcome::Newer);
}

void UpdatesPanel::cmdDownload_Click() { ShowOnlineUpdates(host_); }
