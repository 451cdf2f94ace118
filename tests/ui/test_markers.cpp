// The marker editor and the marker list window, worked through the main
// window with the mouse and the keyboard: what the editor shows and stores,
// what it refuses, one undo step per OK, nothing on Cancel; the list window
// from every place that opens it, moving the locator, playing from a
// marker, deleting a pair, editing, and following the markers' changes.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "playback/showplayer.h"
#include "playback/transport.h"
#include "show/markeredit.h"
#include "show/show.h"
#include "show/undo.h"
#include "ui/scripted_form.h"
#include "ui/timeline/arranger.h"
#include "ui/timeline/locatorpanel.h"
#include "ui/timeline/markereditor.h"
#include "ui/timeline/markerfinder.h"
#include "ui/timeline/timepanel.h"

namespace kadrin {
namespace {

using test::TScriptedForm;

TMarker MarkerRecord(int32_t Time, const char* Name, int32_t Id = 0, int32_t Link = 0) {
  TMarker m;
  m.Time = Time;
  m.Name = QString::fromUtf8(Name);
  m.ID = Id;
  m.LinkID = Link;
  m.Color = kMarkerColorPlain;
  return m;
}

template <class T>
T* Child(QWidget& W, const char* Name) {
  T* c = W.findChild<T*>(QLatin1String(Name));
  EXPECT_TRUE(c) << Name;
  return c;
}

// Replaces what a line edit holds by typing, as a user does.
void RetypeField(QLineEdit* E, const QString& Text) {
  E->setFocus();
  QTest::keyClick(E, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(E, Qt::Key_Delete);
  QTest::keyClick(E, Qt::Key_Home);
  QTest::keyClicks(E, Text);
}

void PressButton(QWidget& W, const char* Name) {
  QTest::mouseClick(Child<QAbstractButton>(W, Name), Qt::LeftButton);
}

// Clicks a menu item of the open popup Menu.
void ClickPopupItem(QMenu* Menu, QAction* Item) {
  ASSERT_TRUE(QTest::qWaitFor([&] { return Menu->isVisible(); }));
  ASSERT_TRUE(Item->isVisible());
  QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Item).center());
}

// Opens a menu of the menu bar and clicks one of its items.
void ClickMainMenu(TMainForm& Form, const char* Menu, const char* Item) {
  QMenuBar* bar = Form.menuBar();
  QMenu* menu = Form.Menu(QLatin1String(Menu));
  ASSERT_TRUE(menu);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
  ClickPopupItem(menu, Form.MenuAction(QLatin1String(Item)));
}

// Every control of a window says what it is.
void ExpectControlsNamed(QWidget& Window) {
  for (const QWidget* w : Window.findChildren<QWidget*>()) {
    const bool control =
        qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
        qobject_cast<const QComboBox*>(w) || qobject_cast<const QSpinBox*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTreeWidget*>(w);
    if (!control || w->objectName().startsWith(QLatin1String("qt_"))) continue;
    if (qobject_cast<const QLineEdit*>(w) && qobject_cast<const QSpinBox*>(w->parent())) continue;
    EXPECT_FALSE(w->toolTip().isEmpty()) << qPrintable(w->objectName());
    EXPECT_FALSE(w->accessibleName().isEmpty()) << qPrintable(w->objectName());
  }
}

struct TMarkersFixture {
  TScriptedForm form;
  TMarkersFixture() {
    form.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  TMarkerList& Markers() { return form.Show().Markers(); }
  // The arranger's marker menu for Marker at Time, one item clicked.
  void MarkerCommand(int Marker, int32_t Time, const char* Item) {
    TArrangerForm& a = form.Arranger();
    a.OpenMarkerPopup(Marker, Time, false, a.mapToGlobal(QPoint(200, 60)));
    ClickPopupItem(a.MarkerPopup(), a.PopupItem(QLatin1String(Item)));
  }
  TFindMarkerForm* Finder() {
    return qobject_cast<TFindMarkerForm*>(form.ToolWindow(TMainForm::TToolWindow::MarkerList));
  }
  // The centre of a row of the list window, or of its icon.
  QPoint RowPoint(int Row, bool Icon) {
    QTreeWidget* list = Finder()->List();
    const QRect r = list->visualItemRect(list->topLevelItem(Row));
    return Icon ? QPoint(r.left() + 8, r.center().y()) : QPoint(r.left() + 60, r.center().y());
  }
};

// What the editor shows for a marker and what OK stores, case by case.
TEST(MarkerEditor, ShowsAndStoresAsTheMarkersSay) {
  struct TExpected {
    int32_t time;
    const char* name;
    int32_t flags, cd;
    uint32_t color;
    bool frozen;
  };
  TMarker cd = MarkerRecord(1000, "CD");
  cd.Flags = kMarkerFlagCD;
  cd.CDControl = 16777223;
  cd.Color = kMarkerColorCD;
  const struct {
    const char* what;
    bool secMode;
    std::vector<TMarker> setup;
    int edit;  // -1: "Add Marker" at `time`
    int32_t time;
    const char* shown;
    std::function<void(TMarkerEditor&)> act;
    std::vector<TExpected> after;
  } cases[] = {
      {"minutes and seconds",
       false,
       {MarkerRecord(83450, "M1", 5)},
       0,
       0,
       "01:23.45",
       nullptr,
       {{83450, "M1", 0, 0, kMarkerColorPlain, false}}},
      {"seconds",
       true,
       {MarkerRecord(83450, "M1", 5)},
       0,
       0,
       "00083.45",
       nullptr,
       {{83450, "M1", 0, 0, kMarkerColorPlain, false}}},
      {"the later marker of a pair edits the earlier one and leaves it alone",
       false,
       {MarkerRecord(5000, "A", 1, 2), MarkerRecord(9000, "B", 2, 1)},
       1,
       0,
       "00:05.00",
       nullptr,
       {{5000, "A", 0, 0, kMarkerColorPlain, false}}},
      {"CD player RC5, track 7",
       false,
       {MarkerRecord(1000, "CD")},
       0,
       0,
       "00:01.00",
       [](TMarkerEditor& E) {
         auto* mode = Child<QComboBox>(E, "CBoxMode");
         mode->setFocus();
         QTest::keyClick(mode, Qt::Key_Down);
         auto* track = Child<QSpinBox>(E, "SpinTrack");
         track->setFocus();
         QTest::keyClick(track, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClicks(track, QStringLiteral("7"));
       },
       {{1000, "CD", kMarkerFlagCD, 16777223, kMarkerColorCD, false}}},
      {"CD player back to none",
       false,
       {cd},
       0,
       0,
       "00:01.00",
       [](TMarkerEditor& E) {
         auto* mode = Child<QComboBox>(E, "CBoxMode");
         EXPECT_EQ(mode->currentIndex(), 1);
         EXPECT_EQ(Child<QSpinBox>(E, "SpinTrack")->value(), 7);
         mode->setFocus();
         QTest::keyClick(mode, Qt::Key_Home);
       },
       {{1000, "CD", 0, 0, kMarkerColorPlain, false}}},
      {"a new marker, typed",
       false,
       {MarkerRecord(500000, "Ende")},
       -1,
       12340,
       "00:12.34",
       [](TMarkerEditor& E) {
         EXPECT_EQ(Child<QLineEdit>(E, "editName")->text(), QStringLiteral("Marker"));
         RetypeField(Child<QLineEdit>(E, "editName"), QStringLiteral("Intro"));
         RetypeField(Child<QLineEdit>(E, "meStart"), QStringLiteral("020000"));
         PressButton(E, "grpMerge1");
         PressButton(E, "grpTimeCode2");
         PressButton(E, "ckbFixed");
       },
       {{120000, "Intro", kMarkerFlagWaveBegin | kMarkerFlagTCEnd, 0, kMarkerColorPlain, true},
        {500000, "Ende", 0, 0, kMarkerColorPlain, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMarkersFixture f;
    f.form.Settings().Display.SecMode = c.secMode;
    f.form.ApplySettings();
    std::vector<int32_t> oldIds;
    for (const TMarker& m : c.setup) oldIds.push_back(f.Markers()[f.Markers().Add(m)].ID);
    int changes = 0;
    f.Markers().OnChange = [&changes](TMarkerList*) { ++changes; };
    f.form.markerEditor = [&](TMarkerEditor& E) {
      EXPECT_EQ(Child<QLineEdit>(E, "meStart")->text(), QString::fromLatin1(c.shown));
      if (c.act) c.act(E);
      PressButton(E, "btnOk");
    };
    f.MarkerCommand(c.edit, c.time, c.edit < 0 ? "AddMarker1" : "EditMarker1");
    EXPECT_EQ(f.form.markerEditorShown, 1);
    EXPECT_EQ(changes, 1) << "one notification per OK";
    ASSERT_EQ(f.Markers().Count(), static_cast<int>(c.after.size()));
    for (int i = 0; i < f.Markers().Count(); ++i) {
      const TMarker& m = f.Markers()[i];
      const TExpected& e = c.after[static_cast<size_t>(i)];
      EXPECT_EQ(m.Time, e.time) << i;
      EXPECT_EQ(m.Name, QString::fromUtf8(e.name)) << i;
      EXPECT_EQ(m.Flags, e.flags) << i;
      EXPECT_EQ(m.CDControl, e.cd) << i;
      EXPECT_EQ(m.Color, e.color) << i;
      EXPECT_EQ(m.Frozen, e.frozen) << i;
      EXPECT_EQ(m.LinkID, 0) << i;
      EXPECT_GT(m.ID, 0) << i;
    }
    // The stored marker is a new one: none of the edited IDs is left on it.
    if (c.edit >= 0) {
      for (int32_t id : oldIds) EXPECT_LT(f.Markers().IndexOfID(id), 0) << id;
    }
  }
}

// What no field takes is refused with the reason beside it; OK waits until
// the position is whole; Cancel changes nothing, OK is one undo step.
TEST(MarkerEditor, RefusesWhatCannotBeStoredAndIsOneStep) {
  TMarkersFixture f;
  f.form.UserMoveLocator(12340);
  TUndoStack& undo = f.form.Show().Undo();
  const int steps = undo.Count();
  f.form.markerEditor = [](TMarkerEditor& E) {
    ExpectControlsNamed(E);
    auto* start = Child<QLineEdit>(E, "meStart");
    auto* reason = Child<QLabel>(E, "StartReason");
    auto* ok = Child<QPushButton>(E, "btnOk");
    EXPECT_EQ(start->text(), QStringLiteral("00:12.34"));
    RetypeField(start, QStringLiteral("0175"));
    EXPECT_FALSE(reason->text().isEmpty()) << "digits missing";
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(start, QStringLiteral("00"));
    EXPECT_EQ(start->text(), QStringLiteral("01:75.00"));
    EXPECT_TRUE(reason->text().contains(QStringLiteral("59"))) << reason->text().toStdString();
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(E.isVisible()) << "OK with a wrong position";
    RetypeField(start, QStringLiteral("013000"));
    EXPECT_TRUE(reason->text().isEmpty());
    EXPECT_TRUE(ok->isEnabled());
    // The name stops at 80 characters, the comment at 255, and each says so.
    RetypeField(Child<QLineEdit>(E, "editName"), QString(81, QLatin1Char('n')));
    EXPECT_EQ(Child<QLineEdit>(E, "editName")->text().size(), kMarkerNameMax);
    EXPECT_FALSE(Child<QLabel>(E, "NameReason")->text().isEmpty());
    auto* comment = Child<QPlainTextEdit>(E, "memoComment");
    comment->setFocus();
    QTest::keyClicks(comment, QString(260, QLatin1Char('c')));
    EXPECT_EQ(comment->toPlainText().size(), kMarkerCommentMax);
    EXPECT_FALSE(Child<QLabel>(E, "CommentReason")->text().isEmpty());
    // The CD player's type and track only where they apply.
    auto* mode = Child<QComboBox>(E, "CBoxMode");
    auto* type = Child<QComboBox>(E, "CBoxType");
    auto* track = Child<QSpinBox>(E, "SpinTrack");
    EXPECT_FALSE(type->isEnabled());
    EXPECT_FALSE(track->isEnabled());
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_End);
    for (int t = 0; t < kCDTypes; ++t) {
      type->setFocus();
      QTest::keyClick(type, t == 0 ? Qt::Key_Home : Qt::Key_Down);
      EXPECT_EQ(type->currentIndex(), t);
      EXPECT_EQ(track->isEnabled(), t == 0 || t == 4) << t;
    }
    track->setFocus();
    QTest::keyClick(track, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(track, QStringLiteral("150"));
    EXPECT_LE(track->value(), kCDTrackMax);
    PressButton(E, "btnCancel");
  };
  ClickMainMenu(f.form, "Marker1", "MarkerHinzufuegen1");
  EXPECT_EQ(f.form.markerEditorShown, 1);
  EXPECT_EQ(f.Markers().Count(), 0) << "Cancel";
  EXPECT_EQ(undo.Count(), steps);

  f.form.markerEditor = [](TMarkerEditor& E) { PressButton(E, "btnOk"); };
  ClickMainMenu(f.form, "Marker1", "MarkerHinzufuegen1");
  ASSERT_EQ(f.Markers().Count(), 1);
  EXPECT_EQ(f.Markers()[0].Time, 12340) << "at the locator";
  EXPECT_EQ(f.Markers()[0].Name, QStringLiteral("Marker"));
  ASSERT_EQ(undo.Count(), steps + 1);
  undo.Undo();
  EXPECT_EQ(f.Markers().Count(), 0);
}

// The list window comes from the "F" button, "Marker finden", "Fenster" and
// the marker menu, lists every marker and works on them.
TEST(MarkerFinder, ListsJumpsDeletesAndEdits) {
  TMarkersFixture f;
  TMarker first = MarkerRecord(2000, "Anfang");
  first.Comment = QStringLiteral("Hallo");
  TMarker wave = MarkerRecord(65000, "Mitte");
  wave.Flags = kMarkerFlagWaveBegin;
  wave.Comment = QStringLiteral("Zweiter Teil");
  TMarker late = MarkerRecord(3723004, "Spät");
  late.Flags = kMarkerFlagCD | kMarkerFlagTCStart;
  late.CDControl = 16777223;
  for (const TMarker& m :
       {first, wave, MarkerRecord(90000, "P1", 11, 12), MarkerRecord(95000, "P2", 12, 11), late})
    f.Markers().Add(m);

  // Every way in opens the same window; closed, it comes back.
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"F button",
       [&] {
         QTest::mouseClick(f.form.findChild<QToolButton*>("BtnMarkerFinden"), Qt::LeftButton);
       }},
      {"Marker finden", [&] { ClickMainMenu(f.form, "Marker1", "MarkerFinden1"); }},
      {"Fenster", [&] { ClickMainMenu(f.form, "Fenster1", "MarkerList1"); }},
      {"marker menu", [&] { f.MarkerCommand(-1, 0, "FindMarker1"); }},
  };
  for (const auto& [how, open] : ways) {
    SCOPED_TRACE(how);
    if (f.Finder()) f.Finder()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Finder(); }));
    open();
    ASSERT_TRUE(f.Finder());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(f.Finder()));
    EXPECT_EQ(f.Finder()->Selected(), 0);
    EXPECT_EQ(f.Finder()->Comment()->text(), QStringLiteral("Hallo"));
  }
  TFindMarkerForm& finder = *f.Finder();
  ExpectControlsNamed(finder);
  QTreeWidget* list = finder.List();
  ASSERT_EQ(list->topLevelItemCount(), 5);
  const struct {
    int row;
    const char *name, *start, *type;
  } rows[] = {{0, "Anfang", "0:02.000", ""},
              {1, "Mitte", "1:05.000", "WAV-Beginn"},
              {4, "Spät", "1:02:03.004", "TC-Start CD  RC5 Titel 07"}};
  for (const auto& r : rows) {
    const QTreeWidgetItem* item = list->topLevelItem(r.row);
    EXPECT_EQ(item->text(0), QString::fromUtf8(r.name));
    EXPECT_EQ(item->text(1), QString::fromLatin1(r.start));
    EXPECT_EQ(item->text(2), QString::fromLatin1(r.type));
  }

