// The identity a removal proves (file system and file number), the space it
// counts as freed, and a file named twice in a list that goes on threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

#include "TestSupport.h"
#include "common/FileLayer.h"
#include "common/FileRemoval.h"
#include "common/ProgramState.h"

using namespace testing_support;

namespace {

class VolumeIdentityTest : public SweeporaTest {
 protected:
  void TearDown() override {
    SetListHookForTest({});
    SweeporaTest::TearDown();
  }

  // Every file below `root` with the walk's record.
  static std::vector<std::pair<std::wstring, files::Seen>> Walk(const std::wstring& root) {
    std::vector<std::pair<std::wstring, files::Seen>> out;
    files::WalkTree(root, [&](const files::Listed& e) {
      if (!e.IsFolder()) out.emplace_back(e.path, e.seen);
      return files::Visit::Continue;
    });
    return out;
  }
};

FILE_STANDARD_INFO StandardOf(const std::wstring& path) {
  FILE_STANDARD_INFO info{};
  HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info);
    CloseHandle(h);
  }
  return info;
}

}  // namespace

// The walk records the volume of each file; a removal acts only on the same
// volume, whatever the file number says (two file systems may both number a
// file 3). A record of the same number on another volume is refused, by every
// method, and the file keeps every byte.
TEST_F(VolumeIdentityTest, SameNumberOnAnotherVolumeIsNotTheFileTheScanSaw) {
  WriteBytes(Dir() + L"v\\a.tmp", "kept");
  WriteBytes(Dir() + L"v\\b.tmp", "gone");
  auto found = Walk(Dir() + L"v\\");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_NE(found[0].second.volume, 0u);
  EXPECT_EQ(found[0].second.volume, found[1].second.volume);  // one folder, one volume
  for (uint8_t method : {1, 3, 4}) {
    SCOPED_TRACE(method);
    State().removal.DeleteMethod = method;
    State().removal.BackupFolder = Dir() + L"backup\\";
    MakeDirs(State().removal.BackupFolder);
    const auto& [kept, record] = found[0].first.ends_with(L"a.tmp") ? found[0] : found[1];
    files::Seen other = record;
    other.volume ^= 0x5A5A0000ull;  // the same number, another file system
    RemovalOutcome outcome;
    EXPECT_FALSE(RemoveFile(kept, &other, false, &outcome));
    EXPECT_EQ(outcome.why, files::Refusal::MountPoint);
    EXPECT_EQ(ReadBytes(kept), "kept");
  }
  // The true record removes it.
  State().removal.DeleteMethod = 1;
  for (const auto& [path, seen] : found) EXPECT_TRUE(RemoveFile(path, &seen)) << Narrow(path);
}

// Space gained is what the removal freed: a plain file its length, a file whose
// data another name still holds nothing, a sparse file only what it holds on
// the disk.
TEST_F(VolumeIdentityTest, SpaceCountedIsWhatTheRemovalFreed) {
  State().removal.DeleteMethod = 1;
  const std::wstring plain = Dir() + L"plain.tmp", linked = Dir() + L"linked.tmp", sparse = Dir() + L"sparse.tmp";
  WriteBytes(plain, std::string(7000, 'p'));
  WriteBytes(linked, std::string(7000, 'l'));
  ASSERT_TRUE(CreateHardLinkW((Dir() + L"other-name.dat").c_str(), linked.c_str(), nullptr));
  {
    // 1 GiB long, 12,000 bytes of data in its middle.
    HANDLE h = CreateFileW(sparse.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER at{};
    at.QuadPart = 1ll << 30;
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    at.QuadPart = 300000;
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    std::string data(12000, 's');
    DWORD put = 0;
    WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr);
    CloseHandle(h);
  }
  const uint64_t sparseAllocated = static_cast<uint64_t>(StandardOf(sparse).AllocationSize.QuadPart);
  if (sparseAllocated == 0 || sparseAllocated >= (1u << 20)) GTEST_SKIP() << "the file system here makes no sparse files";
  struct Case {
    const std::wstring& path;
    uint64_t freed;
  } cases[] = {{plain, 7000}, {linked, 0}, {sparse, sparseAllocated}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    RemovalOutcome outcome;
    ASSERT_TRUE(RemoveFile(c.path, nullptr, false, &outcome));
    EXPECT_EQ(outcome.bytes, c.freed);
  }
  EXPECT_EQ(ReadBytes(Dir() + L"other-name.dat"), std::string(7000, 'l'));
}

// A file named twice in a list that goes on several threads goes once, and
// counts once. The list's threads are held so that, were the second names not
// kept back, they would be open and checked together with the first: each
// thread that has a name of the file checked waits until every name of it
// that was taken is checked, and until a file after them was taken.
TEST_F(VolumeIdentityTest, AFileNamedTwiceInALongListGoesOnceEvenWhenThreadsMeetIt) {
  State().removal.DeleteMethod = 1;
  const std::wstring root = Dir() + L"twice\\";
  for (int i = 0; i < 400; ++i) WriteBytes(root + L"f" + std::to_wstring(i) + L".tmp", "x");
  std::vector<std::wstring> paths;
  std::vector<files::Seen> seen;
  for (auto& [path, record] : Walk(root)) {
    paths.push_back(path);
    seen.push_back(record);
  }
  ASSERT_EQ(paths.size(), 400u);
  const size_t twice = 100;
  std::wstring upper = paths[twice];
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  paths.insert(paths.begin() + twice + 1, {upper, paths[twice]});
  seen.insert(seen.begin() + twice + 1, {files::Seen{}, seen[twice]});
  const std::set<size_t> names{twice, twice + 1, twice + 2};

  std::mutex lock;
  std::condition_variable changed;
  std::set<size_t> taken, checked;
  bool passed = false;  // a file after the three names was taken
  SetListHookForTest([&](ListStage stage, const std::vector<size_t>& items) {
    std::unique_lock<std::mutex> guard(lock);
    bool mine = false;
    for (size_t i : items) {
      if (stage == ListStage::Taken) {
        if (names.count(i)) taken.insert(i);
        if (i > twice + 2) passed = true;
      } else if (names.count(i)) {
        checked.insert(i);
        mine = true;
      }
    }
    changed.notify_all();
    if (stage == ListStage::Checked && mine)
      changed.wait(guard, [&] {
        return passed && std::includes(checked.begin(), checked.end(), taken.begin(), taken.end());
      });
  });
  const auto results = RemoveFiles(
      paths.size(), [&](size_t i) { return RemovalItem{&paths[i], &seen[i]}; }, [](size_t) { return true; });
  SetListHookForTest({});
  ASSERT_EQ(results.size(), paths.size());
  EXPECT_TRUE(taken.count(twice));  // the first name went on a thread, held as above
  EXPECT_EQ(results[twice].removed + results[twice + 1].removed + results[twice + 2].removed, 1);
  size_t removed = 0;
  for (const BatchRemoval& r : results) removed += r.removed;
  EXPECT_EQ(removed, 400u);
  EXPECT_FALSE(Exists(paths[twice]));
}
