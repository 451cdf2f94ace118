#pragma once
// The manual's window: the HTML pages shipped beside the program, shown in a
// text browser of our own. A browser started through the desktop would drop
// the anchor of a local page, and the "Hilfe" buttons lead to a section.

#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace kadrin {

class THelpForm : public QWidget {
  Q_OBJECT

 public:
  explicit THelpForm(QWidget* parent = nullptr);

  // The folder of the manual: share/kadrin/help beside the folder of the
  // program (bin/), as the build and an installation lay it out.
  static QString HelpFolder();
  // A page of the manual with an optional anchor, as a file URL.
  static QUrl HelpUrl(const QString& Page, const QString& Anchor = QString());

  // Shows Url (a page of the manual, with its anchor) and raises the window.
  void Show(const QUrl& Url);
  // Selects the next place of Text on the page shown, from the top again
  // after the last; false when the page does not hold it.
  bool Find(const QString& Text);
  QTextBrowser* Browser() const { return browser_; }

 private:
  QToolButton* AddButton(const char* Name, const QString& Caption, const QString& Tip);

  QTextBrowser* browser_ = nullptr;
};

}  // namespace kadrin
