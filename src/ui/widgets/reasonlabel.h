#pragma once
// Why a typed value is refused, in red beside its field. Every form that
// checks what the user types shows its reasons this way.

#include <QLabel>
#include <QString>

namespace kadrin {

inline QLabel* ReasonLabel(const char* Name, QWidget* Parent = nullptr) {
  auto* l = new QLabel(Parent);
  l->setObjectName(QLatin1String(Name));
  l->setStyleSheet(QStringLiteral("color: #b00000"));
  l->setWordWrap(true);
  l->setAccessibleName(QStringLiteral("Hinweis"));
  return l;
}

}  // namespace kadrin
