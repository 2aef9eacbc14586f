/*
 * Builds the fixed-layout form behind the New Item and Edit Item windows and moves an item between
 * its controls and an ItemForm. The constructor places every control at a set position, wires the
 * buttons and the product ID rule, binds Paste and the menu enabler, then fills the category popup
 * from Globals::categories and the currency labels from Globals::Currency. fill() shows a stored
 * item and form() reads back what the window holds. The picture lives in `image` as the bytes a
 * save stores: a chosen file or a pasted clipboard image is fitted and JPEG-encoded, and
 * updateCanvas() draws the preview back from those bytes. Cancel and finish() both hide and then
 * close the dialog, which deletes it on close.
 */
#include "maintenance/ItemFormWin.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>

#include "inventory/Main.h"
#include "maintenance/CategoryEntry.h"
#include "maintenance/ItemPicture.h"
#include "platform/Alerts.h"
#include "platform/widgets/MenuRegistry.h"
#include "shell/Menu.h"
#include "shell/rEditArea.h"
#include "shell/rEditField.h"
#include "store/CategoryName.h"
#include "store/FileTypes.h"
#include "store/Globals.h"
#include "store/ImageMethods.h"

namespace {

// Names and positions a control and hands it back with its own type, so callers keep the concrete
// pointer; the object name is also what the two frame style sheets select on.
template <typename T>
T* place(T* control, const char* name, const QRect& geometry) {
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}

// A label with a help tag; an empty tag leaves the label with no tooltip.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
              const QString& tag = {}) {
    auto* made = place(new QLabel(text, parent), name, geometry);
    made->setToolTip(tag);
    return made;
}

// The fields start with the given text: the three prices and unit sales get "0" and the inventory
// "1", the same values ItemForm holds for a new window.
rEditField* field(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                  const QString& tag = {}) {
    auto* made = place(new rEditField(parent), name, geometry);
    made->setText(text);
    made->setToolTip(tag);
    return made;
}

// The image buttons take no focus, so clicking Remove or Select Image... leaves the keyboard focus
// where it was, and they never become the default button.
QPushButton* bevelButton(QWidget* parent, const char* name, const QString& caption,
                         const QRect& geometry, const QString& tag) {
    auto* made = place(new QPushButton(caption, parent), name, geometry);
    made->setToolTip(tag);
    made->setFocusPolicy(Qt::NoFocus);
    made->setAutoDefault(false);
    QFont small(QStringLiteral("Geneva"));
    small.setPixelSize(10);
    made->setFont(small);
    return made;
}

const QClipboard* clipboard() { return QGuiApplication::clipboard(); }

// A clipboard with no data at all counts as holding no picture.
bool clipboardHoldsPicture() {
    const QMimeData* data = clipboard()->mimeData();
    return data && data->hasImage();
}

}  // namespace

