// The products pages' tones in the theme in force.
#pragma once

#include "products/ProductList.h"
#include "widgets/AppTheme.h"

#include <QColor>

namespace ProductTones {

inline QColor of(const ProductList::Tone& tone) { return QColor::fromRgba(tone.of(AppTheme::current().isDark())); }
inline QColor products() { return of(ProductList::productsTone); }
inline QColor purchase() { return of(ProductList::purchaseTone); }
inline QColor sale() { return of(ProductList::saleTone); }

} // namespace ProductTones
