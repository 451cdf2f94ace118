// The help menu and the "Hilfe" buttons: each opens its page of the manual
// in the help window.

#include <QAction>
#include <QApplication>

#include "ui/shell/helpform.h"
#include "ui/shell/mainform.h"
#include "ui/shell/optionsform.h"

namespace kadrin {

namespace {

// The sections of the settings page, in the order of the dialog's pages.
const char* const kSettingsAnchors[TOptionsForm::kPages] = {
    "general", "display", "audio", "projectors", "events", "avhardware", "paths", "screen"};

}  // namespace

void TMainForm::ConnectHelpCommands() {
  const struct {
    const char* action;
    const char* page;
    const char* tip;
  } entries[] = {
      {"Inhalt1", "index.html", "Das Inhaltsverzeichnis des Handbuchs"},
      {"Suchen1", "keywords.html", "Das Stichwortverzeichnis des Handbuchs"},
      {"HilfeBenutzen1", "usinghelp.html", "Wie das Handbuch zu lesen ist"},
  };
  for (const auto& e : entries) {
    QAction* a = MenuAction(QString::fromLatin1(e.action));
    a->setToolTip(QString::fromUtf8(e.tip));
    const QString page = QString::fromLatin1(e.page);
    connect(a, &QAction::triggered, this, [this, page] { OpenHelp(THelpForm::HelpUrl(page)); });
  }
}

QUrl TMainForm::HelpUrl(const QString& Page, const QString& Anchor) {
  return THelpForm::HelpUrl(Page, Anchor);
}

void TMainForm::ConnectHelp(TOptionsForm& Form) {
  connect(&Form, &TOptionsForm::OnHelp, this, [this](int Page) {
    const bool known = Page >= 0 && Page < TOptionsForm::kPages;
    OpenHelp(HelpUrl(QStringLiteral("settings.html"),
                     known ? QString::fromLatin1(kSettingsAnchors[Page]) : QString()));
  });
}

void TMainForm::OpenHelp(const QUrl& Url) {
  auto* help = findChild<THelpForm*>(QString(), Qt::FindDirectChildrenOnly);
  if (help == nullptr) help = new THelpForm(this);
  // Over a modal dialog the help window must be modal itself, or the dialog
  // would keep the user out of it until it closes.
  QWidget* modal = QApplication::activeModalWidget();
  const Qt::WindowModality wanted =
      modal != nullptr && modal != help ? Qt::ApplicationModal : Qt::NonModal;
  if (help->windowModality() != wanted) {
    help->hide();
    help->setWindowModality(wanted);
  }
  help->Show(Url);
}

}  // namespace kadrin
