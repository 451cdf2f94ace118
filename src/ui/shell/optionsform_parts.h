#pragma once
// The small building blocks the pages of the settings dialog share.

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>

#include "strings/gettext.h"

namespace kadrin::options {

// Text N of the library, or the form's own caption where the library lacks it.
inline QString Text(int N, const char* Caption) {
  const QString t = N ? GetText(N) : QString();
  return t.isEmpty() ? QString::fromUtf8(Caption) : t;
}

// Group captions stand off their frame by a blank on either side.
inline QString Padded(int N, const char* Caption) {
  return QLatin1Char(' ') + Text(N, Caption).trimmed() + QLatin1Char(' ');
}

// A control's name for tests and screen readers, and its tooltip.
template <typename W>
W* Described(W* Widget, const char* Name, const QString& Accessible, const QString& Tip) {
  Widget->setObjectName(QString::fromLatin1(Name));
  Widget->setAccessibleName(Accessible);
  Widget->setToolTip(Tip);
  return Widget;
}

// A framed group of radio buttons with the ids 0, 1, ...; the buttons are
// named Name + their id.
inline QGroupBox* RadioGroup(QWidget* Parent, QButtonGroup*& Group, const QString& Title,
                             const QStringList& Items, const char* Name, const QString& Tip) {
  auto* box = new QGroupBox(Title, Parent);
  auto* layout = new QVBoxLayout(box);
  Group = new QButtonGroup(box);
  for (int i = 0; i < Items.size(); ++i) {
    auto* b = new QRadioButton(Items[i], box);
    const QByteArray name = QByteArray(Name) + QByteArray::number(i);
    Described(b, name.constData(), Title.trimmed() + QStringLiteral(": ") + Items[i],
              Tip + QStringLiteral(": ") + Items[i]);
    Group->addButton(b, i);
    layout->addWidget(b);
  }
  return box;
}

// Checks the button with the id, or none (a group shown without a common value).
inline void CheckRadio(QButtonGroup* Group, int Id) {
  Group->setExclusive(false);
  for (QAbstractButton* b : Group->buttons()) b->setChecked(Group->id(b) == Id);
  Group->setExclusive(true);
}

inline QCheckBox* CheckBox(QWidget* Parent, int N, const char* Caption, const char* Name,
                           const QString& Tip) {
  auto* c = new QCheckBox(Text(N, Caption).trimmed(), Parent);
  return Described(c, Name, c->text(), Tip);
}

inline QSlider* Slider(QWidget* Parent, int Min, int Max, const char* Name,
                       const QString& Accessible, const QString& Tip) {
  auto* s = new QSlider(Qt::Horizontal, Parent);
  s->setRange(Min, Max);
  s->setPageStep(qMax(1, (Max - Min) / 10));
  s->setMinimumWidth(160);
  return Described(s, Name, Accessible, Tip);
}

// The label that tells a slider's value; wide enough for its longest text.
inline QLabel* ValueLabel(QWidget* Parent, const char* Name, const QString& Longest) {
  auto* l = new QLabel(Parent);
  l->setObjectName(QString::fromLatin1(Name));
  l->setMinimumWidth(l->fontMetrics().horizontalAdvance(Longest) + 4);
  return l;
}

}  // namespace kadrin::options
