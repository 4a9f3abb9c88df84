/*
 * Keeps a list view's state in memory behind one mutex. It holds columns; rows with per-column
 * texts, an image and a selected flag; focus and selection-mark row indices; the scroll top;
 * bounds; and counters of redraw and repaint requests. Inserting and deleting rows shifts the
 * focus and the mark so they stay on the same row, or become -1 when that row goes. HitTest and
 * GetItemRect map between pixels and rows using the fixed row and header heights and topIndex_.
 * Public methods take the lock; RowRect takes none and is called with it held.
 */
#include "playlist/MemoryListCtrl.h"

#include <algorithm>

namespace sonavel {

namespace {

using Guard = std::lock_guard<std::mutex>;

// Keeps a row reference (focus, selection mark) on its row when rows come and go before it.
void ShiftOnInsert(int32_t& reference, int32_t row)
{
    // An insert at or above the reference pushes it down one. For example, with focus on row 3, an
    // insert at row 3 moves focus to 4, still on the same row. An unset -1 stays -1 because insert
    // rows are never negative.
    if (reference >= row) {
        ++reference;
    }
}

void ShiftOnDelete(int32_t& reference, int32_t row)
{
    // Deleting the referenced row clears it to -1, and deleting above it moves it up; for example,
    // mark 5 with row 2 deleted gives 4.
    if (reference == row) {
        reference = -1;
    } else if (reference > row) {
        --reference;
    }
}

} // namespace

// A row height of at least 1 keeps HitTest's division from dividing by zero, and a negative header
// height becomes 0.
CMemoryListCtrl::CMemoryListCtrl(int32_t rowHeight, int32_t headerHeight)
    : rowHeight_(std::max(rowHeight, 1))
    , headerHeight_(std::max(headerHeight, 0))
{
}

void CMemoryListCtrl::MoveWindow(const ViewRect& bounds)
{
    Guard guard(mutex_);
    bounds_ = bounds;
}

void CMemoryListCtrl::AddExtendedStyle(uint32_t styles)
{
    Guard guard(mutex_);
    extendedStyle_ |= styles;
}

void CMemoryListCtrl::DeleteAllColumns()
{
    Guard guard(mutex_);
    columns_.clear();
}

void CMemoryListCtrl::InsertColumn(int32_t column, std::u16string_view title, int32_t width)
{
    Guard guard(mutex_);
    // An out-of-range column index prepends or appends instead of failing.
    column = std::clamp(column, 0, static_cast<int32_t>(columns_.size()));
    columns_.insert(columns_.begin() + column, Column{std::u16string(title), width});
}

int32_t CMemoryListCtrl::GetItemCount() const
{
    Guard guard(mutex_);
    return static_cast<int32_t>(rows_.size());
}

int32_t CMemoryListCtrl::InsertItem(int32_t row, std::u16string_view text, int32_t image)
{
    Guard guard(mutex_);
    // row may equal the count, which appends; anything beyond that returns -1 without inserting.
    if (row < 0 || row > static_cast<int32_t>(rows_.size())) {
        return -1;
    }
    Row inserted;
    inserted.texts.emplace_back(text);
    inserted.image = image;
    rows_.insert(rows_.begin() + row, std::move(inserted));
    ShiftOnInsert(focusedRow_, row);
    ShiftOnInsert(selectionMark_, row);
    return row;
}

void CMemoryListCtrl::DeleteItem(int32_t row)
{
    Guard guard(mutex_);
    if (!HasRow(row)) {
        return;
    }
    rows_.erase(rows_.begin() + row);
    ShiftOnDelete(focusedRow_, row);
    ShiftOnDelete(selectionMark_, row);
}

void CMemoryListCtrl::DeleteAllItems()
{
    Guard guard(mutex_);
    rows_.clear();
    focusedRow_ = -1;
    selectionMark_ = -1;
    // The scroll position resets with the rows, since topIndex_ would otherwise point past an
    // empty list.
    topIndex_ = 0;
}

void CMemoryListCtrl::SetItemText(int32_t row, int32_t column, std::u16string_view text)
{
    Guard guard(mutex_);
    if (!HasRow(row) || column < 0) {
        return;
    }
    auto& texts = rows_[row].texts;
    // Setting a column beyond the row's current texts pads the missing ones with empty strings.
    if (static_cast<size_t>(column) >= texts.size()) {
        texts.resize(static_cast<size_t>(column) + 1);
    }
    texts[column] = text;
}

std::u16string CMemoryListCtrl::GetItemText(int32_t row, int32_t column) const
{
    Guard guard(mutex_);
    // Column texts that were never set read back as empty.
    if (!HasRow(row) || column < 0 || static_cast<size_t>(column) >= rows_[row].texts.size()) {
        return {};
    }
    return rows_[row].texts[column];
}

void CMemoryListCtrl::SetItemImage(int32_t row, int32_t image)
{
    Guard guard(mutex_);
    if (HasRow(row)) {
        rows_[row].image = image;
    }
}

int32_t CMemoryListCtrl::GetItemImage(int32_t row) const
{
    Guard guard(mutex_);
    return HasRow(row) ? rows_[row].image : kRowImageNone;
}

// Only counts the request; the row range is ignored.
void CMemoryListCtrl::RedrawItems(int32_t, int32_t)
{
    Guard guard(mutex_);
    ++redrawCount_;
}

void CMemoryListCtrl::RepaintAll()
{
    Guard guard(mutex_);
    ++repaintCount_;
}

std::vector<int32_t> CMemoryListCtrl::GetSelectedRows() const
{
    Guard guard(mutex_);
    std::vector<int32_t> selected;
    for (size_t row = 0; row < rows_.size(); ++row) {
        if (rows_[row].selected) {
            selected.push_back(static_cast<int32_t>(row));
        }
    }
    return selected;
}

void CMemoryListCtrl::SetItemSelected(int32_t row, bool selected)
{
    Guard guard(mutex_);
    if (HasRow(row)) {
        rows_[row].selected = selected;
    }
}

void CMemoryListCtrl::SetItemFocused(int32_t row)
{
    Guard guard(mutex_);
    if (HasRow(row)) {
        focusedRow_ = row;
    }
}

int32_t CMemoryListCtrl::GetSelectionMark() const
{
    Guard guard(mutex_);
    return selectionMark_;
}

void CMemoryListCtrl::SetSelectionMark(int32_t row)
{
    Guard guard(mutex_);
    // A row that does not exist clears the mark rather than leaving it unchanged.
    selectionMark_ = HasRow(row) ? row : -1;
}

int32_t CMemoryListCtrl::HitTest(ViewPoint point) const
{
    Guard guard(mutex_);
    const int32_t width = bounds_.right - bounds_.left;
    // A zero or negative width skips the right-edge check, so before MoveWindow sets bounds any x
    // >= 0 passes. Points in the header band hit no row.
    if (point.x < 0 || (width > 0 && point.x >= width) || point.y < headerHeight_) {
        return -1;
    }
    // For example, with header 20, row height 18 and top 5, y 60 gives 5 + 40/18 = 7.
    const int32_t row = topIndex_ + (point.y - headerHeight_) / rowHeight_;
    return HasRow(row) ? row : -1;
}

int32_t CMemoryListCtrl::GetTopIndex() const
{
    Guard guard(mutex_);
    return topIndex_;
}

bool CMemoryListCtrl::GetItemRect(int32_t row, ViewRect* rect) const
{
    Guard guard(mutex_);
    if (rect == nullptr || !HasRow(row)) {
        return false;
    }
    *rect = RowRect(row);
    return true;
}

void CMemoryListCtrl::EnableDragReorder(int32_t enable)
{
    Guard guard(mutex_);
    dragReorder_ = enable != 0;
}

void CMemoryListCtrl::SetMinColumnWidth(int32_t width)
{
    Guard guard(mutex_);
    // Widths below 1 are stored as 0.
    minColumnWidth_ = width < 1 ? 0 : width;
}

void CMemoryListCtrl::EnableFileDrop(int32_t enable)
{
    Guard guard(mutex_);
    fileDrop_ = enable != 0;
}

// Copies the last drop point and returns 1, or returns 0 when given null.
int32_t CMemoryListCtrl::GetLastDropPoint(ViewPoint* point)
{
    Guard guard(mutex_);
    if (point == nullptr) {
        return 0;
    }
    *point = lastDrop_;
    return 1;
}

void CMemoryListCtrl::SetTopIndex(int32_t row)
{
    Guard guard(mutex_);
    // Clamped to a valid row index; an empty list gives 0.
    topIndex_ = std::clamp(row, 0, std::max(static_cast<int32_t>(rows_.size()) - 1, 0));
}

void CMemoryListCtrl::SetLastDropPoint(ViewPoint point)
{
    Guard guard(mutex_);
    lastDrop_ = point;
}

int32_t CMemoryListCtrl::GetFocusedRow() const
{
    Guard guard(mutex_);
    return focusedRow_;
}

ViewRect CMemoryListCtrl::GetBounds() const
{
    Guard guard(mutex_);
    return bounds_;
}

uint32_t CMemoryListCtrl::GetExtendedStyle() const
{
    Guard guard(mutex_);
    return extendedStyle_;
}

std::vector<std::u16string> CMemoryListCtrl::GetColumnTitles() const
{
    Guard guard(mutex_);
    std::vector<std::u16string> titles;
    for (const auto& column : columns_) {
        titles.push_back(column.title);
    }
    return titles;
}

std::vector<int32_t> CMemoryListCtrl::GetColumnWidths() const
{
    Guard guard(mutex_);
    std::vector<int32_t> widths;
    for (const auto& column : columns_) {
        widths.push_back(column.width);
    }
    return widths;
}

bool CMemoryListCtrl::IsDragReorderEnabled() const
{
    Guard guard(mutex_);
    return dragReorder_;
}

bool CMemoryListCtrl::IsFileDropEnabled() const
{
    Guard guard(mutex_);
    return fileDrop_;
}

int32_t CMemoryListCtrl::GetMinColumnWidth() const
{
    Guard guard(mutex_);
    return minColumnWidth_;
}

int32_t CMemoryListCtrl::GetRedrawCount() const
{
    Guard guard(mutex_);
    return redrawCount_;
}

int32_t CMemoryListCtrl::GetRepaintCount() const
{
    Guard guard(mutex_);
    return repaintCount_;
}

ViewRect CMemoryListCtrl::RowRect(int32_t row) const
{
    // Rows above topIndex_ get negative tops. For example, with header 20, row height 18, top 5
    // and row 7, the top is 20 + 2*18 = 56 and the bottom 74, across the full view width.
    const int32_t top = headerHeight_ + (row - topIndex_) * rowHeight_;
    return {0, top, bounds_.right - bounds_.left, top + rowHeight_};
}

} // namespace sonavel
