/*
 * Lists the file entries of a backup zip archive and restores them under the drive letter that the
 * archive's name begins with. Directory opens the archive through reader_ and copies each
 * non-folder entry into entries_, working out beforehand whether a restore would refuse it. Unzip
 * then walks entries_ in order and raises Cancel before each entry. RestoreEntry decides whether
 * an existing file is replaced and then either test-reads the data or writes it through
 * restore::RestoreFile, calling Begin, Write and Commit in that order. counts_ collects each
 * entry's outcome, and the last overwrite answer lives in one static that every instance shares.
 */
#include "options/CUnZip.h"

#include <algorithm>

#include "common/RestoreWriter.h"

// A function-local static, so one value is shared by every cUnZip for the whole run; AskReplace
// both reads it and overwrites it.
int32_t& LastReplaceResponse() {
  static int32_t value = 0;
  return value;
}

namespace {

// At returns this for an index outside 1..FileCount, so the public getters give default values (an
// empty name, zero sizes) instead of reading out of bounds.
const ZipDirEntry& NoEntry() {
  static const ZipDirEntry none{};
  return none;
}

// Joins the two 32-bit halves into one count of 100-nanosecond ticks, so times compare as plain
// integers; for example, high 1 and low 5 give 4294967301.
uint64_t Ticks(const FILETIME& ft) { return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

const wchar_t* ReadErrorText(ZipReadError e) {
  switch (e) {
    case ZipReadError::None: return L"";
    case ZipReadError::Open: return L"the archive cannot be opened";
    case ZipReadError::Read: return L"the archive cannot be read";
    case ZipReadError::Damaged: return L"it is not a zip archive, or its directory and entries are damaged";
    case ZipReadError::Unsupported: return L"it is a split archive or uses a method this program cannot read";
    case ZipReadError::Encrypted: return L"it is encrypted";
    case ZipReadError::BadIndex: return L"it is no file";
    case ZipReadError::DataError: return L"its data in the archive is damaged";
    case ZipReadError::CrcMismatch: return L"its data in the archive is damaged (wrong CRC)";
    case ZipReadError::SinkFailed: return L"it cannot be written";
    case ZipReadError::TooLarge: return L"it is too large to read";
  }
  // Reached only for a value that none of the cases above names.
  return L"it cannot be read";
}

// Why a restore refuses an entry before reading any of it; empty when it does not.
std::wstring EntryRefusal(const ZipReaderEntry& e) {
  // The checks run in this order: encryption, then the method (only 0, stored, and 8, deflated,
  // are accepted), then the entry's name.
  if (e.encrypted) return L"it is encrypted";
  if (e.method != 0 && e.method != 8) return L"it is stored by a method this program cannot read";
  std::wstring relative;
  // The relative path found here is thrown away; RestoreEntry calls CheckEntryName again to get
  // it.
  if (!restore::CheckEntryName(e.name, relative)) return restore::RefusalText(restore::Refusal::BadName);
  return {};
}

std::wstring FileNameOf(const std::wstring& path) {
  // Splits at the last backslash or forward slash; a path that has neither is returned whole.
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The entry's modification time in UTC: the exact one when the archive holds it,
// else its DOS time, which is local time.
FILETIME EntryTime(const ZipReaderEntry& e, bool& exact) {
  exact = e.haveFileTime;
  if (e.haveFileTime) return e.modified;
  SYSTEMTIME utc{};
  FILETIME ft{};
  // The DOS time is read as local time under the current time zone rules. If either conversion
  // fails, the zero FILETIME comes back and exact stays false, so the "newer" test never treats
  // such an entry as newer.
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &e.date, &utc) || !SystemTimeToFileTime(&utc, &ft)) return {};
  return ft;
}

}  // namespace

const ZipDirEntry& cUnZip::At(int i) const {
  // The public numbering starts at 1, so index 1 is entries_[0].
  if (i < 1 || i > FileCount()) return NoEntry();
  return entries_[static_cast<size_t>(i - 1)];
}

void cUnZip::FileSelected(int i, bool on) {
  // An index out of range is ignored without any error.
  if (i >= 1 && i <= FileCount()) entries_[static_cast<size_t>(i - 1)].Selected = on;
}

// A new archive name discards the list and the last read result, so State gives Unreadable until
// Directory runs again.
void cUnZip::ZipFile(const std::wstring& path) {
  zipFile_ = path;
  entries_.clear();
  directoryRead_ = false;
  directoryError_ = ZipReadError::None;
}

