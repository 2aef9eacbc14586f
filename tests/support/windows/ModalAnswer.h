#pragma once

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "platform/widgets/DialogAlerts.h"
#include "settings/aPassword.h"

// Window tests meet the program's own message boxes and password dialog, as the user does,
// unless they record them.
inline const bool kProgramDialogsInstalled =
    (platform::DialogAlerts::install(), aPassword::installAsPrompt(), true);

// Answers the next modal dialog from inside its own modal run. A dialog still open after the
// answer is rejected, so a failing test ends instead of waiting for a user; a dialog that never
// shows leaves `seen` false.
class ModalAnswer : public QObject {
public:
    explicit ModalAnswer(std::function<void(QDialog*)> answer = {}) {
        QTimer::singleShot(0, this, [this, answer] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            seen = dialog != nullptr;
            if (!dialog) return;
            shown << dialog->windowTitle();
            kind = QString::fromLatin1(dialog->metaObject()->className());
            if (answer) answer(dialog);
            if (dialog->isVisible()) dialog->reject();
        });
    }
    bool seen = false;
    QStringList shown;  // the titles of the dialogs answered
    QString kind;       // the class of the dialog answered
};
