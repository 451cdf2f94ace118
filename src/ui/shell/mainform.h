#pragma once
// The main window: a strip across the top of the screen with the main menu and
// the row of tool panels. It only hosts commands; the arranger is the working area.

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <span>

class QAction;
class QFrame;
class QMenu;

namespace kadrin {

enum class TMenuKind { Menu, Item, Check, Separator };

// One entry of the main menu as the form defines it. Parents come before their
// children; entries are appended to their parent in table order.
struct TMainMenuEntry {
  TMenuKind kind;
  const char* parent;   // objectName of the parent menu; nullptr for the menu bar
  const char* name;     // objectName of the menu or action; nullptr for a separator
  int textNo;           // number of the library text that replaces the caption; 0 = none
  const char* caption;  // the form's caption (UTF-8)
};

std::span<const TMainMenuEntry> MainMenuEntries();

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kFormLeft = 16;
  static constexpr int kFormTop = 42;
  static constexpr int kFormWidth = 806;
  static constexpr int kBevelHeight = 4;
  static constexpr int kToolBarHeight = 65;

  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // Menu items and menus by their object names; nullptr when unknown.
  QAction* MenuAction(const QString& name) const;
  QMenu* Menu(const QString& name) const;

  // The project named on the command line, opened once start-up is complete.
  void SetProjectToOpen(const QString& fileName) { projectToOpen_ = fileName; }
  const QString& ProjectToOpen() const { return projectToOpen_; }

 signals:
  // The window was closed for good; the program ends.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private slots:
  void Exit1Click();
  void Fenster1Show();

 private:
  void CreateMenus();
  void CreateToolBar();
  void CreateToolButtons();
  void CreateDisplayPanel();
  QFrame* CreateToolPanel(const char* name, int width);
  QFrame* ToolPanelNamed(const char* name) const;
  void ArrangeToolPanels();
  void UpdateFixedHeight();

  QHash<QString, QAction*> actions_;
  QHash<QString, QMenu*> menus_;
  QFrame* toolPanel_ = nullptr;
  QList<QFrame*> toolPanels_;  // left to right
  QString projectToOpen_;
};

}  // namespace kadrin
