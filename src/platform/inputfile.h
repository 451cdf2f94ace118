#pragma once
// Reading a file that comes from outside: only a regular file is read, never
// a pipe or a device that could block or never end, and only up to a limit.

#include <QByteArray>
#include <QString>

namespace kadrin {

// The largest show file (project, block, JSON, event list) that is read.
constexpr qint64 kMaxShowFileSize = qint64{256} << 20;

// Reads Name into Data. A file larger than MaxSize is refused; of a file
// within the limit at most ReadAtMost bytes are read (all when negative).
// Kind names what the file should have been ("Show-Datei") for the message
// when it is a folder or no regular file. False with Error naming the file
// and the reason.
bool ReadInputFile(const QString& Name, const QString& Kind, qint64 MaxSize, QByteArray& Data,
                   QString& Error, qint64 ReadAtMost = -1);

// Opens Name for reading when it is a regular file, without blocking on a
// pipe, and returns the descriptor (blocking again); -1 with Error otherwise.
int OpenRegularFile(const QString& Name, const QString& Kind, QString& Error);

}  // namespace kadrin
