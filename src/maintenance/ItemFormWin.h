#pragma once

#include <QByteArray>
#include <QDialog>

#include "maintenance/ItemForm.h"
#include "maintenance/ItemSave.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class rEditArea;
class rEditField;

// The form shared by the New Item and Edit Item windows: the same controls and handlers, step
// for step; only the title, the save button's caption, a few help tags and the save differ.
// Shown modally by its opener; Cancel and a completed save hide it and close it, which
// destroys it, so each use starts afresh.
class ItemFormWin : public QDialog {
    Q_OBJECT
public:
    // The size of the picture preview inside the frame.
    static constexpr int kCanvasWidth = 167;
    static constexpr int kCanvasHeight = 114;

    QFrame* Rectangle2;
    QFrame* Rectangle1;
    QLabel* StaticText1;
    rEditField* EditField1;
    QLabel* StaticText5;
    rEditField* rEditField1;
    QLabel* StaticText4;
    QComboBox* PopupMenu1;
    QLabel* StaticText2;
    QLabel* StaticText8;
    rEditField* EditField2;
    QLabel* StaticText9;
    QLabel* StaticText10;
    rEditField* rEditField2;
    QLabel* StaticText12;
    QLabel* StaticText11;
    rEditField* rEditField3;
    QLabel* StaticText6;
    QPushButton* BevelButton2;
    QPushButton* BevelButton1;
    QLabel* StaticText7;
    rEditField* EditField4;
    QLabel* StaticText3;
    rEditArea* EditField3;
    QLabel* StaticText13;
    rEditField* rEditField4;
    QLabel* Canvas1;
    QPushButton* PushButton2;
    QPushButton* PushButton1;

    // The picture exactly as the save stores it: JPEG bytes of a picture chosen or pasted here
    // (already fitted to the main window's picture size), or the stored bytes of the item being
    // edited, kept as they are; empty when the item has no picture.
    QByteArray image;

    // What the window holds, read from its controls and `image`.
    ItemForm form() const;
    // Shows a stored item: every field, the category (the last row of that name, as
    // SameCategoryName compares; the first row stays selected when none matches) and the picture.
    void fill(const ItemForm& item);

    void rEditField1_TextChange();
    void PopupMenu1_Open();
    void StaticText8_Open();
    void StaticText10_Open();
    void StaticText11_Open();
    void BevelButton2_Action();
    void BevelButton1_Action();
    void EditField3_LostFocus();
    void EditField3_GotFocus();
    void PushButton2_Action();
    // The save of the window.
    virtual void PushButton1_Action() = 0;
    // Runs after the focused field's enabler: it only turns Paste on, for a picture, and
    // never off, so a field's Paste of text stays available.
    void Event_EnableMenuItems();
    bool Event_MouseDown(int x, int y);
    // Reached only when the focused control did not paste text itself.
    bool EditPaste_Action();
    void updateCanvas();

    // The second half of Select Image...: makes the picture in the file the item's picture.
    // A file that holds no readable picture is refused with a message and the picture stays.
    bool choosePictureFile(const QString& path);

protected:
    // newItemTags: the help tags that only the New Item window shows.
    ItemFormWin(const QString& title, const QString& saveCaption, bool newItemTags);

    // The end of a completed save: hidden, which ends the modal run, then closed.
    void finish();
    // The main window's commit, which also writes the database stamp; false when it failed.
    static ItemSave::Commit commitThroughMain();

    void reject() override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setPicture(const QImage& picture);
};
