// The manual beside the program: every link of its pages leads to a page and
// an anchor that exist, every page can be reached from the contents, and the
// help menu and the settings dialog's "Hilfe" open the pages they mean.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include "show/show.h"
#include "ui/scripted_form.h"
#include "ui/shell/helpform.h"
#include "ui/shell/optionsform.h"

namespace kadrin {
namespace {

// A file that cannot be opened reads as an empty string, so a missing pictures.txt leaves the
// copied set empty and every picture of every page is then reported.
QString ReadPage(const QString& File) {
  QFile f(File);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}

// Collects the first capture group of each non-overlapping match, in page order and with
// duplicates kept; matching ignores case, so HREF= and href= are both found.
QStringList Captures(const QString& Text, const QString& Pattern) {
  QStringList found;
  const QRegularExpression re(Pattern, QRegularExpression::CaseInsensitiveOption);
  for (auto it = re.globalMatch(Text); it.hasNext();) found << it.next().captured(1);
  return found;
}

// The manual as the program finds it: each page's anchors and links.
struct THelpPages {
  QDir dir{THelpForm::HelpFolder()};
  // Keyed by the bare file name, and the key set doubles as the list of pages: a page without any
  // id still gets an entry with an empty set.
  QHash<QString, QSet<QString>> anchors;
  // The attribute values exactly as written in the page, relative paths and fragments included.
  QHash<QString, QStringList> links, pictures;