// The dialog has no parent and shows only a title bar. WA_DeleteOnClose makes every close()
// destroy the window, so an opener must not use its pointer after Cancel or finish().
ItemFormWin::ItemFormWin(const QString& title, const QString& saveCaption, bool newItemTags)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(title);
    setFixedSize(497, 330);

    // Rectangle2 is a white frame with a black border; Rectangle1 sits 2 pixels inside it with a
    // grey border darker on the top and left, and the 167 by 114 preview at (13,125) sits 1 pixel
    // inside that.
    Rectangle2 = place(new QFrame(this), "Rectangle2", QRect(10, 122, 173, 120));
    Rectangle2->setStyleSheet(
        QStringLiteral("#Rectangle2 { background: white; border: 1px solid black; }"));
    Rectangle1 = place(new QFrame(this), "Rectangle1", QRect(12, 124, 169, 116));
    Rectangle1->setStyleSheet(QStringLiteral(
        "#Rectangle1 { background: white; border-style: solid; border-width: 1px; "
        "border-color: rgb(153,153,153) rgb(191,191,191) rgb(191,191,191) rgb(153,153,153); }"));

    // A label and its field share one help tag, so either shows the same text.
    const QString nameTag = QStringLiteral("Item Name");
    StaticText1 =
        label(this, "StaticText1", QStringLiteral("Description:"), QRect(10, 12, 88, 22), nameTag);
    EditField1 = field(this, "EditField1", QString(), QRect(100, 12, 150, 22), nameTag);
    const QString idTag = QStringLiteral("Used to identify the product (i.e. barcode).");
    StaticText5 =
        label(this, "StaticText5", QStringLiteral("Product ID:"), QRect(10, 40, 88, 22), idTag);
    rEditField1 = field(this, "rEditField1", QString(), QRect(100, 40, 150, 22), idTag);
    // textEdited fires only for the user's edits, not for setText, so fill() and the rule's own
    // rewrite of the text do not run the rule again.
    connect(rEditField1, &QLineEdit::textEdited, this, &ItemFormWin::rEditField1_TextChange);
    StaticText4 = label(this, "StaticText4", QStringLiteral("Category:"), QRect(10, 68, 88, 22));
    PopupMenu1 = place(new QComboBox(this), "PopupMenu1", QRect(100, 68, 150, 22));
    PopupMenu1->setToolTip(QStringLiteral("The categor this item belongs in"));

    StaticText2 =
        label(this, "StaticText2", QStringLiteral("Retail Price:"), QRect(262, 12, 108, 22));
    StaticText8 = label(this, "StaticText8", QStringLiteral("$"), QRect(370, 12, 16, 22));
    // Each "$" label is replaced with Globals::Currency at the end of the constructor.
    EditField2 = field(this, "EditField2", QStringLiteral("0"), QRect(387, 12, 100, 22));
    const QString wholesaleTag = QStringLiteral("Price for wholesales");
    StaticText9 = label(this, "StaticText9", QStringLiteral("Wholesale Price:"),
                        QRect(262, 40, 108, 22), wholesaleTag);
    StaticText10 = label(this, "StaticText10", QStringLiteral("$"), QRect(370, 40, 16, 22));
    rEditField2 =
        field(this, "rEditField2", QStringLiteral("0"), QRect(387, 40, 100, 22), wholesaleTag);
    const QString costTag = QStringLiteral("The cost of the product for you");
    StaticText12 =
        label(this, "StaticText12", QStringLiteral("Item Cost:"), QRect(262, 68, 108, 22), costTag);
    StaticText11 =
        label(this, "StaticText11", QStringLiteral("$"), QRect(370, 68, 16, 22), costTag);
    rEditField3 = field(this, "rEditField3", QStringLiteral("0"), QRect(387, 68, 100, 22), costTag);

    StaticText6 =
        label(this, "StaticText6", QStringLiteral("Item Image:"), QRect(10, 100, 100, 20));
    BevelButton2 = bevelButton(this, "BevelButton2", QStringLiteral("Remove"),
                               QRect(10, 246, 84, 22), QStringLiteral("Remove image"));
    connect(BevelButton2, &QPushButton::clicked, this, &ItemFormWin::BevelButton2_Action);
    BevelButton1 =
        bevelButton(this, "BevelButton1", QStringLiteral("Select Image..."), QRect(99, 246, 84, 22),
                    QStringLiteral("Select an image for this item"));
    connect(BevelButton1, &QPushButton::clicked, this, &ItemFormWin::BevelButton1_Action);

    const QString stockTag = QStringLiteral("Amount in inventory");
    // The inventory label's tag is shown only in the New Item window, while the field itself
    // always carries it.
    StaticText7 = label(this, "StaticText7", QStringLiteral("Inventory:"), QRect(10, 292, 68, 22),
                        newItemTags ? stockTag : QString());
    EditField4 = field(this, "EditField4", QStringLiteral("1"), QRect(80, 292, 80, 22), stockTag);

    StaticText3 =
        label(this, "StaticText3", QStringLiteral("Information:"), QRect(200, 100, 100, 20));
    // Tab moves the focus out of the information area instead of typing a tab. Its focus events
    // reach eventFilter, which turns the save button's default state off while the area is focused
    // and back on when it leaves.
    EditField3 = place(new rEditArea(this), "EditField3", QRect(200, 122, 287, 120));
    EditField3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EditField3->setTabChangesFocus(true);
    if (newItemTags) EditField3->setToolTip(QStringLiteral("Short description of this item"));
    EditField3->installEventFilter(this);
    StaticText13 =
        label(this, "StaticText13", QStringLiteral("Unit Sales:"), QRect(200, 250, 80, 22));
    rEditField4 = field(this, "rEditField4", QStringLiteral("0"), QRect(285, 250, 100, 22));

    // The preview takes no focus and centres the picture that updateCanvas() has fitted to
    // kCanvasWidth by kCanvasHeight.
    Canvas1 = place(new QLabel(this), "Canvas1", QRect(13, 125, kCanvasWidth, kCanvasHeight));
    Canvas1->setFocusPolicy(Qt::NoFocus);
    Canvas1->setAlignment(Qt::AlignCenter);
    if (newItemTags) Canvas1->setToolTip(QStringLiteral("Image of this item"));

    PushButton2 = place(new QPushButton(QStringLiteral("Cancel"), this), "PushButton2",
                        QRect(307, 290, 85, 26));
    PushButton2->setAutoDefault(false);
    connect(PushButton2, &QPushButton::clicked, this, &ItemFormWin::PushButton2_Action);
    // Only the save button is the default, so Return in a single-line field saves. The lambda
    // calls the save that the New Item or Edit Item window supplies.
    PushButton1 = place(new QPushButton(saveCaption, this), "PushButton1", QRect(402, 290, 85, 26));
    PushButton1->setAutoDefault(false);
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });

    // Every text control is watched, so that eventFilter can leave the Paste key to the Paste
    // command when the clipboard holds a picture and no text.
    for (QWidget* text : QList<QWidget*>{EditField1, rEditField1, EditField2, rEditField2,
                                         rEditField3, EditField4, EditField3, rEditField4})
        text->installEventFilter(this);

    // The Paste command and the menu enabler are bound to this window through the menu registry.
    auto& registry = platform::MenuRegistry::instance();
    registry.bind(this, QStringLiteral("EditPaste"), [this] { return EditPaste_Action(); });
    registry.bindEnabler(this, [this] { Event_EnableMenuItems(); });

    // Runs last, once every control exists: the popup gets the current categories, which fill()
    // needs in order to select one, and the currency labels replace their "$".
    PopupMenu1_Open();
    StaticText8_Open();
    StaticText10_Open();
    StaticText11_Open();
}

