/*
 * Builds the Edit dialog from the shared payment-type dialog, with an uncapped fee field.
 */
#include "settings/EditPayWin.h"

#include <QLineEdit>

EditPayWin::EditPayWin(QWidget* parent)
    : NewPayWin(QStringLiteral("Edit Payment Type"), QStringLiteral("OK"), new QLineEdit, parent) {}
