#pragma once
// How the recycle-bin cleaner reads the bin's item count and size, and what it
// checks before the bin is emptied. Production asks the shell and looks in the
// bin's own folders; a test can put its own functions in place of both (a
// platform whose query reports nothing must still have its bin emptied).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using RecycleBinQuery = std::function<void(int64_t& items, int64_t& bytes)>;

// The function in place of the real query, or an empty one.
const RecycleBinQuery& RecycleBinQueryOverride();
// Replaces the query; an empty function restores the real one.
void SetRecycleBinQueryForTest(RecycleBinQuery query);

// One folder that holds recycle-bin items. On Windows each drive's
// "$Recycle.Bin\<user>\" holds the items ("$R...") beside their index entries
// ("$I..."); under Wine the bin is the freedesktop trash of the user, whose
// "files\" folder holds the items and "info\" their "<name>.trashinfo" entries.
// The shell lists and empties only what has an index entry.
struct RecycleBinPlace {
  std::wstring items;  // literal, ends in "\"
  std::wstring index;  // literal, ends in "\" (the same folder on Windows)
  bool freedesktop = false;
};

// The bin's folders on this system (only those that exist); a place with empty
// folders stands for a bin that could not be found, which is never emptied.
std::vector<RecycleBinPlace> RecycleBinPlaces();
// Replaces where the bin is looked for; an empty function restores the real one.
void SetRecycleBinPlacesForTest(std::function<std::vector<RecycleBinPlace>()> places);

// The index entry of an item of `place` (full literal path), or empty when the
// item's name has none.
std::wstring RecycleBinIndexEntry(const RecycleBinPlace& place, const std::wstring& itemName);

// What the bin held that emptying it could follow to another place.
struct RecycleBinLinkCheck {
  // Links that lost their own name (and index entry) before the emptying.
  std::vector<std::wstring> removed;
  // Items that hold a link the platform cannot remove by its name alone: their
  // index entries are set aside while the bin is emptied, so the emptying never
  // reaches them; they stay in the bin as they were.
  std::vector<std::wstring> keptItems;
  std::vector<std::pair<std::wstring, std::wstring>> asideEntries;  // {set-aside name, original name}
  // False when an item holding a link could not be kept out of the emptying:
  // the bin must not be emptied at all then.
  bool safeToEmpty = true;
};

// Looks at everything the bin holds before it is emptied: a link (a reparse
// point, or a name whose handle leads elsewhere, as a Unix link does under
// Wine) loses only its own name where the file layer can do that, and is kept
// out of the emptying where it cannot. An index entry that is itself a link
// keeps the whole bin from being emptied. Entries left aside by an earlier run
// that never ended are put back first.
RecycleBinLinkCheck CheckRecycleBinLinks();
// Puts the set-aside index entries back under their own names.
void RestoreRecycleBinEntries(const RecycleBinLinkCheck& check);
