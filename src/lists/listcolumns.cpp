/*
 * Translates column values between database text and cell text, and keeps the column layout of a
 * list. Each Conversion has a way to the cell and a way back, which are not always exact
 * opposites, mainly for empty values. ListLayout puts the labelled columns first when it is built;
 * after that a column's index, metaData and metaLabels all follow that one order.
 */
#include "lists/listcolumns.h"

#include "app/basetools.h"
#include "controls/datarowscore.h"
#include "data/dialect.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "records/currency.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

bool sameName(const std::string& a, const std::string& b) {
    // Comparing the sizes first keeps std::equal from reading past the end of b. The unsigned char
    // parameters matter because std::tolower is undefined for negative values.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// A flag or count from the database: "0", "1", and the engines' other forms
// of a number ("0.0", " 1"). A text that is no number counts as set.
bool isZero(const std::string& data) {
    // The whole text must be a number: "0.0 " passes once the trailing space is skipped, while
    // "0x" stops at the x and counts as set. Empty text counts as set too, since nothing was read.
    char* end = nullptr;
    const double value = std::strtod(data.c_str(), &end);
    while (end && std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    return end && *end == '\0' && end != data.c_str() && value == 0;
}

std::string minutesCell(const std::string& data) {
    if (data.empty())
        return data;
    char* end = nullptr;
    const double minutes = std::strtod(data.c_str(), &end);
    // strtod also accepts "inf" and "nan", which lround cannot turn into minutes, so such text is
    // shown unchanged. Text after the number is ignored: "90.4 x" gives 90.
    if (end == data.c_str() || !std::isfinite(minutes))
        return data;
    return minutesToText(static_cast<int>(std::lround(minutes)));
}

} // namespace

std::string dataToCell(Conversion conversion, const std::string& data) {
    std::string cell = data;
    convertToCell(conversion, cell);
    return cell;
}

void convertToCell(Conversion conversion, std::string& data) {
    switch (conversion) {
    case Conversion::YesNo:
        // An empty value stays empty instead of becoming text 39. cellToData compares with text
        // 38, so both places must use the same number.
        if (!data.empty())
            data = loadStr(isZero(data) ? 39 : 38);
        return;
    case Conversion::EmptyCancelled:
        if (data.empty())
            data = "1";
        return;
    case Conversion::Minutes:
        data = minutesCell(data);
        return;
    case Conversion::Currency:
        data = Currency::toCell(data);
        return;
    case Conversion::Plain:
    case Conversion::EmptyZero:
    case Conversion::QuotedName:
        return; // the text as it stands
    }
}

std::string cellToData(Conversion conversion, const std::string& cell) {
    switch (conversion) {
    case Conversion::YesNo:
        // Anything but text 38 gives "0", an empty cell included, so an empty flag does not come
        // back empty.
        return cell == loadStr(38) ? "1" : "0";
    case Conversion::EmptyZero:
    case Conversion::EmptyCancelled:
        return cell.empty() ? "0" : cell;
    case Conversion::QuotedName:
        return Dialect().quote(cell);
    case Conversion::Minutes:
        // minutesCell shows an empty value as empty, but on the way back it becomes "0".
        return cell.empty() ? "0" : std::to_string(textToMinutes(cell));
    case Conversion::Currency:
        return Currency::toData(cell);
    case Conversion::Plain:
        return cell;
    }
    return cell;
}

// ---------------------------------------------------------------- the layout

ListLayout::ListLayout(std::vector<ListColumn> columns, std::string rowId, std::string editable)
    : columns_(std::move(columns)), rowId_(std::move(rowId)), editable_(std::move(editable)) {
    // The order inside each group is kept: columns labelled A, none, B end up as A, B, none.
    // Indexes therefore refer to this order, not to the one passed in.
    std::stable_partition(columns_.begin(), columns_.end(),
                          [](const ListColumn& c) { return !c.label.empty(); });
    shown_ = static_cast<int>(std::count_if(columns_.begin(), columns_.end(),
                                            [](const ListColumn& c) { return !c.label.empty(); }));
    // col() is called only for its exception, so a wrong name in either list fails when the layout
    // is built and not at first use.
    for (const std::string* names : {&rowId_, &editable_})
        for (const std::string& name : splitCommaText(*names))
            col(name);
}

const ListColumn& ListLayout::operator[](int col) const {
    if (col < 0 || col >= count())
        throw PROG_EXCEPTION("ListLayout, invalid column " + std::to_string(col));
    return columns_[static_cast<std::size_t>(col)];
}

int ListLayout::indexOf(const std::string& name) const {
    // Case is ignored, and of two columns with the same name the first is found.
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (sameName(columns_[i].name, name))
            return static_cast<int>(i);
    return -1;
}

int ListLayout::col(const std::string& name) const {
    const int index = indexOf(name);
    if (index < 0)
        throw PROG_EXCEPTION("ListLayout, unknown column " + name);
    return index;
}

std::string ListLayout::metaData() const {
    std::vector<std::string> names;
    for (const ListColumn& c : columns_)
        names.push_back(c.name);
    return joinCommaText(names);
}

std::string ListLayout::metaLabels() const {
    std::vector<std::string> labels;
    // The labelled columns fill 0 to shown_ - 1, so each label has the same position as its name
    // in metaData.
    for (int c = 0; c < shown_; ++c)
        labels.push_back(columns_[static_cast<std::size_t>(c)].label);
    return joinCommaText(labels);
}