ArchiveState cUnZip::State() const {
  // The order matters: an archive that was read but has a name of the wrong form is Refused, even
  // when its entries were rebuilt from local headers.
  if (!directoryRead_) return ArchiveState::Unreadable;
  if (!restore::IsBackupArchiveName(FileNameOf(zipFile_))) return ArchiveState::Refused;
  return reader_.FromLocalHeaders() ? ArchiveState::Rebuilt : ArchiveState::Good;
}

std::wstring cUnZip::StateText() const {
  switch (State()) {
    case ArchiveState::Good: return {};
    case ArchiveState::Unreadable:
      // With no name, Directory never sets an error, so an empty name gets a text of its own.
      return zipFile_.empty() ? L"no archive was named" : ReadErrorText(directoryError_);
    case ArchiveState::Refused:
      return L"its name does not say which drive its files belong to (a backup is named like C_05032009847.zip)";
    case ArchiveState::Rebuilt: {
      std::wstring text = L"its directory is missing or damaged; the files were found by their own headers";
      // GoodEnd is where the last complete entry ends. For example, an archive of 10000 bytes with
      // a good end of 9200 adds "the last 800 bytes".
      if (reader_.GoodEnd() < reader_.ArchiveSize())
        text += L", and the last " + std::to_wstring(reader_.ArchiveSize() - reader_.GoodEnd()) +
                L" bytes hold no complete file (cut off or damaged)";
      return text;
    }
  }
  return {};
}

void cUnZip::Directory() {
  directoryRead_ = false;
  directoryError_ = ZipReadError::None;
  // The state is cleared before this return, so an empty name leaves directoryRead_ false and the
  // error at None.
  if (zipFile_.empty()) return;
  if (!reader_.Open(zipFile_)) {
    directoryError_ = reader_.LastError();
    return;
  }
  directoryRead_ = true;
  const auto& all = reader_.Entries();
  // entries_ is not cleared here; the new entries are added after whatever is already listed.
  entries_.reserve(entries_.size() + all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    const ZipReaderEntry& e = all[i];
    // Folder entries and entries with no file name are skipped. The index i still counts them, so
    // d.index stays a position in reader_.Entries().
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
    // RestoreEntry uses this index to find the reader's own entry, with its name, times and
    // attributes.
    d.index = i;
    d.Refusal = EntryRefusal(e);
    entries_.push_back(std::move(d));
  }
}

int32_t cUnZip::AskReplace(const std::wstring& file) {
  int32_t& last = LastReplaceResponse();
  // Once 103 or 104 is stored, no handler is asked again, and every later existing file gets that
  // same answer.
  if (last == kReplaceYesToAll || last == kReplaceNoToAll) return last;
  // The reply is preset to No, so a handler that leaves it unchanged keeps the existing file.
  int32_t reply = kReplaceNo;
  OverWritePrompt(file, reply);
  last = reply;
  return reply;
}

bool cUnZip::Failed(const std::wstring& file, const std::wstring& reason) {
  // Returns false so that a caller can end with return Failed(...) and report "not written" in one
  // step.
  ++counts_.failed;
  counts_.failures.push_back({file, reason});
  return false;
}

bool cUnZip::Unzip() {
  // The counts are reset on every call, including the calls that return early.
  counts_ = {};
  // With no name or no entries, nothing is counted as failed and nothing is written.
  if (zipFile_.empty() || entries_.empty()) return false;
  // Only an archive named like our backups says which drive it belongs to.
  const std::wstring name = FileNameOf(zipFile_);
  if (!directoryRead_ || !restore::IsBackupArchiveName(name)) {
    // Every listed entry counts as failed here, but failures stays empty because no single entry
    // caused it.
    counts_.failed = FileCount();
    return false;
  }
  // The drive letter is the name's first character in upper case; for example,
  // "d_1412200994512.zip" gives the root "D:\".
  std::wstring root{static_cast<wchar_t>(towupper(name[0])), L':', L'\\'};
  restore::WayCache way;
  for (const ZipDirEntry& entry : entries_) {
    bool cancel = false;
    // Cancel is given the path as the archive stores it under root. This can differ from the real
    // target when folder names are off or spaces are replaced.
    Cancel(root + (entry.Folder.empty() ? entry.FileName : entry.Folder + L"\\" + entry.FileName), cancel);
    if (cancel) {
      counts_.cancelled = true;
      // The entries not yet handled include the current one. For example, with 10 entries and a
      // cancel before the 4th, done is 3 and notReached is 7.
      counts_.notReached = FileCount() - counts_.done;
      break;
    }
    // done counts every entry that was handled, whether it was restored, skipped or failed.
    if (RestoreEntry(entry, root, way)) ++counts_.restored;
    ++counts_.done;
  }
  reader_.Close();
  // True only when each entry was either restored or skipped, nothing failed, no cancel came, and
  // the entries did not have to be rebuilt from local headers.
  return !counts_.cancelled && counts_.failed == 0 && counts_.restored + counts_.skipped == FileCount() &&
         !reader_.FromLocalHeaders();
}