  // A click moves the locator everywhere and shows the comment.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, f.RowPoint(1, false));
  EXPECT_EQ(finder.Selected(), 1);
  EXPECT_EQ(finder.Comment()->text(), QStringLiteral("Zweiter Teil"));
  EXPECT_EQ(f.form.Arranger().TimePanel()->Locator(), 65000);
  EXPECT_EQ(f.form.Player().Transport().Locator(), 65000);
  EXPECT_FALSE(f.form.Player().Transport().Playing()) << "not on the icon";

  // Enter in the list adds a marker at the locator when none stands there
  // (the main window's key), and the list follows.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, f.RowPoint(0, false));
  f.form.UserMoveLocator(30000);
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_EQ(f.Markers().Count(), 6);
  EXPECT_EQ(list->topLevelItemCount(), 6);
  EXPECT_EQ(finder.Selected(), 0) << "the selected marker stays selected";

  // Delete removes a pair at once, as one undo step.
  const int steps = f.form.Show().Undo().Count();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, f.RowPoint(4, false));
  ASSERT_EQ(list->topLevelItem(4)->text(0), QStringLiteral("P2"));
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(f.Markers().Count(), 4);
  EXPECT_EQ(list->topLevelItemCount(), 4);
  EXPECT_EQ(f.form.Show().Undo().Count(), steps + 1);
  for (int i = 0; i < f.Markers().Count(); ++i) EXPECT_FALSE(f.Markers()[i].Name.startsWith("P"));

  // A double click edits the row's marker.
  f.form.markerEditor = [](TMarkerEditor& E) {
    EXPECT_EQ(Child<QLineEdit>(E, "editName")->text(), QStringLiteral("Mitte"));
    RetypeField(Child<QLineEdit>(E, "editName"), QStringLiteral("Mitte neu"));
    PressButton(E, "btnOk");
  };
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, f.RowPoint(2, false));
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, f.RowPoint(2, false));
  EXPECT_EQ(f.form.markerEditorShown, 1);
  EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("Mitte neu"));

  // The right button opens the arranger's marker menu on the row's marker,
  // without "Find Marker".
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, f.RowPoint(3, false));
  QMenu* popup = f.form.Arranger().MarkerPopup();
  ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }));
  EXPECT_EQ(f.form.Arranger().CurrentMarker(), 3);
  EXPECT_TRUE(f.form.Arranger().PopupItem(QStringLiteral("EditMarker1"))->isVisible());
  EXPECT_FALSE(f.form.Arranger().PopupItem(QStringLiteral("FindMarker1"))->isVisible());
  popup->close();

  // Undo brings the pair back into the list.
  f.form.Show().Undo().Undo();
  f.form.Show().Undo().Undo();
  EXPECT_EQ(list->topLevelItemCount(), 6);
}

