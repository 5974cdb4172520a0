#include <gtest/gtest.h>

#include "platform/engine/FileUtil.h"
#include "platform/engine/Party.h"
#include "platform/settings/ServiceSettings.h"
#include "platform/store/Store.h"

using namespace hummbox;
using store::AppUpdateInfo;
using store::AppUpdateOptions;
using store::Store;

namespace {

class StoreTest : public ::testing::Test {
 protected:
  Store& Make(nlohmann::json section = nlohmann::json::object()) {
    settings::ServiceSettings::Of(dev).Override("store", std::move(section));
    return Store::Of(dev);
  }
  template <class T>
  void Await(const store::Operation<T>& op) {
    for (int i = 0; i < 10 && !op.IsDone(); ++i) party.StepFrame();
    ASSERT_TRUE(op.IsDone());
  }
  engine::Party party;
  engine::Device& dev = party.AddDevice("phone");
};

TEST(AppUpdateInfoTest, UpdateTypeIsAllowedOnlyWhenAvailableAndPermitted) {
  struct Case {
    const char* json;
    AppUpdateOptions options;
    bool allowed;
  } cases[] = {
      {R"({"available":true,"immediateAllowed":true})", AppUpdateOptions::Immediate(), true},
      {R"({"available":true,"flexibleAllowed":true})", AppUpdateOptions::Immediate(), false},
      {R"({"available":true,"flexibleAllowed":true})", AppUpdateOptions::Flexible(), true},
      {R"({"available":false,"immediateAllowed":true})", AppUpdateOptions::Immediate(), false},
      {R"({"available":true,"immediateAllowed":true,"needsAssetPackDeletion":true})", AppUpdateOptions::Immediate(),
       false},
      {R"({"available":true,"immediateAllowed":true,"needsAssetPackDeletion":true})", AppUpdateOptions::Immediate(true),
       true},
      {R"({"available":"yes","immediateAllowed":true})", AppUpdateOptions::Immediate(), false},  // wrong type: default
  };
  for (const auto& c : cases)
    EXPECT_EQ(AppUpdateInfo::FromJson(nlohmann::json::parse(c.json)).IsUpdateTypeAllowed(c.options), c.allowed)
        << c.json;
}

TEST_F(StoreTest, UpdateAnswerComesFromTheDataFileThenTheSettingsOnALaterFrame) {
  auto& s = Make({{"update", {{"available", true}, {"immediateAllowed", true}, {"versionCode", 7}}}});
  auto op = s.RequestUpdateInfo();
  EXPECT_FALSE(op.IsDone());
  Await(op);
  EXPECT_EQ(op.Error(), store::kNoError);
  EXPECT_EQ(op.GetResult().availableVersionCode, 7);
  EXPECT_TRUE(op.GetResult().IsUpdateTypeAllowed(AppUpdateOptions::Immediate()));

  std::string err;
  ASSERT_TRUE(engine::WriteFileAtomically(dev.app().persistentDataPath() / Store::kUpdateFileName,
                                          R"({"available": false})", err));
  auto fromFile = s.RequestUpdateInfo();
  Await(fromFile);
  EXPECT_EQ(fromFile.GetResult().availability, store::UpdateAvailability::UpdateNotAvailable);

  s.ScriptUpdateError("ApiNotAvailable");
  auto failed = s.RequestUpdateInfo();
  Await(failed);
  EXPECT_EQ(failed.Error(), "ApiNotAvailable");
}

TEST_F(StoreTest, StartingAnImmediateUpdateOpensTheDetailsPage) {
  auto& s = Make({{"webHost", "https://apps.example.org/"}, {"detailsLink", "shop://details?id={0}"}});
  EXPECT_EQ(s.AppDetailsLink(), "shop://details?id=com.hummbox.game");
  EXPECT_EQ(s.AppDetailsWebUrl(), "https://apps.example.org/store/apps/details?id=com.hummbox.game");
  AppUpdateInfo info = AppUpdateInfo::FromJson({{"available", true}, {"immediateAllowed", true}});
  Await(s.StartUpdate(info, AppUpdateOptions::Immediate()));
  EXPECT_EQ(dev.app().lastOpenedUrl(), s.AppDetailsWebUrl());
  s.OpenAppDetails();
  EXPECT_EQ(dev.app().lastOpenedUrl(), "shop://details?id=com.hummbox.game");
}

TEST_F(StoreTest, AMalformedDetailsLinkFallsBackToTheDefault) {
  auto& s = Make({{"detailsLink", "x{99999999999999999999999}"}});
  EXPECT_EQ(s.AppDetailsLink(), "store://details?id=com.hummbox.game");
}

TEST_F(StoreTest, ReviewFlowErrorsCarryTheirNames) {
  auto& s = Make({{"reviewRequestError", "ErrorRequestingFlow"}});
  auto request = s.RequestReviewFlow();
  Await(request);
  EXPECT_EQ(request.Error(), "ErrorRequestingFlow");

  s.ScriptReviewRequestError("");
  s.ScriptReviewLaunchError("ErrorLaunchingFlow");
  auto ok = s.RequestReviewFlow();
  Await(ok);
  EXPECT_TRUE(ok.IsSuccessful());
  auto launch = s.LaunchReviewFlow(ok.GetResult());
  Await(launch);
  EXPECT_EQ(launch.Error(), "ErrorLaunchingFlow");
  EXPECT_EQ(s.calls(), (std::vector<std::string>{"RequestReviewFlow", "RequestReviewFlow", "LaunchReviewFlow"}));
}

TEST_F(StoreTest, LaunchedReviewWaitsForTheDialogToClose) {
  struct Presenter : store::ReviewPresenter {
    int shown = 0, hidden = 0;
    void ShowReview() override { ++shown; }
    void HideReview() override { ++hidden; }
  } presenter;
  auto& s = Make();
  s.SetReviewPresenter(&presenter);
  auto info = s.RequestReviewFlow();
  Await(info);
  auto launch = s.LaunchReviewFlow(info.GetResult());
  party.StepFrames(30);
  EXPECT_FALSE(launch.IsDone());
  EXPECT_TRUE(s.IsReviewOpen());
  auto second = s.LaunchReviewFlow(info.GetResult());
  Await(second);
  EXPECT_EQ(second.Error(), "ReviewAlreadyOpen");
  s.CloseReview(4);
  EXPECT_TRUE(launch.IsSuccessful());
  EXPECT_EQ(s.lastRating(), 4);
  EXPECT_EQ(presenter.shown, 1);
  EXPECT_EQ(presenter.hidden, 1);
  s.SetReviewPresenter(nullptr);
}

}  // namespace
