#pragma once
// Reading outside image files (photos, scans, old bitmaps) without trusting
// them: the size is checked before any pixel is decoded, the decoder's
// allocations are capped, and the EXIF orientation is applied so that a
// portrait photo stands upright.

#include <QImage>
#include <QString>
#include <QStringList>

namespace kadrin {

// Larger images are refused before decoding (a camera photo is far below).
constexpr int kMaxImageSide = 20000;
constexpr qint64 kMaxImagePixels = 50'000'000;
// Cap of the decoder's own allocations, in megabytes.
constexpr int kImageAllocationLimitMb = 256;

// The image, upright; a null image with a German reason in Error when the
// file is missing, of an unknown type, too large or damaged. With Needed
// given, a decoder that can (JPEG) may deliver the image reduced by a power
// of two, as long as it keeps at least Needed in both directions (either way
// round); a photo meant for a small picture is read many times faster.
QImage ReadImageFile(const QString& Name, QString& Error, QSize Needed = {});

// The same for bytes in memory (the fuzz target reads this way).
QImage ReadImageData(const QByteArray& Data, QString& Error);

// Upper-case extensions, without the dot, of the image types this
// installation can read ("BMP", "JPG", "PNG", ...).
QStringList ReadableImageExtensions();

}  // namespace kadrin
