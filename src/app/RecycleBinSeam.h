#pragma once
// How the recycle-bin cleaner reads the bin's item count and size. Production
// asks the shell; a test can put its own function in place of that query (a
// platform whose query reports nothing must still have its bin emptied).
#include <cstdint>
#include <functional>

using RecycleBinQuery = std::function<void(int64_t& items, int64_t& bytes)>;

// The function in place of the real query, or an empty one.
const RecycleBinQuery& RecycleBinQueryOverride();
// Replaces the query; an empty function restores the real one.
void SetRecycleBinQueryForTest(RecycleBinQuery query);
