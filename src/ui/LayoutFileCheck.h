#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace CvGui::LayoutFile {

// Why ImGui must not read the text as a layout file: the first line whose
// values its reader takes without checking and would crash on or misuse (a
// table's column count outside what a table may have, a column's order,
// sort order, width or weight outside its table's bounds, a scale that is
// not a positive number), named with its number; empty when ImGui may read
// it. The lines are parsed as ImGui's reader parses them, so a line it skips
// is skipped here too. Any thread; the text may hold any bytes, of any size
// (the file's reader bounds it: LayoutFile::MaxSize).
std::string Problem(std::string_view text);

} // namespace CvGui::LayoutFile
