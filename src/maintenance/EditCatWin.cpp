/*
 * The New Category dialog, titled Edit Category and accepted with OK.
 */
#include "maintenance/EditCatWin.h"

EditCatWin::EditCatWin(QWidget* parent)
    : NewCatWin(QStringLiteral("Edit Category"), QStringLiteral("OK"), QString(), parent) {}
