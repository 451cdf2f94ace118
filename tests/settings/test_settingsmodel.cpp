// The settings model: every subscriber hears each Set, in the order it
// subscribed, until its handle goes; one may leave while the others hear.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "settings/settingsmodel.h"

namespace kadrin {
namespace {

TEST(SettingsModel, SubscribersHearEverySetUntilTheirHandleGoes) {
  TSettingsModel model;
  std::vector<int> heard;
  std::optional<TSettingsModel::TSubscription> second;
  auto first = model.Subscribe([&](const TSettings& Now, const TSettings& Before) {
    heard.push_back(Now.General.MaxArrangerTime);
    // The values before this Set come along: the first round is the
    // subscription itself, with nothing before it.
    heard.push_back(Before.General.MaxArrangerTime);
  });
  EXPECT_EQ(heard, (std::vector<int>{1800000, 1800000}));
  second = model.Subscribe(
      [&](const TSettings& Now, const TSettings&) {
        heard.push_back(-Now.General.MaxArrangerTime);
        // It leaves in the middle of a round; the round goes on.
        if (Now.General.MaxArrangerTime == 900000) second.reset();
      },
      false);

  TSettings s;
  s.General.MaxArrangerTime = 600000;
  heard.clear();
  model.Set(s);
  EXPECT_EQ(heard, (std::vector<int>{600000, 1800000, -600000}));
  EXPECT_EQ(model.Values().General.MaxArrangerTime, 600000);

  s.General.MaxArrangerTime = 900000;
  heard.clear();
  model.Set(s);
  model.Set(s);
  EXPECT_EQ(heard, (std::vector<int>{900000, 600000, -900000, 900000, 900000}));

  // A moved handle carries the subscription; the empty one ends nothing.
  TSettingsModel::TSubscription moved = std::move(first);
  EXPECT_FALSE(first.Active());
  EXPECT_TRUE(moved.Active());
  moved.Reset();
  heard.clear();
  model.Set(s);
  EXPECT_TRUE(heard.empty());
}

TEST(SettingsModel, AHandleMayOutliveItsModel) {
  TSettingsModel::TSubscription s;
  {
    TSettingsModel model;
    s = model.Subscribe([](const TSettings&, const TSettings&) {});
    EXPECT_TRUE(s.Active());
  }
  EXPECT_FALSE(s.Active());
  s.Reset();
}

}  // namespace
}  // namespace kadrin
