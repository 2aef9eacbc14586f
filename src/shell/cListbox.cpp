#include "shell/cListbox.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "platform/MenuRegistry.h"
#include "platform/Num.h"
#include "shell/Menu.h"

namespace {

const int kEditableRole = Qt::UserRole + 1;
const char* const kAnnounced = "cellAnnounced";

// Paints each cell in the list's own colours and reports the typing in editable cells.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(cListbox* list) : QStyledItemDelegate(list), list_(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        const bool selected = cell.state & QStyle::State_Selected;
        // The list draws its selection itself; the style adds neither highlight nor focus frame.
        cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (!index.data(Qt::TextAlignmentRole).isValid()) {
            if (const Qt::Alignment aligned = list_->columnAlignment(index.column()))
                cell.displayAlignment = aligned | Qt::AlignVCenter;
        }
        if (selected) cell.palette.setColor(QPalette::Text, QColor(255, 255, 255));
        const QColor background = cListbox::rowBackground(selected, index.row());
        if (background.isValid()) painter->fillRect(option.rect, background);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (list_->defaultRowHeight() > 0) size.setHeight(list_->defaultRowHeight());
        return size;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (!list_->cellEditable(index.row(), index.column())) return nullptr;
        auto* editor =
            qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
        if (!editor) return nullptr;
        const QPersistentModelIndex cell(index);
        cListbox* list = list_;
        QObject::connect(editor, &QLineEdit::textEdited, list, [list, cell] {
            if (cell.isValid()) emit list->cellTextChange(cell.row(), cell.column());
        });
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        QStyledItemDelegate::setEditorData(editor, index);
        // Also called when the cell changes while open; the cell gets the focus only once.
        if (editor->property(kAnnounced).toBool()) return;
        editor->setProperty(kAnnounced, true);
        list_->setActiveCell(qobject_cast<QLineEdit*>(editor));
        emit list_->cellGotFocus(index.row(), index.column());
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        list_->setActiveCell(nullptr);
        QStyledItemDelegate::destroyEditor(editor, index);
        if (index.isValid()) emit list_->cellLostFocus(index.row(), index.column());
    }

private:
    cListbox* list_;
};

}  // namespace

// A row that remembers where it stood and its text in the sorted column when the sort began, so
// the compare hook is asked about row indexes as they were, as it expects, and the list's own
// comparison does not fold the texts' case again for every pair.
class cListbox::RowItem : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType;

    RowItem() : QTreeWidgetItem(kType) {}

    int position = 0;
    QString sortKey;
    QVariant tag;

    bool operator<(const QTreeWidgetItem& other) const override {
        const auto* list = static_cast<const cListbox*>(treeWidget());
        const int column = list->sortedColumn();
        if (other.type() != kType) {
            const int otherPosition =
                list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(&other));
            return list->compareRows(position, otherPosition, column) < 0;
        }
        const auto& otherRow = static_cast<const RowItem&>(other);
        int result = 0;
        if (list->compareRows_ && list->compareRows_(position, otherRow.position, column, result))
            return result < 0;
        return sortKey < otherRow.sortKey;
    }
};

cListbox::cListbox(QWidget* parent) : QTreeWidget(parent) {
    setItemDelegate(new CellDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setHeaderHidden(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    header()->setSectionsClickable(true);
    connect(header(), &QHeaderView::sectionClicked, this, &cListbox::headingPressed);

    // Styles that paint a whole selected row from the palette paint it in the list's blue.
    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, rowBackground(true, 0));
        colours.setColor(group, QPalette::HighlightedText, QColor(255, 255, 255));
    }
    setPalette(colours);

    auto& registry = platform::MenuRegistry::instance();
    registry.bindEnabler(this, [this] { Event_EnableMenuItems(); });
    registry.bind(this, QStringLiteral("EditSelectAll"), [this] { return EditSelectAll_Action(); });
}

cListbox::~cListbox() {
    // No cell event reaches a window while the list is going away.
    blockSignals(true);
    if (activeCell_) closeEditor(activeCell_, QAbstractItemDelegate::NoHint);
}

QTreeWidgetItem* cListbox::row(int index) const {
    return index >= 0 && index < topLevelItemCount() ? topLevelItem(index) : nullptr;
}

