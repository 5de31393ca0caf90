// The business logo printed on invoices: one SVG file, "Logo.svg" in the
// "Logo" folder of the program's folder in the documents folder. A stored
// "logoPath" comes from the books, which other computers share; only a file
// in this computer's own logo folder is ever opened through it, never a path
// of another computer or a network share.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace BusinessLogo {

QString folder();
// Where a chosen logo is copied to, and what "logoPath" then holds.
QString target();

// Whether a path names a file directly in this computer's logo folder.
bool isOwnPath(const QString& path);
// The logo's bytes when the path is one of ours and the file is there.
std::optional<QByteArray> read(const QString& logoPath);
// Whether a chosen or dropped file is taken: its name ends in ".svg", in any
// case.
bool isSvgName(const QString& path);

// Copies the file over the logo: read whole, then written to a temporary
// file renamed over the old one, so a failure keeps the old logo whole.
// Choosing the logo file itself rewrites it unchanged. Throws PlatformError,
// or UserFailure when the source is gone.
void copyIn(const QString& source);

} // namespace BusinessLogo
