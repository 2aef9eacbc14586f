#pragma once

#include <QAbstractItemModelTester>

#include "shell/cListbox.h"

// Puts Qt's model tester on the list's model for as long as the list lives, so that every fill,
// sort, edit and clear a test drives afterwards is checked against the rules of item models; a
// broken rule fails the running test. Checking a list twice adds nothing.
inline void checkListModel(cListbox& list) {
    QAbstractItemModel* model = list.model();
    if (model->findChild<QAbstractItemModelTester*>({}, Qt::FindDirectChildrenOnly)) return;
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest,
                                 model);
}