// Each control's text is read as it stands, untrimmed and unchecked; ItemForm::problem() judges
// it. A popup with no rows has no current text, so the category comes back empty and problem()
// reports NoCategory.
ItemForm ItemFormWin::form() const {
    ItemForm item;
    item.name = EditField1->text();
    item.productId = rEditField1->text();
    item.category = PopupMenu1->currentText();
    item.retailPrice = EditField2->text();
    item.wholesalePrice = rEditField2->text();
    item.itemCost = rEditField3->text();
    item.unitSales = rEditField4->text();
    item.information = EditField3->text();
    item.inventory = EditField4->text();
    item.picture = image;
    return item;
}

// The popup must already hold the categories. The picture is taken as the stored bytes, not
// re-encoded, and the preview is drawn from them.
void ItemFormWin::fill(const ItemForm& item) {
    EditField1->setText(item.name);
    for (int i = 0; i < PopupMenu1->count(); ++i)
        if (SameCategoryName(PopupMenu1->itemText(i), item.category))
            PopupMenu1->setCurrentIndex(i);
    EditField3->setText(item.information);
    rEditField2->setText(item.wholesalePrice);
    rEditField3->setText(item.itemCost);
    rEditField4->setText(item.unitSales);
    EditField2->setText(item.retailPrice);
    EditField4->setText(item.inventory);
    rEditField1->setText(item.productId);
    image = item.picture;
    updateCanvas();
}

// Keeps the cursor or selection across the rewrite. Example: in "AB:C" with the cursor after ":"
// at 3 and nothing selected, start is 3, the text becomes "AB-C" and the cursor is put back at 3.
void ItemFormWin::rEditField1_TextChange() {
    const QString text = rEditField1->text();
    // The text written back holds no ":", so the rule ends after one pass.
    if (!text.contains(QLatin1Char(':'))) return;
    const int length = static_cast<int>(rEditField1->selectedText().length());
    const int start = length ? rEditField1->selectionStart() : rEditField1->cursorPosition();
    // Whether the cursor stands at the selection's start, that is, the selection was made
    // backwards. Example: "A:B" selected from 3 back to 0 gives length 3, start 0 and cursorFirst
    // true, so setSelection(3, -3) selects it again with the cursor back at 0.
    const bool cursorFirst = length && rEditField1->cursorPosition() == start;
    rEditField1->setText(ItemForm::productIdText(text));
    // One character for one, so the noted place is still on the same characters.
    if (!length)
        rEditField1->setCursorPosition(start);
    else if (cursorFirst)
        rEditField1->setSelection(start + length, -length);
    else
        rEditField1->setSelection(start, length);
}

// Globals::categories is read from index 1 up to its ubound, so entry 0 is skipped, and each
// entry's name is taken through CategoryEntry::name. The first category is selected, or none (-1)
// when there is no category.
void ItemFormWin::PopupMenu1_Open() {
    PopupMenu1->clear();
    for (int i = 1; i <= Globals::ubound(Globals::categories); ++i)
        PopupMenu1->addItem(CategoryEntry::name(Globals::categories.at(i)));
    PopupMenu1->setCurrentIndex(PopupMenu1->count() ? 0 : -1);
}

