// Amounts spelt in Persian words, as under amount fields and on invoices:
// 1205 → "یک هزار و دویست و پنج". The sign and the fraction are dropped.
#pragma once

#include <QString>
#include <QStringList>

// "صفر" for zero; the empty text when the whole part is 0 (0 < |x| < 1) or x
// is not a finite number. Amounts from 10^15 on are said in trillions
// ("یک هزار تریلیون").
QString numberToPersianWords(double x);

// A count of things as the refusals and questions say it: "۲ فاکتور".
QString countedPersian(int count, const QString& what);
// Parts said as one list: "الف، ب و ج"; the empty text for none.
QString listedPersian(QStringList parts);
