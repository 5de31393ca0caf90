// The server card of the storage panel: the rules of its fields. The card
// itself is part of StoragePanel (its layout and actions are in
// ServerConnectionForm.cpp).
#pragma once

#include "storage/PgSettings.h"

#include <QString>

namespace ServerConnectionForm {
// Persian and Arabic-Indic digits to ASCII digits; everything else stays.
QString ascii(const QString& text);
// Whether an address is neither empty nor a loopback name.
bool isRemote(const QString& address);
// The stored settings with the typed address (empty: 127.0.0.1), port (not a
// number: 5432) and SSL; the fingerprint only while it belongs to them.
PgSettings typedSettings(const PgSettings& stored, const QString& host, const QString& port, bool ssl,
                         const QString& certSha256, const QString& certFor);
// "گواهی سرور تأیید شده است: " and the fingerprint's first eight pairs.
QString pinnedText(const QString& certSha256);
} // namespace ServerConnectionForm
