#include "ui/LayoutFileCheck.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <bitset>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>

// ImGui 1.86's reader of the layout file, walked line by line with its own
// sscanf formats, so that each value is what ImGui would take.

namespace CvGui::LayoutFile {

namespace {

// No column is wider than this many pixels, nor weighs more.
constexpr float MaxColumnWidth = 1e6f;
// A table's scale is the font size it was saved at.
constexpr float MaxRefScale = 1e4f;

// One "[Table][0x<id>,<columns>]" entry as ImGui keeps it.
struct TableEntry {
    int columns = 0;
    // Columns given a sort order: ImGui asserts that fewer than 64 are.
    std::bitset<IMGUI_TABLE_MAX_COLUMNS> sorted;
};

std::string TableHeaderProblem(const char* name, TableEntry& entry, bool& opened) {
    unsigned int id = 0;
    int columns = 0;
    opened = std::sscanf(name, "0x%08X,%d", &id, &columns) >= 2;
    if (opened && (columns < 0 || columns > IMGUI_TABLE_MAX_COLUMNS))
        return fmt::format("a table of {} columns (a table has 0 to {})", columns, IMGUI_TABLE_MAX_COLUMNS);
    entry = TableEntry{columns, {}};
    return {};
}

std::string IndexProblem(const char* what, int value, const TableEntry& entry) {
    if (value >= 0 && value < entry.columns)
        return {};
    return fmt::format("a column {} of {} in a table of {} columns", what, value, entry.columns);
}

std::string TableLineProblem(const char* line, TableEntry& entry) {
    float f = 0.0f;
    int column = 0, r = 0, n = 0;
    if (std::sscanf(line, "RefScale=%f", &f) == 1)
        return f > 0.0f && f <= MaxRefScale ? std::string() : fmt::format("a table scale of {}", f);
    if (std::sscanf(line, "Column %d%n", &column, &r) != 1 || column < 0 || column >= entry.columns)
        return {};
    line = ImStrSkipBlank(line + r);
    char c = 0;
    if (std::sscanf(line, "UserID=0x%08X%n", reinterpret_cast<unsigned int*>(&n), &r) == 1)
        line = ImStrSkipBlank(line + r);
    if (std::sscanf(line, "Width=%d%n", &n, &r) == 1) {
        if (n < 0 || float(n) > MaxColumnWidth)
            return fmt::format("a column width of {}", n);
        line = ImStrSkipBlank(line + r);
    }
    if (std::sscanf(line, "Weight=%f%n", &f, &r) == 1) {
        if (!(f >= 0.0f && f <= MaxColumnWidth))
            return fmt::format("a column weight of {}", f);
        line = ImStrSkipBlank(line + r);
    }
    if (std::sscanf(line, "Visible=%d%n", &n, &r) == 1) {
        if (n != 0 && n != 1)
            return fmt::format("a column visibility of {}", n);
        line = ImStrSkipBlank(line + r);
    }
    if (std::sscanf(line, "Order=%d%n", &n, &r) == 1) {
        if (std::string problem = IndexProblem("order", n, entry); !problem.empty())
            return problem;
        line = ImStrSkipBlank(line + r);
    }
    if (std::sscanf(line, "Sort=%d%c%n", &n, &c, &r) == 2) {
        if (std::string problem = IndexProblem("sort order", n, entry); !problem.empty())
            return problem;
        entry.sorted.set(size_t(column));
        if (entry.sorted.all())
            return fmt::format("a sort order for all {} columns of a table", IMGUI_TABLE_MAX_COLUMNS);
    }
    return {};
}

} // namespace

std::string Problem(std::string_view text) {
    std::string copy(text);
    char* const buf = copy.data();
    char* const end = buf + copy.size();
    static const ImGuiID tableType = ImHashStr("Table");
    bool inTable = false;
    TableEntry entry;
    int number = 1;
    char* counted = buf;
    char* lineEnd = nullptr;
    for (char* line = buf; line < end; line = lineEnd + 1) {
        while (*line == '\n' || *line == '\r')
            line++;
        lineEnd = line;
        while (lineEnd < end && *lineEnd != '\n' && *lineEnd != '\r')
            lineEnd++;
        // Counted in the text as given: the copy's line ends are cut.
        for (; counted < line; ++counted)
            number += text[size_t(counted - buf)] == '\n';
        *lineEnd = 0;
        if (line[0] == ';')
            continue;
        std::string problem;
        if (line[0] == '[' && lineEnd > line && lineEnd[-1] == ']') {
            lineEnd[-1] = 0;
            const char* nameEnd = lineEnd - 1;
            char* typeEnd = const_cast<char*>(ImStrchrRange(line + 1, nameEnd, ']'));
            const char* nameStart = typeEnd ? ImStrchrRange(typeEnd + 1, nameEnd, '[') : nullptr;
            // A header ImGui can't split leaves the entry before it open.
            if (!typeEnd || !nameStart)
                continue;
            *typeEnd = 0;
            inTable = false;
            if (ImHashStr(line + 1) == tableType)
                problem = TableHeaderProblem(nameStart + 1, entry, inTable);
        } else if (inTable) {
            problem = TableLineProblem(line, entry);
        }
        if (!problem.empty())
            return fmt::format("line {}: {}", number, problem);
    }
    return {};
}

} // namespace CvGui::LayoutFile
