/*
 * MainLink() returns whichever link SetMainLink last installed, starting with a static link whose
 * calls do nothing; passing nullptr puts that link back, so MainLink() always has a link to
 * return.
 */
#include "common/MainLink.h"

namespace {
class NullLink final : public IMainLink {
 public:
  void SetStatus(const std::wstring&) override {}
  void stopOperation(const std::wstring&) override {}
  void AddReviewRow(const ReviewRow&) override {}
  void ReleaseReviewWindow() override {}
};
NullLink gNull;
IMainLink* gLink = &gNull;
}  // namespace

IMainLink& MainLink() { return *gLink; }
void SetMainLink(IMainLink* link) { gLink = link ? link : &gNull; }
