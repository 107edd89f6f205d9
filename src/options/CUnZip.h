#pragma once
// cUnZip: lists a backup archive's entries and restores them under the drive that
// the archive's name carries ("D_1412200994512.zip" restores under D:\).
//
// The restore puts each entry back through restore::RestoreFile: the entry name
// is checked, nothing is written through a link, the data goes to a temporary
// file that replaces the target only once its size and CRC are right. An
// encrypted entry, one of an unknown method, or one whose name or way is refused
// counts as failed and is not written. Whether an existing file is replaced is
// the overwrite policy's choice: OverwriteExisting, ExtractOnlyNewer,
// PromptToOverwrite (through the OverWritePrompt event), or none of them (kept).
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/RestoreWriter.h"
#include "common/ZipReader.h"
#include "ui/Event.h"

// The answers to an overwrite question.
inline constexpr int32_t kReplaceNo = 100;
inline constexpr int32_t kReplaceYes = 102;
inline constexpr int32_t kReplaceYesToAll = 103;
inline constexpr int32_t kReplaceNoToAll = 104;

// The last answer given in the current restore (0: none yet); an apply-to-all
// answer (103, 104) is given again without asking. Reset at each restore's start.
int32_t& LastReplaceResponse();

struct ZipDirEntry {
  std::wstring FileName;  // without its folder
  std::wstring Folder;    // "\" between folders, no trailing "\"; empty at the root
  uint64_t Size = 0;        // uncompressed
  uint64_t PackedSize = 0;  // compressed
  int32_t Ratio = 0;        // percent saved
  std::wstring Method;
  SYSTEMTIME Date{};      // full year
  uint32_t CRC = 0;
  bool Encrypted = false;
  bool Selected = true;
  size_t index = 0;       // the entry in the archive's directory
  std::wstring Refusal;   // why a restore would refuse it before reading it; empty when it would not
};

// One entry a restore did not put back, and why.
struct RestoreFailure {
  std::wstring file;    // where it would have gone, or its name in the archive
  std::wstring reason;
};

// What one restore did, entry by entry.
struct RestoreCounts {
  int restored = 0;
  int skipped = 0;          // an existing file kept: by the overwrite method or by the user's answer
  int keptByAnswer = 0;     // of those, kept by the user's answer to the question
  int failed = 0;           // refused, unreadable, damaged or not writable
  int notReached = 0;       // left when the restore was cancelled
  int done = 0;             // entries handled so far
  bool cancelled = false;
  std::vector<RestoreFailure> failures;  // one per failed entry, in the archive's order
};

// How an archive as a whole stands for a restore.
enum class ArchiveState {
  Good,        // its directory was read
  Rebuilt,     // no readable directory: its entries were read from their local headers
  Unreadable,  // it cannot be read at all
  Refused,     // it was read but is not restored (its name names no drive)
};

class cUnZip {
 public:
  bool ExtractOnlyNewer() const { return extractOnlyNewer_; }
  void ExtractOnlyNewer(bool on) { extractOnlyNewer_ = on; }
  bool SpaceToUnderScore() const { return spaceToUnderScore_; }
  void SpaceToUnderScore(bool on) { spaceToUnderScore_ = on; }
  bool PromptToOverwrite() const { return promptToOverwrite_; }
  void PromptToOverwrite(bool on) { promptToOverwrite_ = on; }
  int32_t MessageLevel() const { return messageLevel_; }
  void MessageLevel(int32_t level) { messageLevel_ = level; }
  bool TestZip() const { return testZip_; }
  void TestZip(bool on) { testZip_ = on; }
  bool UseFolderNames() const { return useFolderNames_; }
  void UseFolderNames(bool on) { useFolderNames_ = on; }
  bool OverwriteExisting() const { return overwriteExisting_; }
  void OverwriteExisting(bool on) { overwriteExisting_ = on; }
  bool ConvertCRToCRLF() const { return convertCRToCRLF_; }
  void ConvertCRToCRLF(bool on) { convertCRToCRLF_ = on; }
  bool CaseSensitiveFileNames() const { return caseSensitiveFileNames_; }
  void CaseSensitiveFileNames(bool on) { caseSensitiveFileNames_ = on; }

  // Entries are numbered from 1.
  int FileCount() const { return static_cast<int>(entries_.size()); }
  std::wstring Filename(int i) const { return At(i).FileName; }
  std::wstring FileDirectory(int i) const { return At(i).Folder; }
  uint64_t FileSize(int i) const { return At(i).Size; }
  uint64_t FilePackedSize(int i) const { return At(i).PackedSize; }
  int32_t FileCompressionRatio(int i) const { return At(i).Ratio; }
  SYSTEMTIME FileDate(int i) const { return At(i).Date; }
  uint32_t FileCRC(int i) const { return At(i).CRC; }
  std::wstring FileCompressionMethod(int i) const { return At(i).Method; }
  bool FileEncrypted(int i) const { return At(i).Encrypted; }
  // Why a restore would refuse entry i without reading it; empty when it would not.
  std::wstring FileRefusal(int i) const { return At(i).Refusal; }
  bool FileSelected(int i) const { return At(i).Selected; }
  void FileSelected(int i, bool on);

  // Reads the archive's directory and appends its file entries (folder entries
  // are not listed). The list is not emptied first; setting ZipFile empties it.
  void Directory();
  // True when the last Directory read the archive.
  bool DirectoryRead() const { return directoryRead_; }
  // How the last Directory found the archive, and the cause in words where it
  // is not Good (for the contents window and a restore's closing message).
  ArchiveState State() const;
  std::wstring StateText() const;

  // Restores every listed entry under the archive's drive. True only when the
  // archive was read whole, its name has the backup form, no entry failed and no
  // cancel came; an archive with no entries gives False without writing anything.
  bool Unzip();
  const RestoreCounts& Counts() const { return counts_; }

  std::wstring UnzipFolder() const { return unzipFolder_; }
  void UnzipFolder(const std::wstring& folder) { unzipFolder_ = folder; }
  std::wstring ZipFile() const { return zipFile_; }
  void ZipFile(const std::wstring& path);

  // Raised for each existing file while PromptToOverwrite is on: the handler sets
  // reply (preset to kReplaceNo) to one of the kReplace* answers.
  ui::Event<const std::wstring&, int32_t&> OverWritePrompt;
  // Raised before each entry with the path it goes to (Counts() tells how far
  // the restore got); a handler that sets cancel ends the restore there, so the
  // entry before is always finished.
  ui::Event<const std::wstring&, bool&> Cancel;

 private:
  const ZipDirEntry& At(int i) const;
  int32_t AskReplace(const std::wstring& file);
  bool RestoreEntry(const ZipDirEntry& entry, const std::wstring& root, restore::WayCache& way);
  bool Failed(const std::wstring& file, const std::wstring& reason);

  bool extractOnlyNewer_ = false, spaceToUnderScore_ = false, promptToOverwrite_ = false, testZip_ = false,
       useFolderNames_ = false, overwriteExisting_ = false, convertCRToCRLF_ = false,
       caseSensitiveFileNames_ = false;
  int32_t messageLevel_ = 0;
  std::wstring zipFile_, unzipFolder_;
  std::vector<ZipDirEntry> entries_;
  ZipReader reader_;
  bool directoryRead_ = false;
  ZipReadError directoryError_ = ZipReadError::None;
  RestoreCounts counts_;
};
