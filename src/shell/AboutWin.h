#pragma once

#include <QDialog>

#include "platform/widgets/SingleWindow.h"

class QLabel;
class QPushButton;

// The About window: name, version, icon, credits and the badge of the framework we build on.
// Shown modally by the About command (aboutwin::instance().exec()); any click on the window
// closes it, and the instance is gone once it closes.
class aboutwin : public QDialog, public SingleWindow<aboutwin> {
    Q_OBJECT
public:
    QLabel* StaticText1;
    QLabel* StaticText2;
    QLabel* StaticText3;
    QPushButton* PushButton1;
    QLabel* Canvas1;
    QLabel* Canvas2;
    QLabel* StaticText4;

    void PushButton1_Action();
    bool Canvas2_MouseDown(int x, int y);
    bool Event_MouseDown(int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    aboutwin();
    friend class SingleWindow<aboutwin>;
};
