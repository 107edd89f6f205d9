#include "common/ProgramState.h"

#include "common/FileRemoval.h"

ProgramState& State() {
  static ProgramState state;
  return state;
}

void ResetProgramState() {
  FinishBackupArchive();  // the run's archive, if one is still open for adding
  State() = ProgramState{};
}

void AddFoundFile(const std::wstring& path, const files::Seen& seen) {
  auto& f = State().found;
  // Keep the two lists side by side even after a hand-filled list.
  if (f.FoundSeen.size() != f.FoundFiles.size()) f.FoundSeen.resize(f.FoundFiles.size());
  f.FoundFiles.push_back(path);
  f.FoundSeen.push_back(seen);
}

void NoteNotCleaned(const std::wstring& path, const std::wstring& why) {
  auto& list = State().run.NotCleaned;
  // A run that cannot remove thousands of files still shows a log a person can read.
  constexpr size_t kMaxNotes = 1000;
  if (list.size() < kMaxNotes) list.emplace_back(path, why);
}
