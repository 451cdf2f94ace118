/*
 * Builds a window of its own for the manual: a row of navigation buttons and a search field above
 * a text browser that shows the local HTML pages. HelpFolder and HelpUrl turn a page name and an
 * optional anchor into a file URL below the program's folder; Show loads such a URL and brings the
 * window to the front, and Find searches the shown page, starting again from the top when it runs
 * past the end. Back and forward start disabled and then follow the browser's history signals.
 */
#include "ui/shell/helpform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace kadrin {

// Qt::Window makes it a separate top-level window even when it has a parent.
THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpForm"));
  setWindowTitle(QStringLiteral(" KADRIN  Hilfe"));
  setAccessibleName(QStringLiteral("Hilfe"));
  resize(720, 640);

  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("HelpBrowser"));
  browser_->setAccessibleName(QStringLiteral("Handbuch"));
  browser_->setToolTip(QStringLiteral("Das Handbuch; Verweise führen zu anderen Seiten"));
  browser_->setOpenLinks(true);
  // Pages of the manual stay here; addresses outside it go to the desktop.
  browser_->setOpenExternalLinks(true);

  auto* row = new QHBoxLayout;
  QToolButton* back = AddButton("BtnZurueck", QStringLiteral("Zurück"),
                                QStringLiteral("Zur zuvor gezeigten Seite"));
  QToolButton* forward =
      AddButton("BtnVor", QStringLiteral("Vor"), QStringLiteral("Zur Seite, von der Zurück kam"));
  QToolButton* contents = AddButton("BtnInhalt", QStringLiteral("Inhalt"),
                                    QStringLiteral("Das Inhaltsverzeichnis des Handbuchs"));
  QToolButton* index = AddButton("BtnStichwoerter", QStringLiteral("Stichwörter"),
                                 QStringLiteral("Das Stichwortverzeichnis des Handbuchs"));
  QToolButton* external =
      AddButton("BtnBrowser", QStringLiteral("Im Browser"),
                QStringLiteral("Die gezeigte Seite im Browser des Desktops öffnen"));
  auto* search = new QLineEdit(this);
  search->setObjectName(QStringLiteral("HelpSearch"));
  search->setPlaceholderText(QStringLiteral("Suchen"));
  search->setAccessibleName(QStringLiteral("Suchen"));
  search->setToolTip(QStringLiteral(
      "Ein Wort auf der gezeigten Seite suchen; Eingabe springt zur nächsten Stelle"));
  search->setClearButtonEnabled(true);
  // Nothing has been visited yet; backwardAvailable and forwardAvailable enable these later.
  back->setEnabled(false);
  forward->setEnabled(false);
  for (QToolButton* b : {back, forward, contents, index}) row->addWidget(b);
  row->addStretch(1);
  row->addWidget(search);
  row->addWidget(external);

  connect(back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QToolButton::clicked, browser_, &QTextBrowser::forward);
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
  connect(contents, &QToolButton::clicked, this,
          [this] { browser_->setSource(HelpUrl(QStringLiteral("index.html"))); });
  connect(index, &QToolButton::clicked, this,
          [this] { browser_->setSource(HelpUrl(QStringLiteral("keywords.html"))); });
  // Each Enter searches onward from the current selection, so repeated Enter steps through every
  // place on the page in turn.
  connect(search, &QLineEdit::returnPressed, this, [this, search] { Find(search->text()); });
  connect(external, &QToolButton::clicked, this,
          [this] { QDesktopServices::openUrl(browser_->source()); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(row);
  layout->addWidget(browser_, 1);
}

QToolButton* THelpForm::AddButton(const char* Name, const QString& Caption, const QString& Tip) {
  auto* b = new QToolButton(this);
  b->setObjectName(QString::fromLatin1(Name));
  b->setText(Caption);
  b->setToolTip(Tip);
  b->setAccessibleName(Caption);
  return b;
}

QString THelpForm::HelpFolder() {
  // cleanPath resolves the "..": a program in /opt/kadrin/bin gives /opt/kadrin/share/kadrin/help.
  return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                         QStringLiteral("/../share/kadrin/help"));
}

QUrl THelpForm::HelpUrl(const QString& Page, const QString& Anchor) {
  QUrl url = QUrl::fromLocalFile(QDir(HelpFolder()).filePath(Page));
  if (!Anchor.isEmpty()) url.setFragment(Anchor);
  return url;
}

bool THelpForm::Find(const QString& Text) {
  // An empty search finds nothing and leaves the selection as it is.
  if (Text.isEmpty()) return false;
  // find searches forward from the cursor and selects the match it finds.
  if (browser_->find(Text)) return true;
  // Past the last one: once more from the top of the page.
  QTextCursor top = browser_->textCursor();
  top.movePosition(QTextCursor::Start);
  browser_->setTextCursor(top);
  return browser_->find(Text);
}

void THelpForm::Show(const QUrl& Url) {
  // The same page again only moves to the anchor; setSource would not.
  if (browser_->source().adjusted(QUrl::RemoveFragment) == Url.adjusted(QUrl::RemoveFragment) &&
      !Url.fragment().isEmpty())
    browser_->scrollToAnchor(Url.fragment());
  else
    browser_->setSource(Url);
  // A hidden or covered window is shown, put on top and given focus.
  show();
  raise();
  activateWindow();
}

}  // namespace kadrin
