#include "options/CUnZip.h"

#include <algorithm>

#include "common/RestoreWriter.h"

int32_t& LastReplaceResponse() {
  static int32_t value = 0;
  return value;
}

namespace {

const ZipDirEntry& NoEntry() {
  static const ZipDirEntry none{};
  return none;
}

uint64_t Ticks(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

// The entry's modification time in UTC: the exact one when the archive holds it,
// else its DOS time, which is local time.
FILETIME EntryTime(const ZipReaderEntry& e, bool& exact) {
  exact = e.haveFileTime;
  if (e.haveFileTime) return e.modified;
  SYSTEMTIME utc{};
  FILETIME ft{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &e.date, &utc) || !SystemTimeToFileTime(&utc, &ft)) return {};
  return ft;
}

}  // namespace

const ZipDirEntry& cUnZip::At(int i) const {
  if (i < 1 || i > FileCount()) return NoEntry();
  return entries_[static_cast<size_t>(i - 1)];
}

void cUnZip::FileSelected(int i, bool on) {
  if (i >= 1 && i <= FileCount()) entries_[static_cast<size_t>(i - 1)].Selected = on;
}

void cUnZip::ZipFile(const std::wstring& path) {
  zipFile_ = path;
  entries_.clear();
  directoryRead_ = false;
}

void cUnZip::Directory() {
  directoryRead_ = false;
  if (zipFile_.empty() || !reader_.Open(zipFile_)) return;
  directoryRead_ = true;
  const auto& all = reader_.Entries();
  entries_.reserve(entries_.size() + all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    const ZipReaderEntry& e = all[i];
    if (e.isFolder || e.fileName.empty()) continue;
    ZipDirEntry d;
    d.FileName = e.fileName;
    d.Folder = e.folder;
    d.Size = e.size;
    d.PackedSize = e.packedSize;
    d.Ratio = ZipReader::Ratio(e);
    d.Method = ZipReaderMethodName(e.method, e.flags);
    d.Date = e.date;
    d.CRC = e.crc;
    d.Encrypted = e.encrypted;
    d.Selected = true;
    d.index = i;
    entries_.push_back(std::move(d));
  }
}

int32_t cUnZip::AskReplace(const std::wstring& file) {
  int32_t& last = LastReplaceResponse();
  if (last == kReplaceYesToAll || last == kReplaceNoToAll) return last;
  int32_t reply = kReplaceNo;
  OverWritePrompt(file, reply);
  last = reply;
  return reply;
}

bool cUnZip::Unzip() {
  counts_ = {};
  if (zipFile_.empty() || entries_.empty()) return false;
  // Only an archive named like our backups says which drive it belongs to.
  size_t slash = zipFile_.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? zipFile_ : zipFile_.substr(slash + 1);
  if (!directoryRead_ || !restore::IsBackupArchiveName(name)) {
    counts_.failed = FileCount();
    return false;
  }
  std::wstring root{static_cast<wchar_t>(towupper(name[0])), L':', L'\\'};
  restore::WayCache way;
  for (const ZipDirEntry& entry : entries_) {
    if (RestoreEntry(entry, root, way)) ++counts_.restored;
  }
  reader_.Close();
  return counts_.failed == 0 && counts_.restored + counts_.skipped == FileCount();
}

// Restores one entry; counts a skip or a failure itself and returns true only
// when the file was written.
bool cUnZip::RestoreEntry(const ZipDirEntry& entry, const std::wstring& root, restore::WayCache& way) {
  const ZipReaderEntry& e = reader_.Entries()[entry.index];
  auto failed = [&] {
    ++counts_.failed;
    return false;
  };
  if (e.encrypted || (e.method != 0 && e.method != 8)) return failed();
  std::wstring relative;
  if (!restore::CheckEntryName(e.name, relative)) return failed();
  if (!useFolderNames_) relative = e.fileName;
  if (spaceToUnderScore_) std::replace(relative.begin(), relative.end(), L' ', L'_');

  restore::RestoreFile file;
  if (!file.Prepare(root, relative, nullptr, &way)) return failed();

  bool exact = false;
  const FILETIME entryTime = EntryTime(e, exact);
  if (file.TargetExists()) {
    bool replace = false;
    if (overwriteExisting_) {
      replace = true;
    } else if (extractOnlyNewer_) {
      // A DOS time has two-second steps: only a clearly later entry counts as newer.
      const uint64_t slack = exact ? 0 : 20000000ull;
      replace = Ticks(entryTime) > Ticks(file.TargetModified()) + slack;
    } else if (promptToOverwrite_) {
      int32_t reply = AskReplace(file.TargetPath());
      replace = reply == kReplaceYes || reply == kReplaceYesToAll;
    }
    if (!replace) {
      ++counts_.skipped;
      return false;
    }
  }
  if (testZip_) {
    // Test only: read and check the data, write nothing.
    if (reader_.Extract(entry.index, [](const unsigned char*, size_t) { return true; }) != ZipReadError::None)
      return failed();
    return true;
  }
  if (!file.Begin()) return failed();
  // The CRC is checked by Commit, on exactly the bytes written.
  ZipReadError err = reader_.Extract(
      entry.index, [&](const unsigned char* p, size_t n) { return file.Write(p, n); }, false);
  if (err != ZipReadError::None) {
    file.Abandon();
    return failed();
  }
  restore::FileTimes times;
  times.modified = entryTime;
  if (!file.Commit(e.size, e.crc, times, e.attributes)) return failed();
  return true;
}
