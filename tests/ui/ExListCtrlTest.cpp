/*
 * Tests the extended list control and the text-fitting helper. The column width rule and the
 * ellipsis are checked directly. The fixture builds a four-column, ten-row list inside a shown
 * parent. The tests send synthetic mouse, key and drag-and-drop events to its viewport or to the
 * list itself. They read the outcome through the reorderRequested and filesDropped signals, the
 * selection, and grabs of the painted viewport. InsertionLine finds the drop marker by looking for
 * black pixels at row borders, so marker checks follow what is painted.
 */
#include "ui/ExListCtrl.h"
#include "tests/ui/QtTestEnvironment.h"
#include "ui/TextEllipsis.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <thread>

namespace sonavel::test {
namespace {

TEST(ColumnWidthRuleTest, LastColumnFillsTheClientAboveTheMinimum)
{
    // The first three columns take 60 + 165 + 340 = 565, so the last column gets 676 - 565 = 111.
    EXPECT_EQ(CExListCtrl::ApplyColumnWidthRule({60, 165, 340, 110}, 676, 50),
              (std::vector<int32_t>{60, 165, 340, 111}));
    // At width 400 the remainder, 400 - 565, is negative, so the last column falls back to the
    // minimum of 50.
    EXPECT_EQ(CExListCtrl::ApplyColumnWidthRule({60, 165, 340, 110}, 400, 50),
              (std::vector<int32_t>{60, 165, 340, 50}));
    // A column under the minimum is raised first, from 20 to 50. That leaves 676 - (50 + 165 +
    // 340) = 121 for the last column.
    EXPECT_EQ(CExListCtrl::ApplyColumnWidthRule({20, 165, 340, 110}, 676, 50),
              (std::vector<int32_t>{50, 165, 340, 121}));
}

TEST(EllipsisTest, LongestFittingPrefixWithDots)
{
    const QFontMetrics metrics(QApplication::font());
    // Starts true so the first call is seen to clear it.
    bool shortened = true;
    EXPECT_EQ(FitTextToWidth(QStringLiteral("Title"), 1000, metrics, &shortened), QStringLiteral("Title"));
    EXPECT_FALSE(shortened);
    const QString text = QStringLiteral("A rather long title of a track");
    // One pixel wider than the expected result, so "A rather" plus dots fits and a longer prefix
    // does not.
    const int width = metrics.horizontalAdvance(QStringLiteral("A rather...")) + 1;
    EXPECT_EQ(FitTextToWidth(text, width, metrics, &shortened), QStringLiteral("A rather..."));
    EXPECT_TRUE(shortened);
    // Nothing fits: one character stays.
    EXPECT_EQ(FitTextToWidth(text, 2, metrics, &shortened), QStringLiteral("A..."));
    // Texts are cut to 259 characters before fitting.
    EXPECT_EQ(FitTextToWidth(QString(400, QLatin1Char('x')), 100000, metrics, &shortened).size(), 259);
}

// The playlist as the core sets it up, with ten rows.
class ExListCtrlTest : public ::testing::Test {
  protected:
    ExListCtrlTest() : list(&parent)
    {
        parent.resize(709, 567);
        // With the list 676 wide and three fixed columns taking 565, the last column fills what is
        // left.
        list.setGeometry(18, 191, 676, 330);
        list.InsertColumn(0, u"Playing", 60);
        list.InsertColumn(1, u"Artist", 165);
        list.InsertColumn(2, u"Title", 340);
        list.InsertColumn(3, u"Duration", 110);
        list.SetMinColumnWidth(50);
        list.EnableDragReorder(1);
        list.EnableFileDrop(1);
        for (int i = 0; i < 10; ++i) {
            const int32_t row = list.InsertItem(i, u"", 0);
            // Only column 2 gets text, Track 0 to Track 9. The single-digit arithmetic holds only
            // while the loop stays under ten rows.
            list.SetItemText(row, 2, u"Track " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        }
        // Showing the parent and processing events lays the list out, so row rects and the header
        // height are real before any test measures them.
        parent.show();
        QApplication::processEvents();
    }

    int HeaderHeight() const { return Named<QHeaderView>(list, "header").height(); }
    int RowHeight() const
    {
        ViewRect rect;
        // Measures the row at the top of the view; the tests take this as the height of every row.
        list.GetItemRect(list.GetTopIndex(), &rect);
        return rect.bottom - rect.top;
    }
    // The middle of a row, in the viewport's coordinates.
    QPoint RowPoint(int row, int dy = 0) const
    {
        ViewRect rect;
        list.GetItemRect(row, &rect);
        // Subtracting the header height turns item rects into viewport coordinates. x = 100 falls
        // inside the columns, and dy moves the point off the row's middle.
        return QPoint(100, (rect.top + rect.bottom) / 2 - HeaderHeight() + dy);
    }
    // The row the insertion line is drawn above, as the list paints it (the row count for the
    // line below the last row); -1 without one.
    int32_t InsertionLine()
    {
        // Checks pixel column x = 2 for two black pixels one above the other.
        const QImage image = list.viewport()->grab().toImage();
        const auto black = [&](int y) {
            return y >= 0 && y + 1 < image.height() && image.pixelColor(2, y) == QColor(Qt::black) &&
                   image.pixelColor(2, y + 1) == QColor(Qt::black);
        };
        const int32_t count = list.GetItemCount();
        for (int32_t row = list.GetTopIndex(); row < count; ++row) {
            ViewRect rect;
            list.GetItemRect(row, &rect);
            if (black(rect.top - HeaderHeight())) {
                return row;
            }
            // The line below the last row is sought 3 pixels above that row's bottom edge.
            if (row == count - 1 && black(rect.bottom - HeaderHeight() - 3)) {
                return count;
            }
        }
        return -1;
    }
    void Drag(int fromRow, QPoint to)
    {
        QWidget& port = *list.viewport();
        SendMouse(port, QEvent::MouseButtonPress, RowPoint(fromRow), Qt::LeftButton, Qt::LeftButton);
        // A first 12-pixel move inside the start row begins the drag before the pointer jumps to
        // the target. The marker test asserts IsDragging right after this move.
        SendMouse(port, QEvent::MouseMove, RowPoint(fromRow, 12), Qt::NoButton, Qt::LeftButton);
        SendMouse(port, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        SendMouse(port, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    QWidget parent;
    CExListCtrl list;
};

TEST_F(ExListCtrlTest, ColumnsFollowTheWidthRule)
{
    const std::vector<int32_t> widths = list.ColumnWidths();
    ASSERT_EQ(widths.size(), 4U);
    // 565 is 60 + 165 + 340; the last column takes the rest of the viewport width.
    EXPECT_EQ(widths[3], list.viewport()->width() - 565);
    EXPECT_GE(RowHeight(), 20);
}

TEST_F(ExListCtrlTest, DragReorderPostsTheInsertionRow)
{
    QSignalSpy reorders(&list, &CExListCtrl::reorderRequested);
    // A quarter of a row puts the point clearly in the upper or the lower half of row 3.
    const int half = RowHeight() / 4;
    // The upper half of row 3 inserts at 3; the lower half inserts at 4.
    Drag(0, RowPoint(3, -half));
    Drag(0, RowPoint(3, half));
    // Below the last row appends; above the list inserts at 0.
    Drag(2, QPoint(100, list.viewport()->height() - 2));
    Drag(5, QPoint(100, -HeaderHeight() - 5));
    ASSERT_EQ(reorders.count(), 4);
    EXPECT_EQ(reorders.at(0).first().toInt(), 3);
    EXPECT_EQ(reorders.at(1).first().toInt(), 4);
    EXPECT_EQ(reorders.at(2).first().toInt(), 10);
    EXPECT_EQ(reorders.at(3).first().toInt(), 0);
    EXPECT_EQ(InsertionLine(), -1);
}

TEST_F(ExListCtrlTest, DragMarkerFollowsThePointerAndAMoveWithoutButtonEndsSilently)
{
    QSignalSpy reorders(&list, &CExListCtrl::reorderRequested);
    QWidget& port = *list.viewport();
    SendMouse(port, QEvent::MouseButtonPress, RowPoint(1), Qt::LeftButton, Qt::LeftButton);
    SendMouse(port, QEvent::MouseMove, RowPoint(1, 12), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(list.IsDragging());
    // A point in the lower half of row 4 puts the marker above row 5.
    SendMouse(port, QEvent::MouseMove, RowPoint(4, RowHeight() / 4), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(InsertionLine(), 5);
    // A move with no button held ends the drag without emitting a reorder, and the marker
    // disappears.
    SendMouse(port, QEvent::MouseMove, RowPoint(6), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(list.IsDragging());
    EXPECT_EQ(InsertionLine(), -1);
    EXPECT_EQ(reorders.count(), 0);
}

TEST_F(ExListCtrlTest, FileDropsGiveTheirPathsAndPoint)
{
    list.SetDropFilter([](const std::u16string& path) { return path.ends_with(u".wav"); });
    QSignalSpy drops(&list, &CExListCtrl::filesDropped);
    QMimeData unsupported;
    unsupported.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    QDragEnterEvent refused(RowPoint(2), Qt::CopyAction, &unsupported, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &refused);
    // The filter accepts no path in this drag, so the enter is refused.
    EXPECT_FALSE(refused.isAccepted());

    QMimeData files;
    // A Latin-1 name from an old archive keeps its byte, held as U+DC00 + byte.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/b.wav")),
                   QUrl::fromEncoded("file:///tmp/caf%E9%20%C3%A9.wav")});
    // One .wav among the files is enough to accept the drag. The drop still reports every path,
    // including the .txt.
    QDragEnterEvent enter(RowPoint(2, RowHeight() / 4), Qt::CopyAction, &files, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The lower half of row 2 draws the marker above row 3.
    EXPECT_EQ(InsertionLine(), 3);
    QDropEvent drop(RowPoint(2, -RowHeight() / 4), Qt::CopyAction, &files, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    ASSERT_EQ(drops.count(), 1);
    EXPECT_EQ(drops.first().first().toStringList(),
              (QStringList{QStringLiteral("/tmp/a.txt"), QStringLiteral("/tmp/b.wav"),
                           QString::fromStdU16String(u"/tmp/caf\xDCE9 \u00E9.wav")}));
    ViewPoint point;
    // The drop point hits row 2, where the drop happened. A later call, here with nullptr, returns
    // 0.
    ASSERT_EQ(list.GetLastDropPoint(&point), 1);
    EXPECT_EQ(list.HitTest(point), 2);
    EXPECT_EQ(InsertionLine(), -1);
    EXPECT_EQ(list.GetLastDropPoint(nullptr), 0);
}

TEST_F(ExListCtrlTest, DraggingPastTheTopOrTheBottomScrollsTheList)
{
    for (int i = 10; i < 60; ++i) {
        list.InsertItem(i, u"", 0);
    }
    // Counts the rows on one page. The list is at its last page when the top index plus this count
    // reaches the row count.
    const int32_t page = list.viewport()->height() / RowHeight();
    const auto atLastPage = [&] { return list.GetTopIndex() + page >= list.GetItemCount(); };
    // Scrolling to row 40 leaves rows both above and below, so scrolling can be seen either way.
    list.EnsureVisible(40);
    const int32_t top = list.GetTopIndex();
    ASSERT_GT(top, 0);
    ASSERT_FALSE(atLastPage());

    // A row dragged above the list scrolls it up to the first row, and below it to the last.
    QWidget& port = *list.viewport();
    SendMouse(port, QEvent::MouseButtonPress, RowPoint(top + 2), Qt::LeftButton, Qt::LeftButton);
    SendMouse(port, QEvent::MouseMove, RowPoint(top + 2, 12), Qt::NoButton, Qt::LeftButton);
    SendMouse(port, QEvent::MouseMove, QPoint(100, -40), Qt::NoButton, Qt::LeftButton);
    // The scroll does not happen at once, so the test waits for row 0 to reach the top.
    ASSERT_TRUE(WaitUntil([&] { return list.GetTopIndex() == 0; }));
    SendMouse(port, QEvent::MouseMove, QPoint(100, port.height() + 40), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil(atLastPage));
    SendMouse(port, QEvent::MouseButtonRelease, QPoint(100, port.height() + 40), Qt::LeftButton,
              Qt::NoButton);
    EXPECT_FALSE(list.IsDragging());

    // Files held over the bottom row scroll the list too.
    list.EnsureVisible(0);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/music/x.wav"))});
    // 3 pixels above the viewport's bottom, inside the last visible row.
    const QPoint bottom(100, port.height() - 3);
    QDragEnterEvent enter(bottom, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&port, &enter);
    QDragMoveEvent move(bottom, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&port, &move);
    // The list started at row 0, so a top index of at least 3 shows it scrolled.
    ASSERT_TRUE(WaitUntil([&] { return list.GetTopIndex() >= 3; }));
    QDragLeaveEvent leave;
    QApplication::sendEvent(&port, &leave);
    EXPECT_EQ(InsertionLine(), -1);
}

TEST_F(ExListCtrlTest, CtrlASelectsEveryRow)
{
    // A plain a selects nothing; only Ctrl+A selects all ten rows.
    QKeyEvent plainA(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&list, &plainA);
    EXPECT_TRUE(list.GetSelectedRows().empty());
    QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(&list, &ctrlA);
    EXPECT_EQ(list.GetSelectedRows().size(), 10U);
}

TEST_F(ExListCtrlTest, KeysMoveAndShiftExtendsTheSelectionFromTheMark)
{
    const auto press = [this](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&list, &event);
    };
    using Rows = std::vector<int32_t>;
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Rows selected;
    };
    // Down moves from 3 to 4, which becomes the mark. Shift extends from 4 in either direction:
    // Shift+Up past it gives 3 and 4, Shift+End gives 4 to 9, and Shift+Home gives 0 to 4.
    // Ctrl+End and Ctrl+Home select only the last or the first row, and Down from 0 gives 1.
    const Step steps[] = {
        {Qt::Key_Down, Qt::NoModifier, {4}},
        {Qt::Key_Down, Qt::ShiftModifier, {4, 5}},
        {Qt::Key_Down, Qt::ShiftModifier, {4, 5, 6}},
        {Qt::Key_Up, Qt::ShiftModifier, {4, 5}},
        {Qt::Key_Up, Qt::ShiftModifier, {4}},
        {Qt::Key_Up, Qt::ShiftModifier, {3, 4}},
        {Qt::Key_End, Qt::ShiftModifier, {4, 5, 6, 7, 8, 9}},
        {Qt::Key_Home, Qt::ShiftModifier, {0, 1, 2, 3, 4}},
        {Qt::Key_End, Qt::ControlModifier, {9}},
        {Qt::Key_Home, Qt::ControlModifier, {0}},
        {Qt::Key_Down, Qt::NoModifier, {1}},
    };
    list.SelectOnly(3);
    for (const Step& step : steps) {
        press(step.key, step.modifiers);
        // Each step starts from the row the one before focused.
        EXPECT_EQ(list.GetSelectedRows(), step.selected)
            << "key " << step.key << " " << step.modifiers.toInt();
    }
}

TEST_F(ExListCtrlTest, RowsEditedFromAnotherThreadRepaintOnTheGuiThread)
{
    // A known image is set and painted first, so the two grabs differ only by the thread's edits.
    list.SetItemImage(4, kRowImageNone);
    QApplication::processEvents();
    const QImage before = list.viewport()->grab().toImage();
    std::thread engine([this] {
        list.SetItemImage(4, kRowImagePlaying);
        list.SetItemText(4, 1, u"Artist");
        list.RedrawItems(4, 4);
    });
    engine.join();
    // The rows changed at once; the widget only when the GUI thread has run its queue.
    EXPECT_EQ(list.GetItemImage(4), kRowImagePlaying);
    EXPECT_EQ(list.GetItemText(4, 1), u"Artist");
    QApplication::processEvents();
    const QImage after = list.viewport()->grab().toImage();
    // The repaint queued by the thread has now run, so the viewport looks different.
    EXPECT_NE(before, after);
}

} // namespace
} // namespace sonavel::test
