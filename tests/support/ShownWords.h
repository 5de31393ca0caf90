// How the program's own texts must read, for the page walks and for page
// tests: words that read wrongly without the zero-width non-joiner their
// spelling needs, phrases written with a space where it is due, and the
// identifiers (addresses, ports, login names) that keep Latin digits.
#pragma once

#include "widgets/TextBlock.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QTextDocumentFragment>
#include <QWidget>

namespace ShownWords {

// Words as they read when their non-joiner is left out; each stands alone (a
// longer word holding one is not a fault).
inline const QStringList& wronglyJoined() {
    static const QStringList words = {
        QStringLiteral("دریافتها"),  QStringLiteral("کسبوکار"),    QStringLiteral("شمارهها"),
        QStringLiteral("ستونها"),    QStringLiteral("مشتریها"),    QStringLiteral("آیتمها"),
        QStringLiteral("آدرسها"),    QStringLiteral("پرداختها"),   QStringLiteral("درخواستها"),
        QStringLiteral("قبضها"),     QStringLiteral("فایلهای"),    QStringLiteral("میشود"),
        QStringLiteral("میشوند"),    QStringLiteral("نمیشود"),     QStringLiteral("میشوید"),
        QStringLiteral("میکند"),     QStringLiteral("نمیکند"),     QStringLiteral("میدهد"),
        QStringLiteral("نمیدهد"),    QStringLiteral("میدهید"),     QStringLiteral("میآیند"),
        QStringLiteral("نمیآیند"),   QStringLiteral("میبرید"),     QStringLiteral("میبینید"),
        QStringLiteral("بهروز"),     QStringLiteral("رمزگذاریشده"), QStringLiteral("گروهاند"),
        QStringLiteral("سابقهاش"),   QStringLiteral("فوقالعاده"),  QStringLiteral("شبکاری"),
        QStringLiteral("جمعهکاری"),  QStringLiteral("تعطیلکاری"),
    };
    return words;
}

// Words written apart where one word with a non-joiner (or none) is due.
inline const QStringList& wronglySpaced() {
    static const QStringList phrases = {
        QStringLiteral("یک شنبه"),    QStringLiteral("دو شنبه"),    QStringLiteral("سه شنبه"),
        QStringLiteral("چهار شنبه"),  QStringLiteral("پنج شنبه"),   QStringLiteral("شماره های"),
        QStringLiteral("تلفن های"),   QStringLiteral("ذخیره سازی"), QStringLiteral("فقط نمایش"),
    };
    return phrases;
}

// The misspellings of both lists that `text` holds.
inline QStringList misspellingsIn(const QString& text) {
    static const QRegularExpression word(QStringLiteral("[\\x{0600}-\\x{06FF}\\x{200C}]+"));
    QStringList found;
    for (auto match = word.globalMatch(text); match.hasNext();) {
        const QString w = match.next().captured();
        if (wronglyJoined().contains(w)) found << w;
    }
    for (const QString& phrase : wronglySpaced()) {
        const QRegularExpression alone(QStringLiteral("(?<![\\x{0600}-\\x{06FF}\\x{200C}])") +
                                       QRegularExpression::escape(phrase) +
                                       QStringLiteral("(?![\\x{0600}-\\x{06FF}\\x{200C}])"));
        if (text.contains(alone)) found << phrase;
    }
    return found;
}

// The decimal figures of `text` written with a point where the Persian
// decimal separator "٫" is due: a figure in Persian digits, or one drawn in a
// font that shows Latin digits as Persian (`persianFigures`). Texts with more
// than one point (versions, addresses) are identifiers, not figures.
inline QStringList pointedDecimalsIn(const QString& text, bool persianFigures) {
    static const QRegularExpression persian(
        QStringLiteral("(?<![0-9\\x{06F0}-\\x{06F9}.])[\\x{06F0}-\\x{06F9},]+\\.[\\x{06F0}-\\x{06F9}]+(?![0-9\\x{06F0}-\\x{06F9}.])"));
    static const QRegularExpression latin(
        QStringLiteral("(?<![0-9\\x{06F0}-\\x{06F9}.])[0-9,]+\\.[0-9]+(?![0-9\\x{06F0}-\\x{06F9}.])"));
    QStringList found;
    for (auto match = persian.globalMatch(text); match.hasNext();) found << match.next().captured();
    if (persianFigures)
        for (auto match = latin.globalMatch(text); match.hasNext();) found << match.next().captured();
    return found;
}

// `text` without the identifiers that keep Latin digits: IPv4 addresses (with
// a port), the server's login names.
inline QString withoutIdentifiers(QString text) {
    static const QRegularExpression address(QStringLiteral("\\b[0-9]{1,3}(\\.[0-9]{1,3}){3}(:[0-9]{1,5})?\\b"));
    static const QRegularExpression login(QStringLiteral("\\bTovinelAcc(_[0-9]+)?\\b"));
    return text.remove(address).remove(login);
}

// The texts `root` and its children show as labels, text blocks and buttons.
inline QStringList textsOf(const QWidget* root) {
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        texts << (Qt::mightBeRichText(label->text()) ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                                                     : label->text());
    for (const TextBlock* block : root->findChildren<TextBlock*>()) texts << block->text();
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) texts << button->text();
    return texts;
}

// Each misspelling of the texts `root` shows, with its text.
inline QStringList misspellingsShownBy(const QWidget* root) {
    QStringList found;
    for (const QString& text : textsOf(root))
        for (const QString& wrong : misspellingsIn(text)) found << wrong + QStringLiteral(" in «") + text + u'»';
    return found;
}

} // namespace ShownWords
