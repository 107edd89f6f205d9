#include "app/RecycleBinSeam.h"

#include <utility>

namespace {
RecycleBinQuery& Override() {
  static RecycleBinQuery query;
  return query;
}
}  // namespace

const RecycleBinQuery& RecycleBinQueryOverride() { return Override(); }
void SetRecycleBinQueryForTest(RecycleBinQuery query) { Override() = std::move(query); }