// The currency labels show Globals::Currency as it is when the window is built; a later change
// does not reach an open window.
void ItemFormWin::StaticText8_Open() { StaticText8->setText(Globals::Currency); }
void ItemFormWin::StaticText10_Open() { StaticText10->setText(Globals::Currency); }
void ItemFormWin::StaticText11_Open() { StaticText11->setText(Globals::Currency); }

// Clears the picture bytes and the preview, so form() then carries an empty picture.
void ItemFormWin::BevelButton2_Action() {
    image.clear();
    updateCanvas();
}

// Offers the files of FileTypes' "special/any" filter; a cancelled dialog gives an empty path,
// which changes nothing.
void ItemFormWin::BevelButton1_Action() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Select Image"), QString(),
                                     FileTypes::nameFilter(QStringLiteral("special/any")));
    if (path.isEmpty()) return;
    choosePictureFile(path);
}

// Returns whether the picture changed. On success the file's picture replaces the former one,
// fitted and JPEG-encoded by setPicture.
bool ItemFormWin::choosePictureFile(const QString& path) {
    QString error;
    const QImage picture = ItemPicture::readFile(path, &error);
    if (picture.isNull()) {
        // The former picture stays, and so does its preview: it is still what a save stores.
        platform::Alerts::beep();
        platform::Alerts::message(error);
        return false;
    }
    setPicture(picture);
    return true;
}

// The stored bytes are the fitted JPEG, not the file's picture, and the preview is decoded back
// from them, so it shows what a save stores. A picture that fails to encode leaves `image` empty
// and the preview blank.
void ItemFormWin::setPicture(const QImage& picture) {
    image = ItemPicture::fitted(picture);
    updateCanvas();
}

void ItemFormWin::EditField3_GotFocus() { PushButton1->setDefault(false); }
void ItemFormWin::EditField3_LostFocus() { PushButton1->setDefault(true); }

// Cancel sets no result, so the opener does not see Accepted; hiding ends the modal run and
// close() then destroys the window.
void ItemFormWin::PushButton2_Action() {
    hide();
    close();
}

// The result is set before hiding, because hiding ends the modal run and the opener reads the
// result at that point.
void ItemFormWin::finish() {
    setResult(QDialog::Accepted);
    hide();
    close();
}

// Returns the commit without running it; each call of the commit reaches the main window through
// Main::instance() at the time it runs.
ItemSave::Commit ItemFormWin::commitThroughMain() {
    return [] { return Main::instance().UpdateDatabase(); };
}

// Escape is the cancel key.
void ItemFormWin::reject() { PushButton2_Action(); }

// When MenuItem finds no EditPaste action nothing changes; with no picture on the clipboard the
// menu item keeps the state it already had.
void ItemFormWin::Event_EnableMenuItems() {
    if (!clipboardHoldsPicture()) return;
    if (QAction* paste = MenuItem(QStringLiteral("EditPaste"))) paste->setEnabled(true);
}

// A click on the window outside any control takes the focus from whatever held it; the false
// result is not used by mousePressEvent.
bool ItemFormWin::Event_MouseDown(int, int) {
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    return false;
}

// With no picture on the clipboard nothing changes. The result is always false.
bool ItemFormWin::EditPaste_Action() {
    if (clipboardHoldsPicture()) setPicture(clipboard()->image());
    return false;
}

// Both a fitted new picture and an edited item's stored bytes take the same path here. Empty
// bytes, or bytes that hold no picture, blank the preview.
void ItemFormWin::updateCanvas() {
    const QImage picture = ItemPicture::decode(image);
    if (picture.isNull()) {
        Canvas1->setPixmap(QPixmap());
        return;
    }
    Canvas1->setPixmap(
        QPixmap::fromImage(ImageMethods::ResizeFitImage(picture, kCanvasWidth, kCanvasHeight)));
}

// Clicks that no child control takes reach here, and their point is passed on in the dialog's
// coordinates.
void ItemFormWin::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    Event_MouseDown(at.x(), at.y());
}

// The focus handlers run only for the information area. An event that is not the Paste key's
// override in the picture case goes on to QDialog::eventFilter.
bool ItemFormWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditField3) {
        if (event->type() == QEvent::FocusIn) EditField3_GotFocus();
        if (event->type() == QEvent::FocusOut) EditField3_LostFocus();
    }
    // A text field claims the Paste key for text. With a picture and no text on the clipboard
    // it would paste nothing, so the key is left to the Paste command, which takes the picture.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) && clipboardHoldsPicture() &&
        !clipboard()->mimeData()->hasText())
        return true;
    return QDialog::eventFilter(watched, event);
}
