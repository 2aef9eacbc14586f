#pragma once

#include <QDateTime>
#include <QString>

#include "pos/ReceiptText.h"

// 5 March 2024, 2:07:09 PM: receipt id "DFCACECAHAK" (the digits of "3/5/2024" and "2:07:09 PM").
inline const QDateTime kSampleSaleDate(QDate(2024, 3, 5), QTime(14, 7, 9));

// A receipt of the "Corner Shop" (an address of two lines) paid by card: item i has the ID
// "ID<i>", the quantity i % 3 + 1, `name` (numbered when there are several) and the amount
// `firstAmount` + i as "$" and two decimals.
inline ReceiptText sampleReceipt(int itemCount, const QString& name = "Widget",
                                 double firstAmount = 10.5) {
    ReceiptText receipt;
    receipt.companyName = "Corner Shop";
    receipt.companyAddress = "1 Main St\rSpringfield";
    receipt.date = kSampleSaleDate;
    for (int i = 0; i < itemCount; ++i)
        receipt.items << ReceiptItem{"ID" + QString::number(i), QString::number(i % 3 + 1),
                                     itemCount == 1 ? name : name + ' ' + QString::number(i),
                                     QString("$%1").arg(firstAmount + i, 0, 'f', 2)};
    receipt.paymentType = "Card";
    receipt.subTotal = "$1,234.49";
    receipt.taxFees = "$90.15";
    receipt.total = "$1,324.64";
    receipt.cashTender = "$1,400.00";
    receipt.changeDue = "$75.36";
    return receipt;
}
