#pragma once
// The marker editor: a modal dialog that makes a new marker at a given time
// or edits one of the show's markers (the earlier of a pair): its position,
// name, comment, frozen flag, merge type, time code type and the CD player's
// command. It changes nothing itself; on OK its owner stores it.

#include <QDialog>
#include <cstdint>

#include "show/markeredit.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace kadrin {

class TMarkerEditor : public QDialog {
  Q_OBJECT

 public:
  // Current: the marker to edit, -1 for a new one at MarkerTime. SecMode:
  // the position in seconds rather than minutes and seconds.
  TMarkerEditor(const TMarkerList& List, int Current, int32_t MarkerTime, bool SecMode,
                QWidget* parent = nullptr);

  // The marker being edited (the earlier one of a pair), -1 for a new one.
  int CurrentMarker() const { return current_; }
  // What the fields say now.
  TMarkerFields Fields() const;
  int32_t Time() const;
  // Whether every field holds something that can be stored.
  bool Valid() const;
  // Replaces the edited marker (and its partner) by the one the fields
  // describe, or adds it; returns its index.
  int Store(TMarkerList& List) const;

 private:
  void CDModeChanged();
  void CheckPosition();
  void CheckComment();

  int current_ = -1;
  int32_t oldTime_ = 0;
  bool secMode_ = false;
  QLineEdit* name_ = nullptr;
  QLabel* nameReason_ = nullptr;
  QLineEdit* start_ = nullptr;
  QLabel* startReason_ = nullptr;
  QButtonGroup* merge_ = nullptr;
  QButtonGroup* timeCode_ = nullptr;
  QComboBox* cdMode_ = nullptr;
  QComboBox* cdType_ = nullptr;
  QSpinBox* cdTrack_ = nullptr;
  QPlainTextEdit* comment_ = nullptr;
  QLabel* commentReason_ = nullptr;
  QCheckBox* fixed_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace kadrin