  THelpPages() {
    // Only *.html files directly in the help folder count as pages; subfolders are not scanned.
    for (const QString& page : dir.entryList({QStringLiteral("*.html")}, QDir::Files)) {
      const QString text = ReadPage(dir.filePath(page));
      // An id or name attribute preceded by whitespace, so <h2 id="screen"> yields "screen".
      const QStringList ids = Captures(text, QStringLiteral(R"re(\s(?:id|name)="([^"]+)")re"));
      anchors[page] = QSet<QString>(ids.begin(), ids.end());
      links[page] = Captures(text, QStringLiteral(R"re(<a\s[^>]*href="([^"]+)")re"));
      pictures[page] = Captures(text, QStringLiteral(R"re(<img\s[^>]*src="([^"]+)")re"));
    }
  }
  // Why Url (a page of the manual with its anchor) does not lead anywhere;
  // empty when it does.
  QString Fault(const QString& Page, const QString& Anchor) const {
    // Page names are compared exactly against the file names found in the folder.
    if (!anchors.contains(Page)) return QStringLiteral("no page ") + Page;
    // An empty anchor means the top of the page, which is fine whenever the page exists.
    if (!Anchor.isEmpty() && !anchors[Page].contains(Anchor))
      return QStringLiteral("no anchor ") + Page + QLatin1Char('#') + Anchor;
    return QString();
  }
  QString Fault(const QUrl& Url) const {
    if (!Url.isLocalFile()) return QStringLiteral("not a file: ") + Url.toString();
    const QFileInfo file(Url.toLocalFile());
    if (QDir(file.absolutePath()) != QDir(dir.absolutePath()))
      return QStringLiteral("outside the manual: ") + Url.toString();
    return Fault(file.fileName(), Url.fragment());
  }
};

TEST(HelpManual, EveryLinkLeadsToAnExistingPageAndAnchor) {
  const THelpPages help;
  // The folder path in the message shows at once when the manual was looked for in the wrong
  // place.
  ASSERT_TRUE(help.anchors.contains(QStringLiteral("index.html"))) << help.dir.path().toStdString();
  // The pictures scripts/help-pictures copies in, by the names the pages use.
  const QString list = ReadPage(help.dir.filePath(QStringLiteral("pictures.txt")));
  QSet<QString> copied;
  // A line counts when it has exactly two words after collapsing whitespace and does not start
  // with '#'; its second word is the name the pages use, e.g. "a.png b.png" gives
  // "pictures/b.png".
  for (const QString& line : list.split(QLatin1Char('\n'))) {
    const QStringList words = line.simplified().split(QLatin1Char(' '));
    if (words.size() == 2 && !line.startsWith(QLatin1Char('#')))
      copied << QStringLiteral("pictures/") + words[1];
  }
  for (auto it = help.links.cbegin(); it != help.links.cend(); ++it) {
    for (const QString& href : it.value()) {
      // External targets are skipped: anything starting with "http" covers https too.
      if (href.startsWith(QStringLiteral("http")) || href.startsWith(QStringLiteral("mailto:")))
        continue;
      // The split is at the first '#': "settings.html#screen" gives settings.html and screen,
      // "#top" gives an empty page that is resolved to the current page.
      const int hash = href.indexOf(QLatin1Char('#'));
      const QString page = hash < 0 ? href : href.left(hash);
      const QString anchor = hash < 0 ? QString() : href.mid(hash + 1);
      const QString fault = help.Fault(page.isEmpty() ? it.key() : page, anchor);
      EXPECT_TRUE(fault.isEmpty()) << it.key().toStdString() << ": " << fault.toStdString();
    }
    // Picture sources must match exactly, so a page has to write them as "pictures/<name>".
    for (const QString& src : help.pictures[it.key()])
      EXPECT_TRUE(copied.contains(src))
          << it.key().toStdString() << ": " << src.toStdString() << " is not in pictures.txt";
  }
}

TEST(HelpManual, EveryPageIsReachedFromTheContents) {
  const THelpPages help;
  // A breadth-first walk from the contents over the links of every page reached so far.
  QSet<QString> reached{QStringLiteral("index.html")};
  QStringList next{QStringLiteral("index.html")};
  while (!next.isEmpty()) {
    const QString page = next.takeFirst();
    for (const QString& href : help.links.value(page)) {
      // Same-page links give an empty target and are skipped, as are external links and unknown
      // pages, since those are not keys of anchors.
      const QString target = href.section(QLatin1Char('#'), 0, 0);
      if (!target.isEmpty() && help.anchors.contains(target) && !reached.contains(target)) {
        reached << target;
        next << target;
      }
    }
  }
  for (auto it = help.anchors.cbegin(); it != help.anchors.cend(); ++it)
    EXPECT_TRUE(reached.contains(it.key())) << it.key().toStdString() << " cannot be reached";
}

TEST(HelpEntries, MenuAndSettingsOpenTheirPages) {
  const THelpPages help;
  test::TScriptedForm form;
  form.show();
  const struct {
    const char* action;
    const char* page;
  } menu[] = {{"Inhalt1", "index.html"},
              {"Suchen1", "keywords.html"},
              {"HilfeBenutzen1", "usinghelp.html"}};
  for (const auto& m : menu) {
    QAction* a = form.MenuAction(QLatin1String(m.action));
    ASSERT_TRUE(a != nullptr) << m.action;
    EXPECT_TRUE(a->isEnabled()) << m.action;
    // Cleared before each trigger so the single recorded URL belongs to this action.
    form.helpOpened.clear();
    a->trigger();
    ASSERT_EQ(form.helpOpened.size(), 1) << m.action;
    EXPECT_EQ(QFileInfo(form.helpOpened[0].toLocalFile()).fileName(), QLatin1String(m.page));
    // Beyond the file name, this also checks that any anchor the action adds exists on the page.
    EXPECT_EQ(help.Fault(form.helpOpened[0]), QString()) << m.action;
  }

  // Each page of the settings dialog has its own section; the dialog stays
  // open while the manual shows.
  QSet<QString> sections;
  for (int page = 0; page < TOptionsForm::kPages; ++page) {
    form.helpOpened.clear();
    // Runs while the settings dialog is shown; it must close the dialog with "Abbrechen", since
    // the checks after trigger() read what was recorded during the script.
    form.options = [page](TOptionsForm& f) {
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
      f.Pages()->setCurrentIndex(page);
      auto* button = f.findChild<QAbstractButton*>(QStringLiteral("BtnHilfe"));
      ASSERT_TRUE(button && button->isEnabled());
      QTest::mouseClick(button, Qt::LeftButton);
      EXPECT_TRUE(f.isVisible());
      QTest::mouseClick(f.findChild<QAbstractButton*>(QStringLiteral("BtnAbbrechen")),
                        Qt::LeftButton);
    };
    form.MenuAction(QStringLiteral("Einstellungen1"))->trigger();
    ASSERT_EQ(form.helpOpened.size(), 1) << page;
    const QUrl url = form.helpOpened[0];
    EXPECT_EQ(QFileInfo(url.toLocalFile()).fileName(), QStringLiteral("settings.html"));
    EXPECT_EQ(help.Fault(url), QString()) << page;
    sections << url.fragment();
  }
  // As many distinct fragments as dialog pages means no two pages share a section.
  EXPECT_EQ(sections.size(), TOptionsForm::kPages);
  form.Show().SetModified(false);
  form.close();
}

TEST(HelpWindow, ShowsThePageAtItsAnchorAndFollowsLinks) {
  test::TScriptedForm form;
  // Makes the form open a real THelpForm instead of only recording URLs, so the browser can be
  // inspected.
  form.realHelp = true;
  form.show();
  form.MenuAction(QStringLiteral("Inhalt1"))->trigger();
  auto* help = form.findChild<THelpForm*>();
  ASSERT_TRUE(help != nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
  QTextBrowser* browser = help->Browser();
  EXPECT_FALSE(browser->document()->isEmpty());
  EXPECT_EQ(browser->verticalScrollBar()->value(), 0);

  // An anchor far down its page scrolls there.
  const QUrl deep = THelpForm::HelpUrl(QStringLiteral("settings.html"), QStringLiteral("screen"));
  form.OpenHelp(deep);
  EXPECT_EQ(browser->source(), deep);
  EXPECT_GT(browser->verticalScrollBar()->value(), 0);
  // Opening a second URL reuses the help window rather than creating another.
  EXPECT_EQ(form.findChildren<THelpForm*>().size(), 1);

  // "Zurück" returns to the contents.
  auto* back = help->findChild<QAbstractButton*>(QStringLiteral("BtnZurueck"));
  // Enabled only because the browser's history already holds the contents page.
  ASSERT_TRUE(back->isEnabled());
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(QFileInfo(browser->source().toLocalFile()).fileName(), QStringLiteral("index.html"));
  form.Show().SetModified(false);
  form.close();
}

}  // namespace
}  // namespace kadrin
