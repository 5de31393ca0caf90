#include "pdf/PdfFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QRawFont>
#include <QtEndian>
#include <array>
#include <stdexcept>

namespace {
const char* const files[] = {":/fonts/Vazirmatn-FD-Light.ttf", ":/fonts/Vazirmatn-FD-Regular.ttf",
                             ":/fonts/Vazirmatn-FD-Bold.ttf"};

struct Loaded {
    std::array<QString, 3> postScript;
};

// Name record 6 of a TrueType "name" table.
QString postScriptNameOf(const QByteArray& table) {
    if (table.size() < 6) return {};
    const auto* d = reinterpret_cast<const uchar*>(table.constData());
    const int count = qFromBigEndian<quint16>(d + 2);
    const int strings = qFromBigEndian<quint16>(d + 4);
    for (int i = 0; i < count; ++i) {
        const int at = 6 + i * 12;
        if (at + 12 > table.size()) break;
        const int platform = qFromBigEndian<quint16>(d + at);
        const int nameId = qFromBigEndian<quint16>(d + at + 6);
        const int length = qFromBigEndian<quint16>(d + at + 8);
        const int offset = qFromBigEndian<quint16>(d + at + 10);
        if (nameId != 6 || strings + offset + length > table.size()) continue;
        const QByteArray bytes = table.mid(strings + offset, length);
        if (platform == 3 || platform == 0) {
            QString s;
            for (int k = 0; k + 1 < bytes.size(); k += 2)
                s += QChar(qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(bytes.constData()) + k));
            return s;
        }
        return QString::fromLatin1(bytes);
    }
    return {};
}

const Loaded& loaded() {
    static const Loaded fonts = [] {
        Loaded result;
        for (int i = 0; i < 3; ++i) {
            QFile file(QString::fromLatin1(files[i]));
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error(std::string("document font missing: ") + files[i]);
            const QByteArray data = file.readAll();
            if (QFontDatabase::addApplicationFont(QString::fromLatin1(files[i])) < 0)
                throw std::runtime_error(std::string("document font unreadable: ") + files[i]);
            result.postScript[std::size_t(i)] = postScriptNameOf(QRawFont(data, 10).fontTable("name"));
        }
        return result;
    }();
    return fonts;
}
} // namespace

void PdfFonts::load() { (void)loaded(); }

QFont PdfFonts::font(PdfWeight weight, double size) {
    load();
    QFont f(QStringLiteral("Vazirmatn FD"));
    f.setWeight(weight == PdfWeight::Light ? QFont::Light : weight == PdfWeight::Bold ? QFont::Bold : QFont::Normal);
    f.setPointSizeF(size);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

PdfWeight PdfFonts::weightOf(int qtWeight) {
    if (qtWeight < QFont::Normal) return PdfWeight::Light;
    if (qtWeight >= QFont::DemiBold) return PdfWeight::Bold;
    return PdfWeight::Regular;
}

QString PdfFonts::postScriptName(PdfWeight weight) { return loaded().postScript[std::size_t(weight)]; }