int cListbox::rowCount() const { return topLevelItemCount(); }

void cListbox::addRow(const QString& text) {
    auto* item = new RowItem;
    item->setText(0, text);
    addTopLevelItem(item);
    lastIndex_ = rowCount() - 1;
}

void cListbox::insertRow(int index, const QString& text) {
    auto* item = new RowItem;
    item->setText(0, text);
    const int at = qBound(0, index, rowCount());
    insertTopLevelItem(at, item);
    lastIndex_ = at;
}

void cListbox::addRows(const QList<QStringList>& rows, const QVariantList& tags) {
    if (rows.isEmpty()) return;
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto* item = new RowItem;
        // The last cell first, so the row's storage is made once at its full size.
        for (qsizetype column = rows[i].size() - 1; column >= 0; --column)
            item->setText(static_cast<int>(column), rows[i][column]);
        if (i < tags.size()) item->tag = tags[i];
        items.append(item);
    }
    addTopLevelItems(items);
    lastIndex_ = rowCount() - 1;
}

void cListbox::removeRow(int index) {
    if (row(index)) delete takeTopLevelItem(index);
}

void cListbox::deleteAllRows() {
    // Emptying the model alone would not report the lost selection.
    clearSelection();
    clear();
}

QString cListbox::cell(int index, int column) const {
    const QTreeWidgetItem* item = row(index);
    return item && column >= 0 ? item->text(column) : QString();
}

void cListbox::setCell(int index, int column, const QString& text) {
    if (QTreeWidgetItem* item = row(index); item && column >= 0) item->setText(column, text);
}

void cListbox::setCellAlignment(int index, int column, Qt::Alignment alignment) {
    if (QTreeWidgetItem* item = row(index); item && column >= 0)
        item->setTextAlignment(column, alignment | Qt::AlignVCenter);
}

void cListbox::setColumnAlignment(int column, Qt::Alignment alignment) {
    if (column < 0) return;
    columnAlignments_.insert(column, alignment);
    viewport()->update();
}

QVariant cListbox::rowTag(int index) const {
    const QTreeWidgetItem* item = row(index);
    return item && item->type() == RowItem::kType ? static_cast<const RowItem*>(item)->tag
                                                  : QVariant();
}

bool cListbox::cellEditable(int index, int column) const {
    const QTreeWidgetItem* item = row(index);
    return item && column >= 0 && item->data(column, kEditableRole).toBool();
}

void cListbox::setCellEditable(int index, int column, bool editable) {
    QTreeWidgetItem* item = row(index);
    if (!item || column < 0) return;
    item->setData(column, kEditableRole, editable);
    // Qt's flag covers the whole row; the delegate refuses the cells that are not editable.
    if (editable) item->setFlags(item->flags() | Qt::ItemIsEditable);
}

void cListbox::editCell(int index, int column) {
    if (QTreeWidgetItem* item = row(index); item && cellEditable(index, column))
        editItem(item, column);
}

bool cListbox::selected(int index) const {
    const QTreeWidgetItem* item = row(index);
    return item && item->isSelected();
}

void cListbox::setSelected(int index, bool on) {
    if (!row(index)) return;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Rows;
    if (!on)
        flags |= QItemSelectionModel::Deselect;
    else if (selectionMode() == QAbstractItemView::SingleSelection)
        flags |= QItemSelectionModel::ClearAndSelect;
    else
        flags |= QItemSelectionModel::Select;
    selectionModel()->select(model()->index(index, 0), flags);
}

int cListbox::listIndex() const {
    int lowest = -1;
    for (const QModelIndex& selectedRow : selectionModel()->selectedRows())
        if (lowest < 0 || selectedRow.row() < lowest) lowest = selectedRow.row();
    return lowest;
}

