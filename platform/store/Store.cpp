/*
 * Answers update and review requests from scripted values, a file or settings, and hands each
 * answer out through an Operation whose shared state is completed later. A review runs in a fixed
 * order: RequestReviewFlow gives a serial, LaunchReviewFlow takes it and keeps the operation's
 * state in reviewOpen_, and CloseReview marks that state done. While reviewOpen_ is set, a second
 * launch is refused. Each request adds its name to calls_ before anything can turn it down.
 */
#include "platform/store/Store.h"

#include <stdexcept>

#include "platform/engine/FileUtil.h"
#include "platform/engine/Log.h"
#include "platform/engine/SettingsJson.h"
#include "platform/engine/Text.h"
#include "platform/settings/ServiceSettings.h"

namespace hummbox::store {

using settings::ReadBool;
using settings::ReadNumber;
using settings::ReadString;

// Both flags depend on the tests above them: with immediateAllowed and needsAssetPackDeletion set
// on an available update, Immediate() is refused and Immediate(true) is allowed.
bool AppUpdateInfo::IsUpdateTypeAllowed(const AppUpdateOptions& options) const {
  if (availability != UpdateAvailability::UpdateAvailable) return false;
  if (needsAssetPackDeletion && !options.allowAssetPackDeletion) return false;
  return options.type == AppUpdateType::Immediate ? immediateAllowed : flexibleAllowed;
}

AppUpdateInfo AppUpdateInfo::FromJson(const nlohmann::json& j) {
  AppUpdateInfo info;
  if (!j.is_object()) return info;
  info.availability =
      ReadBool(j, "available", false) ? UpdateAvailability::UpdateAvailable : UpdateAvailability::UpdateNotAvailable;
  double code = ReadNumber(j, "versionCode", 0);
  // The range is checked before the cast because converting a double that does not fit an int is
  // undefined. So -1 and 3000000000 become 0, and 42.9 becomes 42.
  info.availableVersionCode = code >= 0 && code <= 2147483647.0 ? static_cast<int>(code) : 0;
  info.immediateAllowed = ReadBool(j, "immediateAllowed", false);
  info.flexibleAllowed = ReadBool(j, "flexibleAllowed", false);
  info.needsAssetPackDeletion = ReadBool(j, "needsAssetPackDeletion", false);
  return info;
}

// The section is copied once, so later changes to the settings do not reach this Store. Section
// returns an object even when nothing is found, which settings_.value relies on, since it throws
// on other types.
Store::Store(engine::Device& device)
    : device_(device), settings_(settings::ServiceSettings::Of(device).Section("store")) {
  updateError_ = ReadString(settings_.value("update", nlohmann::json::object()), "error");
  reviewRequestError_ = ReadString(settings_, "reviewRequestError");
  reviewLaunchError_ = ReadString(settings_, "reviewLaunchError");
}

Store& Store::Of(engine::Device& device) {
  if (auto* s = device.FindService<Store>()) return *s;
  return device.AddService<Store>(device);
}

void Store::Later(std::function<void()> fn) {
  device_.After(0, true, std::move(fn));
}

// The callback holds the shared state rather than the Operation, so the caller may drop its handle
// before the timer fires. Until then Error() reads kNoError even for a request that will fail, so
// callers must wait for IsDone() first. An empty error means success.
template <class T>
Operation<T> Store::Finish(std::string error, T result) {
  Operation<T> op;
  auto state = op.state();
  Later([state, error = std::move(error), result = std::move(result)] {
    state->error = error.empty() ? kNoError : error;
    state->result = result;
    state->done = true;
  });
  return op;
}

// The update file is read again for each request, so one dropped in while the game runs is seen by
// the next request. If it does not parse to an object, the settings answer instead.
AppUpdateInfo Store::CurrentUpdate() const {
  if (scriptedUpdate_) return *scriptedUpdate_;
  // A file beside the device's data wins over the shipped settings: the backend can drop it there.
  if (auto text = engine::ReadWholeFile(device_.app().persistentDataPath() / kUpdateFileName)) {
    auto parsed = engine::SettingsJson::Parse(*text);
    if (!parsed.outOfRange.empty())
      device_.log().Warning(std::string("[Store] ") + kUpdateFileName + ": " + parsed.OutOfRangeNote());
    if (parsed.ok() && parsed.doc.is_object()) return AppUpdateInfo::FromJson(parsed.doc);
    device_.log().Warning(std::string("[Store] Ignoring an unreadable ") + kUpdateFileName + ".");
  }
  return AppUpdateInfo::FromJson(settings_.value("update", nlohmann::json::object()));
}

Operation<AppUpdateInfo> Store::RequestUpdateInfo() {
  calls_.push_back("RequestUpdateInfo");
  // Empty and kNoError both mean no error, so a scripted error can be cleared with either.
  if (!updateError_.empty() && updateError_ != kNoError) return Finish(updateError_, AppUpdateInfo{});
  return Finish(std::string(), CurrentUpdate());
}

Operation<Nothing> Store::StartUpdate(const AppUpdateInfo& info, const AppUpdateOptions& options) {
  calls_.push_back("StartUpdate");
  if (!info.IsUpdateTypeAllowed(options)) return Finish(std::string("UpdateNotAllowed"), Nothing{});
  // A desktop build has no installer of its own: the details page says where the new build is.
  device_.log().Info("[Store] Update started: opening the app-details page.");
  device_.app().OpenURL(AppDetailsWebUrl());
  return Finish(std::string(), Nothing{});
}

Operation<ReviewInfo> Store::RequestReviewFlow() {
  calls_.push_back("RequestReviewFlow");
  if (!reviewRequestError_.empty() && reviewRequestError_ != kNoError) return Finish(reviewRequestError_, ReviewInfo{});
  // Serials start at 1, so the 0 of a default or failed ReviewInfo is recognised and rejected by
  // LaunchReviewFlow.
  return Finish(std::string(), ReviewInfo{nextReview_++});
}

Operation<Nothing> Store::LaunchReviewFlow(const ReviewInfo& info) {
  calls_.push_back("LaunchReviewFlow");
  if (!reviewLaunchError_.empty() && reviewLaunchError_ != kNoError) return Finish(reviewLaunchError_, Nothing{});
  if (info.serial <= 0) return Finish(std::string("InvalidRequest"), Nothing{});
  if (reviewOpen_) return Finish(std::string("ReviewAlreadyOpen"), Nothing{});
  Operation<Nothing> op;
  if (!reviewPresenter_) {
    // Nobody to show it to: the flow ends as if the player closed it at once.
    auto state = op.state();
    Later([state] { state->done = true; });
    return op;
  }
  // Set before ShowReview: a presenter that calls CloseReview from inside it would otherwise find
  // no open review, and the operation would never finish.
  reviewOpen_ = op.state();
  reviewPresenter_->ShowReview();
  return op;
}

void Store::CloseReview(int stars) {
  if (!reviewOpen_) return;
  // Taken out of reviewOpen_ before HideReview runs, so a presenter that calls CloseReview again
  // from there returns at once. The state is marked done last, when the dialog is hidden and the
  // rating stored.
  auto state = std::move(reviewOpen_);
  reviewOpen_.reset();
  if (reviewPresenter_) reviewPresenter_->HideReview();
  // Any other value, 0 included, still closes the review but leaves the earlier lastRating_ in
  // place.
  if (stars >= 1 && stars <= 5) {
    lastRating_ = stars;
    device_.log().Info(engine::text::Format("[Store] Rated {0} of 5.", stars));
  }
  state->done = true;
}

std::string Store::AppDetailsLink() const {
  const std::string fallback = "store://details?id={0}";
  std::string pattern = ReadString(settings_, "detailsLink", fallback);
  try {
    return engine::text::Format(pattern, device_.app().identifier());
  } catch (const std::invalid_argument&) {
    device_.log().Warning("[Store] The detailsLink setting is not a valid pattern; using the default.");
    return engine::text::Format(fallback, device_.app().identifier());
  }
}

std::string Store::AppDetailsWebUrl() const {
  std::string host = ReadString(settings_, "webHost", "https://store.hummbox.invalid");
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + "/store/apps/details?id=" + device_.app().identifier();
}

void Store::OpenAppDetails() {
  calls_.push_back("OpenAppDetails");
  device_.app().OpenURL(AppDetailsLink());
}

}  // namespace hummbox::store