// Restores one entry; counts a skip or a failure itself and returns true only
// when the file was written.
bool cUnZip::RestoreEntry(const ZipDirEntry& entry, const std::wstring& root, restore::WayCache& way) {
  // entry.index points into the reader's full list, which includes the folder entries that
  // entries_ leaves out.
  const ZipReaderEntry& e = reader_.Entries()[entry.index];
  const std::wstring stored = root + (entry.Folder.empty() ? entry.FileName : entry.Folder + L"\\" + entry.FileName);
  // An entry refused when the list was read fails before any name is rewritten or the disk is
  // touched.
  if (!entry.Refusal.empty()) return Failed(stored, entry.Refusal);
  std::wstring relative;
  // The result is not checked here because EntryRefusal already accepted this name.
  restore::CheckEntryName(e.name, relative);
  // Without folder names, every file goes straight under the drive's root, named only by its file
  // name.
  if (!useFolderNames_) relative = e.fileName;
  if (spaceToUnderScore_) std::replace(relative.begin(), relative.end(), L' ', L'_');

  restore::RestoreFile file;
  restore::Refusal why = restore::Refusal::None;
  // The same WayCache is passed in for every entry of one Unzip call.
  if (!file.Prepare(root, relative, &why, &way)) return Failed(stored, restore::RefusalText(why));
  const std::wstring target = file.TargetPath();

  bool exact = false;
  const FILETIME entryTime = EntryTime(e, exact);
  if (file.TargetExists()) {
    bool replace = false;
    bool asked = false;
    // The policies take precedence in this order: overwrite, then newer, then prompt. When none of
    // them is on, the existing file is kept.
    if (overwriteExisting_) {
      replace = true;
    } else if (extractOnlyNewer_) {
      // A DOS time has two-second steps: only a clearly later entry counts as newer.
      const uint64_t slack = exact ? 0 : 20000000ull;
      replace = Ticks(entryTime) > Ticks(file.TargetModified()) + slack;
    } else if (promptToOverwrite_) {
      int32_t reply = AskReplace(file.TargetPath());
      replace = reply == kReplaceYes || reply == kReplaceYesToAll;
      asked = true;
    }
    if (!replace) {
      ++counts_.skipped;
      // keptByAnswer grows only when the user was actually asked, so a file kept by the "newer"
      // rule is counted as skipped only.
      if (asked) ++counts_.keptByAnswer;
      return false;
    }
  }
  // The test comes after the overwrite decision, so a file the policy would keep is counted as
  // skipped in a test run as well.
  if (testZip_) {
    // Test only: read and check the data, write nothing.
    ZipReadError err = reader_.Extract(entry.index, [](const unsigned char*, size_t) { return true; });
    if (err != ZipReadError::None) return Failed(target, ReadErrorText(err));
    return true;
  }
  if (!file.Begin(&why)) return Failed(target, restore::RefusalText(why));
  // The CRC is checked by Commit, on exactly the bytes written.
  ZipReadError err = reader_.Extract(
      entry.index, [&](const unsigned char* p, size_t n) { return file.Write(p, n); }, false);
  if (err != ZipReadError::None) {
    // Discards what was written so far, before the failure is recorded.
    file.Abandon();
    return Failed(target, ReadErrorText(err));
  }
  // The modified time is the converted one; the accessed and created times are passed on from the
  // entry unchanged.
  restore::FileTimes times;
  times.modified = entryTime;
  times.accessed = e.accessed;
  times.created = e.created;
  // Commit gets the expected size and CRC along with the times and attributes; a refusal from it
  // counts as a failure against the target path.
  if (!file.Commit(e.size, e.crc, times, e.attributes, &why)) return Failed(target, restore::RefusalText(why));
  return true;
}
