#pragma once

#include <QString>
#include <QStringList>

// The check-out's calculator without its window: the input, the amount to pay and the two
// results as the window shows them, the default button's caption, and what each keypad
// button, typed key and push of the default button does to them. The window mirrors these
// texts into its controls after every step.
//
// Money texts are Globals::getDollar texts, read back with Globals::getAmount, so every
// judgement is made on an amount as it is shown, to the cent.
class CheckoutKeypad {
public:
    static inline const QString kCalculate = QStringLiteral("Calculate");
    static inline const QString kCheckout = QStringLiteral("Checkout");
    static inline const QString kDivide = QStringLiteral("\u00F7");
    static inline const QString kCannotCalculate =
        QStringLiteral("Problem: The input cannot be calculated!");
    static inline const QString kTooLarge =
        QStringLiteral("Problem: The amount is too large for the check-out!");

    // Where a typed key arrived: the window itself, or the input field, where Return, line
    // feed and Enter also press "=" and parentheses do nothing.
    enum class KeySource { Window, InputField };

    // What a push of the default button came to.
    enum class Push {
        Calculated,   // "Calculate": the input was evaluated (or left as it was)
        Refused,      // "Checkout", but the input no longer evaluates
        StillNeeded,  // "Checkout" with a negative change due; see shortfallMessage()
        Accepted,     // "Checkout" with a change due of zero or more
    };

    // The keypad buttons' captions by index, as shown once the window is open.
    static const QStringList& captions();
    // The captions a typed key presses, in the order they are looked for. Of "/" and the
    // division sign, which both look for both captions, only the one shown exists. A digit of
    // any script presses its ASCII digit, the locale's decimal sign the point; the locale's
    // grouping sign presses none (type() writes it into the number).
    static QStringList keyCaptions(const QString& key, KeySource source);
    // The shown caption that `text` finds, letter case ignored; empty when none does.
    static QString findCaption(const QString& text);

    explicit CheckoutKeypad(const QString& amountToPay = QString());

    // The input field: the typed expression, then the evaluated amount.
    QString input;
    // The amount to pay as shown; the window sets it when the payment type changes.
    QString amountToPay;
    QString cashTender;
    QString changeDue;
    QString caption = kCalculate;
    // Why the latest evaluation was refused, for the window to tell; empty when it was not.
    QString refusal;

    // The default button may be pushed only while there is input.
    bool canPush() const { return !input.isEmpty(); }

    // A keypad button's action, by its caption. Every press, a refused one and "=" included,
    // leaves the default button at "Calculate".
    void press(const QString& buttonCaption);
    // A typed key as the window's handlers take it: the captions it finds are pressed; "("
    // and ")" typed in the window go straight to the input, and so does the locale's grouping
    // sign typed after a digit. Returns true when a keypad button was pressed or a grouping
    // sign typed (the window then hands the focus to the default button).
    bool type(const QString& key, KeySource source);
    // "(" or ")" typed in the window, kept only where it can start or close a group.
    void typeParenthesis(const QString& key);

    // Evaluates the input, each number read as the locale writes it; an amount or change that no
    // money text holds to the cent (CartTotals::holdsExactly) is refused like an input that does
    // not evaluate. On success the input becomes the amount with two decimals, Cash Tender that
    // amount and Change Due that amount less the amount to pay rounded up to whole cents, and
    // the default button reads "Checkout". On failure the input stays, Cash Tender and Change
    // Due go back to zero, and `refusal` says why.
    bool calculate();

    // The default button: "Calculate" evaluates; "Checkout" evaluates again and judges the
    // change due it has just written. An input that no longer evaluates is refused and the
    // button reads "Calculate" again, so a change due left from before is never judged.
    Push push();
    // "$.01 still needed!" for a change due of -0.01.
    QString shortfallMessage() const;

    // A new payment type changes the amount to pay: the answer shown was computed for the
    // old one, so the next push must evaluate again. The results keep their texts until then.
    void paymentChanged(const QString& newAmountToPay);

    // Two decimals after the locale's decimal sign, no grouping, nothing before it below 1
    // (".50", "-.50"; ",50" in German).
    static QString amountText(double value);
};