void cListbox::setListIndex(int index) {
    if (!row(index)) {
        clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(
        model()->index(index, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QString cListbox::text() const { return cell(listIndex(), 0); }

void cListbox::setColumnWidths(const QString& widths) {
    columnWidths_ = widths.split(QLatin1Char(','));
    applyColumnWidths();
}

void cListbox::applyColumnWidths() {
    const int columns = columnCount();
    const int available = viewport()->width();
    QList<int> widths(columns, -1);
    int used = 0;
    int unspecified = 0;
    for (int column = 0; column < columns; ++column) {
        const QString entry =
            column < columnWidths_.size() ? columnWidths_[column].trimmed() : QString();
        if (entry.isEmpty() || entry == QLatin1String("*")) {
            ++unspecified;
            continue;
        }
        const double amount = platform::Val(entry);
        const int width =
            entry.endsWith(QLatin1Char('%')) ? qRound(available * amount / 100.0) : qRound(amount);
        widths[column] = qMax(0, width);
        used += widths[column];
    }
    const int share = unspecified > 0 ? qMax(0, available - used) / unspecified : 0;
    for (int column = 0; column < columns; ++column) {
        const bool hidden = widths[column] == 0;
        setColumnHidden(column, hidden);
        if (!hidden) setColumnWidth(column, widths[column] < 0 ? share : widths[column]);
    }
}

void cListbox::setHeadings(const QStringList& headings) {
    setHeaderLabels(headings);
    setHeaderHidden(false);
    applyColumnWidths();
}

void cListbox::setDefaultRowHeight(int pixels) {
    defaultRowHeight_ = qMax(0, pixels);
    doItemsLayout();
}

int cListbox::scrollPosition() const { return verticalScrollBar()->value(); }

void cListbox::setScrollPosition(int index) {
    // Rows just added are laid out first, or the scroll bar would not reach them yet.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(index);
}

void cListbox::setSortedColumn(int column, Qt::SortOrder direction) {
    sortedColumn_ = column;
    sortDirection_ = direction;
    header()->setSortIndicatorShown(column >= 0);
    header()->setSortIndicator(column, direction);
}

void cListbox::sort() {
    if (sortedColumn_ < 0 || sortedColumn_ >= columnCount()) return;
    for (int index = 0; index < rowCount(); ++index) {
        QTreeWidgetItem* item = topLevelItem(index);
        if (item->type() != RowItem::kType) continue;
        auto* sortRow = static_cast<RowItem*>(item);
        sortRow->position = index;
        sortRow->sortKey = item->text(sortedColumn_).toCaseFolded();
    }
    sortItems(sortedColumn_, sortDirection_);
}

void cListbox::setCompareRows(CompareRows compare) { compareRows_ = std::move(compare); }

int cListbox::compareRows(int row1, int row2, int column) const {
    if (compareRows_) {
        int result = 0;
        if (compareRows_(row1, row2, column, result)) return result;
    }
    return QString::compare(cell(row1, column), cell(row2, column), Qt::CaseInsensitive);
}

void cListbox::headingPressed(int column) {
    const bool reverse = column == sortedColumn_ && sortDirection_ == Qt::AscendingOrder;
    setSortedColumn(column, reverse ? Qt::DescendingOrder : Qt::AscendingOrder);
    sort();
}

void cListbox::Event_EnableMenuItems() {
    if (QAction* item = MenuItem(QStringLiteral("EditSelectAll"))) item->setEnabled(true);
}

bool cListbox::EditSelectAll_Action() {
    const int rows = rowCount();
    if (rows == 0 || selectionMode() == QAbstractItemView::NoSelection) return false;
    // Marking every row in turn leaves the last one selected where only one row may be.
    if (selectionMode() == QAbstractItemView::SingleSelection) {
        setSelected(rows - 1, true);
        return false;
    }
    const QItemSelection all(model()->index(0, 0), model()->index(rows - 1, 0));
    selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return false;
}

QColor cListbox::rowBackground(bool selected, int row) {
    if (selected) return QColor(70, 100, 230);
    if (row % 2 == 1) return QColor(230, 230, 255);
    return {};
}

void cListbox::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                       const QModelIndex& index) const {
    // The whole width of the row, also right of the last column, takes the row's colour.
    const bool isSelected =
        selectionModel()->isSelected(model()->index(index.row(), 0, index.parent()));
    const QColor background = rowBackground(isSelected, index.row());
    if (background.isValid()) painter->fillRect(option.rect, background);
    QTreeWidget::drawRow(painter, option, index);
}

bool cListbox::viewportEvent(QEvent* event) {
    // Shares of the width follow the visible width, which scroll bars change as well.
    if (event->type() == QEvent::Resize) applyColumnWidths();
    return QTreeWidget::viewportEvent(event);
}
