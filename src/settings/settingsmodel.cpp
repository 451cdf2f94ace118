/*
 * Keeps the settings in force and a registry of listeners keyed by ids that only grow, so map
 * order is subscription order. The registry is held by shared pointer in the model, while each
 * subscription handle keeps only a weak reference and its id. A handle can therefore outlive the
 * model: Reset then finds no registry and just clears itself. Set copies the previous values,
 * stores the new ones and calls each listener with both.
 */
#include "settings/settingsmodel.h"

#include <vector>

namespace kadrin {

struct TSettingsModel::TSubscription::TRegistry {
  std::map<int, std::shared_ptr<TListener>> listeners;
  int next = 1;
};

TSettingsModel::TSubscription::TSubscription(TSubscription&& Other) noexcept
    : registry_(std::move(Other.registry_)), id_(Other.id_) {
  Other.registry_.reset();
  Other.id_ = 0;
}

TSettingsModel::TSubscription& TSettingsModel::TSubscription::operator=(
    TSubscription&& Other) noexcept {
  if (this != &Other) {
    Reset();
    registry_ = std::move(Other.registry_);
    id_ = Other.id_;
    Other.registry_.reset();
    Other.id_ = 0;
  }
  return *this;
}

TSettingsModel::TSubscription::~TSubscription() {
  Reset();
}

void TSettingsModel::TSubscription::Reset() {
  // Ids start at 1, so a handle with id 0 or no registry erases nothing.
  if (const auto r = registry_.lock()) r->listeners.erase(id_);
  registry_.reset();
  id_ = 0;
}

bool TSettingsModel::TSubscription::Active() const {
  const auto r = registry_.lock();
  return r && r->listeners.count(id_) > 0;
}

TSettingsModel::TSettingsModel() : registry_(std::make_shared<TSubscription::TRegistry>()) {}

TSettingsModel::~TSettingsModel() = default;

void TSettingsModel::Set(const TSettings& Values) {
  const TSettings before = values_;
  values_ = Values;
  // A listener may subscribe or end a subscription while hearing this: the
  // round goes to those present at its start that are still there.
  std::vector<int> ids;
  ids.reserve(registry_->listeners.size());
  for (const auto& [id, listener] : registry_->listeners) ids.push_back(id);
  // A local copy of the pointer keeps the map alive for the whole round.
  const auto registry = registry_;
  for (int id : ids) {
    const auto it = registry->listeners.find(id);
    if (it == registry->listeners.end()) continue;
    // Holding its own reference keeps the listener alive even when it ends its own subscription
    // while running.
    const std::shared_ptr<TListener> listener = it->second;
    (*listener)(values_, before);
  }
}

TSettingsModel::TSubscription TSettingsModel::Subscribe(TListener Listener, bool ApplyNow) {
  const int id = registry_->next++;
  auto listener = std::make_shared<TListener>(std::move(Listener));
  registry_->listeners.emplace(id, listener);
  TSubscription s(registry_, id);
  // The listener is registered before this call, so a Set made from inside it reaches it as well.
  if (ApplyNow) (*listener)(values_, values_);
  return s;
}

}  // namespace kadrin
