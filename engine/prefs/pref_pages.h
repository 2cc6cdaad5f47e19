// Reading store rows straight from a damaged file's pages (internal to engine/prefs).
//
// When a damaged page breaks the table's b-tree, SQLite can no longer reach the rows below
// it, though their own pages are intact. This reader does not walk the tree: it looks at
// every page of the file on its own, and decodes the cells of each b-tree page that is not on
// the free list as rows of the prefs table (key text, type code, value).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/prefs/pref_db.h"

namespace engine::prefs_internal {

struct PageRow {
  std::string key;
  PrefValue value;
};

// Every well-formed row found in the pages of a store file's bytes, in page order. Rows that
// do not match their type are left out. Works with a damaged or missing file header.
std::vector<PageRow> ReadPageRows(std::string_view file);

}  // namespace engine::prefs_internal
