#pragma once
// The settings in force, and everybody who depends on them. Whoever shows or
// uses a value subscribes once; every Set hands the new values to all of
// them, so a window added later cannot be forgotten when the settings change.
//
// Threading: the owner's thread only.

#include <functional>
#include <map>
#include <memory>

#include "settings/settings.h"

namespace kadrin {

class TSettingsModel {
 public:
  // Now: the values just set. Before: those of the previous Set (equal to
  // Now when a subscriber is first brought in step).
  using TListener = std::function<void(const TSettings& Now, const TSettings& Before)>;

  // Ends its subscription when it goes.
  class TSubscription {
   public:
    TSubscription() = default;
    TSubscription(TSubscription&& Other) noexcept;
    TSubscription& operator=(TSubscription&& Other) noexcept;
    TSubscription(const TSubscription&) = delete;
    TSubscription& operator=(const TSubscription&) = delete;
    ~TSubscription();
    void Reset();
    bool Active() const;

   private:
    friend class TSettingsModel;
    struct TRegistry;
    TSubscription(std::weak_ptr<TRegistry> Registry, int Id)
        : registry_(std::move(Registry)), id_(Id) {}
    std::weak_ptr<TRegistry> registry_;
    int id_ = 0;
  };

  TSettingsModel();
  ~TSettingsModel();
  TSettingsModel(const TSettingsModel&) = delete;
  TSettingsModel& operator=(const TSettingsModel&) = delete;

  const TSettings& Values() const { return values_; }
  // Stores Values and tells every subscriber, in the order they subscribed,
  // also when nothing changed (applying is always safe to repeat).
  void Set(const TSettings& Values);
  // Listener hears every Set from now on until the handle goes, and with
  // ApplyNow the current values at once (a window made when the settings
  // are already in force).
  [[nodiscard]] TSubscription Subscribe(TListener Listener, bool ApplyNow = true);

 private:
  TSettings values_;
  std::shared_ptr<TSubscription::TRegistry> registry_;
};

}  // namespace kadrin
