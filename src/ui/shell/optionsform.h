#pragma once
// The settings dialog ("Optionen"): eight pages with every value of the
// settings. It edits a copy; the caller takes the values back after "OK" or
// "Vorgabe" and applies them whatever button closed the dialog.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>

#include "settings/settings.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabBar;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace kadrin {

// What the dialog shows besides the settings: the sound cards' lists (as
// OutputDeviceNames/InputDeviceNames give them), whether there is a sound
// card to play on at all, and the controller identified last (empty when
// none was).
struct TOptionsContext {
  QStringList OutputDevices, InputDevices;
  bool HasAudioOutput = true;
  QString Hardware;
};

// How the dialog was closed: "Abbrechen" (or the window's close box), "OK",
// or "Vorgabe" (OK, and the values became the standard of the settings store).
enum class TOptionsResult { Cancelled, Accepted, Standard };

class TOptionsForm : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kPages = 8;
  // The pages in order; "OptionPage" holds the index of the one shown last.
  enum TPage { General, Display, Audio, Projectors, Events, AVHardware, Paths, Screen };

  TOptionsForm(const TSettings& Settings, const TOptionsContext& Context,
               QWidget* parent = nullptr);
  ~TOptionsForm() override;

  // The edited values after "OK" or "Vorgabe"; the given ones otherwise.
  TSettings Values() const;
  TOptionsResult Result() const { return result_; }

  QTabWidget* Pages() const { return pages_; }
  // The memory the pre-roll buffers need, as the label beside the slider
  // says it: Steps slider steps at SampleFreq.
  static QString PreRollText(int Steps, int SampleFreq);
  // A time in 100-ms steps as the projector page shows it ("1.5 s").
  static QString TenthsText(int Tenths);

 signals:
  // "Hilfe" was pressed on Page (a TPage).
  void OnHelp(int Page);

 protected:
  // The folder chooser of the path page ("" = cancelled); tests answer here.
  virtual QString AskFolder(const QString& Caption, const QString& Current);

 private:
  // Pages (optionsform_pages.cpp, optionsform_projectors.cpp).
  QWidget* CreateGeneralPage();
  QWidget* CreateDisplayPage();
  QWidget* CreateAudioPage();
  QWidget* CreateProjectorPage();
  QWidget* CreateEventsPage();
  QWidget* CreateAVHardwarePage();
  QWidget* CreatePathsPage();
  QWidget* CreateScreenPage();
  void CreateButtons();

  // Every page's controls from values_, and back.
  void Fill();
  void Store();
  void Finish(TOptionsResult Result);
  // The typed numbers: a German word on what is wrong next to each, and OK
  // only while nothing without a fallback is wrong.
  void CheckInput();
  bool CheckAutoSave(int* Seconds) const;
  QString CheckScreenMatrix() const;

  // Projector page: the tab's values into the controls; a control's change
  // into the tab's projector or into all 16.
  void ShowProjectorTab();
  template <typename F>
  void ForProjectors(F&& Change);
  int ProjectorTab() const;  // -1 for "Alle"
  void UpdateProjectorLabels();

  TSettings original_;
  TSettings values_;
  TOptionsContext context_;
  TOptionsResult result_ = TOptionsResult::Cancelled;
  bool filling_ = false;
  bool playPicked_ = false, recPicked_ = false;

  QTabWidget* pages_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* standard_ = nullptr;
  QPushButton* help_ = nullptr;

  // General
  QButtonGroup* globalMode_ = nullptr;
  QButtonGroup* cueSignal_ = nullptr;
  QLineEdit* projectTitle_ = nullptr;
  QSlider* maxArranger_ = nullptr;
  QLabel* maxArrangerLabel_ = nullptr;
  QCheckBox* autoSave_ = nullptr;
  QLineEdit* autoSaveTime_ = nullptr;
  QLabel* autoSaveError_ = nullptr;
  QCheckBox* autoLoad_ = nullptr;
  QLabel* hardware_ = nullptr;
  // Display
  QButtonGroup* alpin_ = nullptr;
  QButtonGroup* spikes_ = nullptr;
  QButtonGroup* secMode_ = nullptr;
  QSlider* gridSteps_ = nullptr;
  QLabel* gridStepsLabel_ = nullptr;
  QCheckBox* snapToGrid_ = nullptr;
  QCheckBox* snapToMarker_ = nullptr;
  QCheckBox* drawGrid_ = nullptr;
  QCheckBox* helpLocator_ = nullptr;
  QCheckBox* hints_ = nullptr;
  QCheckBox* waveFast_ = nullptr;
  // Audio
  QComboBox* deviceRec_ = nullptr;
  QComboBox* devicePlay_ = nullptr;
  QSlider* preRoll_ = nullptr;
  QLabel* preRollLabel_ = nullptr;
  QCheckBox* tcBit16_ = nullptr;
  QCheckBox* ignoreVolume_ = nullptr;
  QCheckBox* noScroll_ = nullptr;
  QCheckBox* trackLevels_ = nullptr;
  QCheckBox* spectrum_ = nullptr;
  // Projectors
  QTabBar* projectorTabs_ = nullptr;
  QButtonGroup* carousel_ = nullptr;
  QButtonGroup* trayMode_ = nullptr;
  QCheckBox* randomAccess_ = nullptr;
  QSlider* cyclusTime_ = nullptr;
  QLabel* cyclusLabel_ = nullptr;
  QSlider* stepDelay_ = nullptr;
  QLabel* stepDelayLabel_ = nullptr;
  QSpinBox* diaMax_ = nullptr;
  QComboBox* proScreen_ = nullptr;
  std::array<QToolButton*, TSettings::kProjectors> defProjector_{};
  // Events
  QSlider* fadeUp_ = nullptr;
  QSlider* fadeDown_ = nullptr;
  QSlider* top_ = nullptr;
  QLabel* fadeUpLabel_ = nullptr;
  QLabel* fadeDownLabel_ = nullptr;
  QLabel* topLabel_ = nullptr;
  QCheckBox* connect_ = nullptr;
  QCheckBox* nextLeft_ = nullptr;
  // AV-Technik
  QButtonGroup* comPort_ = nullptr;
  QSlider* tcTol_ = nullptr;
  QLabel* tcTolLabel_ = nullptr;
  QButtonGroup* homeMode_ = nullptr;
  QCheckBox* autoPlay_ = nullptr;
  QCheckBox* ignoreStop_ = nullptr;
  QSpinBox* aviRate_ = nullptr;
  QLabel* aviRateError_ = nullptr;
  // Paths
  std::array<QLineEdit*, 4> paths_{};
  // Screen
  QButtonGroup* picMixMode_ = nullptr;
  QButtonGroup* picSize_ = nullptr;
  QGroupBox* picSizeBox_ = nullptr;
  QSlider* screenScale_ = nullptr;
  QLabel* screenScaleLabel_ = nullptr;
  QCheckBox* screenOnTop_ = nullptr;
  QTableWidget* screenMatrix_ = nullptr;
  QLabel* screenMatrixError_ = nullptr;
};

}  // namespace kadrin
