// Prints the text library's state as the program sees it: "available=<0|1>" and the text of
// each number given on the command line as "<n>=[<text>]". With --app first, a
// QCoreApplication exists while the library is looked up.
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <memory>

#include "strings/gettext.h"

int main(int argc, char* argv[]) {
  int first = 1;
  std::unique_ptr<QCoreApplication> app;
  if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QStringLiteral("--app")) {
    app = std::make_unique<QCoreApplication>(argc, argv);
    first = 2;
  }
  QTextStream out(stdout);
  out.setEncoding(QStringConverter::Utf8);
  out << "available=" << (kadrin::TextLibraryAvailable() ? 1 : 0) << "\n";
  for (int i = first; i < argc; ++i) {
    const int number = QString::fromLocal8Bit(argv[i]).toInt();
    out << number << "=[" << kadrin::GetText(number) << "]\n";
  }
  return 0;
}
