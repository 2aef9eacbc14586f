#pragma once

#include <QByteArrayView>
#include <QColor>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTreeView>
#include <QVariant>
#include <functional>

// The program's list: rows of text cells counted from 0, shown in columns under an optional
// heading row. Cells beyond the shown columns are kept with their row but never drawn.
// Selected rows are drawn white on RGB(70,100,230), other odd rows on RGB(230,230,255), the
// stripes following the row's position, not its data. While it has the focus it enables
// Edit > Select All, which then selects every row; it binds both itself when it is made.
//
// Rows are added with addRow/insertRow/addRows: sorting asks the compare hook through them.
// Selection changes, by the user or by code, are reported by itemSelectionChanged; a double
// click on a row by doubleClicked. The list sorts only when sort() is called or a heading is
// pressed, never by itself while cells change. With the drag mode InternalMove the user drags
// selected rows to another place between rows.
namespace platform {
class TextRows;
}

class cListbox : public QTreeView {
    Q_OBJECT
public:
    // Asked while the list sorts: True when it has set `result` (<0, 0, >0) for row1 against
    // row2 in `column`; False leaves the pair to the list's own comparison.
    using CompareRows = std::function<bool(int row1, int row2, int column, int& result)>;

    explicit cListbox(QWidget* parent = nullptr);
    ~cListbox() override;

    int rowCount() const;
    // The columns shown; cells beyond them are kept. 1 until set or given headings.
    int columnCount() const;
    void setColumnCount(int columns);
    void addRow(const QString& text);
    void insertRow(int row, const QString& text);
    // Appends rows given whole, their cells in column order, each with the tag of the same
    // index in `tags` when there is one: one change of the list, far quicker than addRow and
    // setCell when many rows come at once.
    void addRows(const QList<QStringList>& rows, const QVariantList& tags = {});
    // Appends rows held compactly, taking them over whole: the quickest way to fill a long list.
    void addRows(platform::TextRows&& rows);
    // The row that addRow or insertRow made last, or the last one addRows made; -1 before any.
    int lastIndex() const { return lastIndex_; }
    void removeRow(int row);
    // Moves the selected rows, in their order, into the gap before row `gap` (rowCount() for the
    // end), as dragging them there does. They stay selected.
    void moveSelectedRows(int gap);
    void deleteAllRows();

    // Empty for a cell that was never set or a row that does not exist.
    QString cell(int row, int column) const;
    // The cell's text as the list draws it at its column's present width: whole, or elided with
    // "…" where the column is too narrow for it.
    QString shownText(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    void setCellAlignment(int row, int column, Qt::Alignment alignment);
    // The alignment of the column's cells that have none of their own; 0 for the default.
    Qt::Alignment columnAlignment(int column) const { return columnAlignments_.value(column); }
    void setColumnAlignment(int column, Qt::Alignment alignment);
    // The value the list's owner gave a row in addRows, unseen by the user; it stays with its
    // row when the list sorts. Invalid for a row without one, or no such row.
    QVariant rowTag(int row) const;
    bool cellEditable(int row, int column) const;
    void setCellEditable(int row, int column, bool editable);
    // Opens the cell for typing when it is editable. A click on an editable cell of a selected
    // row opens it as well.
    void editCell(int row, int column);
    // The field of the cell being typed in, nullptr when none is open.
    QLineEdit* activeCell() const { return activeCell_; }

    bool selected(int row) const;
    // selected() of every row, read from the selection at once.
    QList<bool> selectedRows() const;
    // In a list of single selection, selecting a row deselects the others.
    void setSelected(int row, bool on);
    // The lowest selected row, -1 when none.
    int listIndex() const;
    // Selects that row alone; -1 clears the selection.
    void setListIndex(int row);
    // Cell 0 of the current row.
    QString text() const;

    // Comma-separated widths, one per column: pixels ("80") or a share of the list's width
    // ("45%"). A width of 0 hides its column; columns without a width share what is left.
    // Widths that add up to more than the list's visible width are narrowed alike to fit it.
    void setColumnWidths(const QString& widths);
    // Shows the heading row with these titles.
    void setHeadings(const QStringList& headings);
    // 0 leaves the height to the style.
    void setDefaultRowHeight(int pixels);
    int defaultRowHeight() const { return defaultRowHeight_; }
    // The index of the top visible row.
    int scrollPosition() const;
    void setScrollPosition(int row);

    // -1 for none. Pressing a heading sorts by its column, pressing it again reverses.
    int sortedColumn() const { return sortedColumn_; }
    Qt::SortOrder sortDirection() const { return sortDirection_; }
    void setSortedColumn(int column, Qt::SortOrder direction = Qt::AscendingOrder);
    void sort();
    void setCompareRows(CompareRows compare);
    // Sorts `column` by the number `number` makes of each cell, read once per row from the
    // cell's text as the list holds it, well-formed UTF-8; an empty function sorts it as text
    // again.
    using SortNumber = std::function<double(QByteArrayView cellUtf8)>;
    void setSortNumber(int column, SortNumber number);
    // How the sort orders two rows: by their numbers in a column sorted by number, else the
    // hook when it answers, else their texts in `column` compared without regard to case.
    int compareRows(int row1, int row2, int column) const;

    void Event_EnableMenuItems();
    bool EditSelectAll_Action();

    // The colour under a row, invalid where the list's own background shows.
    static QColor rowBackground(bool selected, int row);

    // Used by the cell editor.
    void setActiveCell(QLineEdit* editor) { activeCell_ = editor; }

signals:
    void itemSelectionChanged();
    void cellGotFocus(int row, int column);
    void cellTextChange(int row, int column);
    void cellLostFocus(int row, int column);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    bool viewportEvent(QEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class Rows;

    void applyColumnWidths();
    void headingPressed(int column);
    bool hasRow(int index) const { return index >= 0 && index < rowCount(); }

    Rows* rows_;

    QStringList columnWidths_;
    QHash<int, Qt::Alignment> columnAlignments_;
    int defaultRowHeight_ = 0;
    int lastIndex_ = -1;
    int sortedColumn_ = -1;
    Qt::SortOrder sortDirection_ = Qt::AscendingOrder;
    CompareRows compareRows_;
    QHash<int, SortNumber> sortNumbers_;
    QPointer<QLineEdit> activeCell_;
};
