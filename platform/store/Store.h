// Store: the app store's services on one device, a local stand-in: the in-app update check, the
// in-app review flow, and the app-details page.
//
//   auto op = store.RequestUpdateInfo();          // an operation, polled once per frame
//   co_await WaitUntil([&] { return op.IsDone(); });
//   if (op.Error() != store::kNoError) ...;       // the error code's name
//   if (op.GetResult().IsUpdateTypeAllowed(store::AppUpdateOptions::Immediate())) ...
//
// Operations finish on a later frame, with an error name or a result. The update answer comes,
// first found first, from "store-update.json" in the device's data folder (a small file the
// backend can serve), then from the "update" member of the "store" settings, else "no update".
// Starting an immediate update opens the app-details page where the new build is found.
// Launching the review flow shows a small review dialog through a ReviewPresenter; the
// operation finishes when the player closes it, whether or not they rated (as on a phone, the
// caller never learns the rating). With no presenter the dialog closes at once.
//
// Needs: platform/engine (Device services, timers, Application::OpenURL, Log), platform/settings.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Device.h"

namespace hummbox::store {

inline constexpr const char* kNoError = "NoError";

// An asynchronous store request: done on a later frame, with an error name or a result.
template <class T>
class Operation {
 public:
  struct State {
    bool done = false;
    std::string error = kNoError;
    T result{};
  };
  Operation() : state_(std::make_shared<State>()) {}
  explicit Operation(std::shared_ptr<State> s) : state_(std::move(s)) {}

  bool IsDone() const { return state_->done; }
  bool IsSuccessful() const { return state_->done && state_->error == kNoError; }
  // kNoError, or the error code's name; kNoError while running.
  const std::string& Error() const { return state_->error; }
  const T& GetResult() const { return state_->result; }
  const std::shared_ptr<State>& state() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

struct Nothing {};

enum class UpdateAvailability { Unknown, UpdateNotAvailable, UpdateAvailable, UpdateInProgress };
enum class AppUpdateType { Immediate, Flexible };

struct AppUpdateOptions {
  AppUpdateType type = AppUpdateType::Immediate;
  bool allowAssetPackDeletion = false;
  static AppUpdateOptions Immediate(bool allowAssetPackDeletion = false) {
    return {AppUpdateType::Immediate, allowAssetPackDeletion};
  }
  static AppUpdateOptions Flexible(bool allowAssetPackDeletion = false) {
    return {AppUpdateType::Flexible, allowAssetPackDeletion};
  }
};

struct AppUpdateInfo {
  UpdateAvailability availability = UpdateAvailability::UpdateNotAvailable;
  int availableVersionCode = 0;
  bool immediateAllowed = false;
  bool flexibleAllowed = false;
  bool needsAssetPackDeletion = false;  // the update removes asset packs

  bool IsUpdateTypeAllowed(const AppUpdateOptions& options) const;
  // {"available": bool, "versionCode": n, "immediateAllowed": bool, "flexibleAllowed": bool,
  //  "needsAssetPackDeletion": bool}; members left out keep their defaults.
  static AppUpdateInfo FromJson(const nlohmann::json& j);
};

struct ReviewInfo {
  int serial = 0;
};

// Draws the review dialog; the view calls Store::CloseReview when the player is done.
class ReviewPresenter {
 public:
  virtual ~ReviewPresenter() = default;
  virtual void ShowReview() = 0;
  virtual void HideReview() = 0;
};

class Store : public engine::Service {
 public:
  static constexpr const char* kUpdateFileName = "store-update.json";

  explicit Store(engine::Device& device);
  static Store& Of(engine::Device& device);

  Operation<AppUpdateInfo> RequestUpdateInfo();
  Operation<Nothing> StartUpdate(const AppUpdateInfo& info, const AppUpdateOptions& options);
  Operation<ReviewInfo> RequestReviewFlow();
  Operation<Nothing> LaunchReviewFlow(const ReviewInfo& info);

  // The app-details page in the store's own link scheme, and as a web address.
  std::string AppDetailsLink() const;
  std::string AppDetailsWebUrl() const;
  void OpenAppDetails();

  // The review dialog: open while a launched flow waits for the player.
  bool IsReviewOpen() const { return reviewOpen_ != nullptr; }
  // The player's answer: stars 1..5, or 0 for "not now". Finishes the launched flow.
  void CloseReview(int stars);
  int lastRating() const { return lastRating_; }
  void SetReviewPresenter(ReviewPresenter* presenter) { reviewPresenter_ = presenter; }

  // Test hooks ---------------------------------------------------------------------------
  void ScriptUpdate(AppUpdateInfo info) { scriptedUpdate_ = info; }
  void ScriptUpdateError(std::string name) { updateError_ = std::move(name); }
  void ScriptReviewRequestError(std::string name) { reviewRequestError_ = std::move(name); }
  void ScriptReviewLaunchError(std::string name) { reviewLaunchError_ = std::move(name); }
  // Every call made, by name ("RequestUpdateInfo", "StartUpdate", ...), oldest first.
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  template <class T>
  Operation<T> Finish(std::string error, T result);
  AppUpdateInfo CurrentUpdate() const;
  void Later(std::function<void()> fn);

  engine::Device& device_;
  nlohmann::json settings_;
  std::optional<AppUpdateInfo> scriptedUpdate_;
  std::string updateError_;
  std::string reviewRequestError_;
  std::string reviewLaunchError_;
  std::shared_ptr<Operation<Nothing>::State> reviewOpen_;
  ReviewPresenter* reviewPresenter_ = nullptr;
  int nextReview_ = 1;
  int lastRating_ = 0;
  std::vector<std::string> calls_;
};

}  // namespace hummbox::store