// A press on a row's icon plays from that marker; any press while the show
// plays stops it; Delete waits until it has stopped.
TEST(MarkerFinder, IconPlaysAndAnyPressStops) {
  TMarkersFixture f;
  f.form.Settings().General.GlobalMode = 2;  // the internal clock
  f.form.ApplySettings();
  f.Markers().Add(MarkerRecord(4000, "Eins"));
  f.Markers().Add(MarkerRecord(20000, "Zwei"));
  QTest::mouseClick(f.form.findChild<QToolButton*>("BtnMarkerFinden"), Qt::LeftButton);
  ASSERT_TRUE(f.Finder());
  QTreeWidget* list = f.Finder()->List();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, f.RowPoint(1, true));
  ASSERT_TRUE(f.form.Player().Transport().Playing());
  EXPECT_EQ(f.form.Player().Transport().PlayStart(), 20000);
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(f.Markers().Count(), 2) << "nothing is deleted under the running show";
  QTest::qWait(300);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, f.RowPoint(0, false));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !f.form.Player().Transport().Playing(); }));
  EXPECT_EQ(f.form.Arranger().TimePanel()->Locator(), 4000);
}

// A marker dragged along the locator strip is the one the list window then
// selects.
TEST(MarkerFinder, SelectsTheMarkerDraggedOnTheStrip) {
  TMarkersFixture f;
  TArrangerForm& a = f.form.Arranger();
  a.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
  TBasePanel* strip = a.LocatorPanel1();
  const int from = strip->width() - 150, to = strip->width() - 100;
  f.Markers().Add(MarkerRecord(1000, "Eins"));
  f.Markers().Add(MarkerRecord(strip->PixelToTime(from), "Zwei"));
  QTest::mouseClick(f.form.findChild<QToolButton*>("BtnMarkerFinden"), Qt::LeftButton);
  ASSERT_TRUE(f.Finder());
  ASSERT_EQ(f.Finder()->Selected(), 0);
  const QPoint release(to, strip->height() / 2);
  QCursor::setPos(strip->mapToGlobal(release));
  ASSERT_EQ(QApplication::widgetAt(QCursor::pos()), strip) << "the strip lies under the pointer";
  QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(from, release.y()));
  QTest::mouseMove(strip, release);
  QTest::mouseRelease(strip, Qt::LeftButton, {}, release);
  EXPECT_EQ(f.Markers()[1].Time, strip->PixelToTime(to));
  EXPECT_EQ(f.Finder()->Selected(), 1);
  QCursor::setPos(0, 0);
}

}  // namespace
}  // namespace kadrin
