#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "pos/ReceiptText.h"

namespace platform {
class PrintCanvas;
}

// The text size a print takes on its paper: `asked` where `fits` holds there, otherwise the
// largest smaller size at which it holds (`fits` is taken to hold at every size below one where
// it holds), and 1 when it holds at none. Type too large for the paper is drawn smaller rather
// than run past the page's edge or foot.
int FittedSize(int asked, const std::function<bool(int size)>& fits);

// The widest character of `text` in the canvas's current font: a column narrower than it
// cannot hold the text's words even broken between their characters.
double WidestCharacter(const platform::PrintCanvas& canvas, const QString& text);

// Whether every character of the rows' labels fits in `labelWidth` and every character of their
// values in `valueWidth`, and what each row keeps whole fits on one line of its column (a row
// without a value has `lineWidth` for its label), in the canvas's current font.
bool RowsFit(const platform::PrintCanvas& canvas, const QList<ReceiptRow>& rows, double labelWidth,
             double valueWidth, double lineWidth);
