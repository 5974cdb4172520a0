/*
 * Plays the part of an ads SDK with timers and scripted outcomes. Initialize must have taken
 * effect before a load is accepted; a load then takes the next queued script and settles its unit
 * or banner after a delay. For full-screen ads, Show uses up the ready unit and Present puts the
 * ad in onScreen_, which both full-screen formats share, so one is up at a time. CountdownOver and
 * Close finish that ad, and its serial keeps timers left from an earlier ad from touching a later
 * one. Timers go through Later, which drops them once the SDK is gone.
 */
#include "platform/ads/AdsSdk.h"

#include <algorithm>
#include <climits>

#include "platform/engine/EnumNames.h"
#include "platform/settings/ServiceSettings.h"

namespace hummbox::ads {

using settings::ReadBool;
using settings::ReadNumber;
using settings::ReadString;

std::string_view FormatName(AdFormat format) {
  // The names stand in the order of AdFormat's values, so a new format needs its name at the same
  // place.
  static constexpr std::string_view kNames[] = {"Interstitial", "Rewarded", "Banner"};
  return engine::EnumName(kNames, format, "Unknown");
}

namespace {
ErrorInfo Error(ErrorCode code) {
  switch (code) {
    case ErrorCode::NoFill:
      return {code, "No advertisement is available right now."};
    case ErrorCode::NetworkError:
      return {code, "The advertisement could not be fetched."};
    case ErrorCode::NotInitialized:
      return {code, "The ads SDK has not started."};
    case ErrorCode::InvalidAdUnit:
      return {code, "The ad unit is not configured for this format."};
    case ErrorCode::NotReady:
      return {code, "The advertisement is not loaded."};
    case ErrorCode::AlreadyShowing:
      return {code, "Another advertisement is on screen."};
    case ErrorCode::DisplayFailed:
      return {code, "The advertisement could not be shown."};
  }
  return {code, "Unknown error."};
}
}  // namespace

// A missing key falls back to the default already held in the struct. Both durations are kept
// within 0 to 3600 seconds: -2 becomes 0 and 9000 becomes 3600.
AdsSettings AdsSettings::FromJson(const nlohmann::json& s) {
  AdsSettings a;
  a.sdkKey = ReadString(s, "sdkKey");
  a.interstitialUnitId = ReadString(s, "interstitialUnitId");
  a.rewardedUnitId = ReadString(s, "rewardedUnitId");
  a.bannerUnitId = ReadString(s, "bannerUnitId");
  a.countryCode = ReadString(s, "countryCode", a.countryCode);
  a.testMode = ReadBool(s, "testMode", a.testMode);
  a.loadSeconds = std::clamp(ReadNumber(s, "loadSeconds", a.loadSeconds), 0.0, 3600.0);
  a.countdownSeconds = std::clamp(ReadNumber(s, "countdownSeconds", a.countdownSeconds), 0.0, 3600.0);
  a.revenue = std::max(0.0, ReadNumber(s, "revenue", a.revenue));
  a.rewardLabel = ReadString(s, "rewardLabel", a.rewardLabel);
  // Clamped while still a double, because converting a value beyond int's range is undefined. The
  // fraction is cut off, so 2.9 gives 2.
  a.rewardAmount = static_cast<int>(std::clamp(ReadNumber(s, "rewardAmount", a.rewardAmount), 0.0, double(INT_MAX)));
  return a;
}

AdsSettings AdsSettings::ForDevice(engine::Device& device) {
  return FromJson(settings::ServiceSettings::Of(device).Section("ads"));
}

// Full-screen formats ------------------------------------------------------------------------

void FullscreenAds::Load(const std::string& unitId) {
  // A refused load leaves units_ untouched. Before the SDK has started, the error is
  // NotInitialized even when the unit is wrong too.
  if (!sdk_.initialized_ || !sdk_.IsConfiguredUnit(format_, unitId)) {
    ErrorInfo e = Error(sdk_.initialized_ ? ErrorCode::InvalidAdUnit : ErrorCode::NotInitialized);
    sdk_.Later(0, [this, unitId, e] { LoadFailed(unitId, e); });
    return;
  }
  UnitState& state = units_[unitId];
  // The load under way answers this call as well, with a single event.
  if (state == UnitState::Loading) return;
  // A ready unit reports Loaded again without a new wait and without using up a script.
  if (state == UnitState::Ready) {
    sdk_.Later(0, [this, unitId] { Loaded(unitId, sdk_.InfoFor(format_, unitId)); });
    return;
  }
  state = UnitState::Loading;
  // The script is taken when the load is asked for, not when it ends, so queued outcomes follow
  // the order of the calls.
  LoadScript script = sdk_.NextLoad(format_);
  sdk_.Later(sdk_.settings_.loadSeconds, [this, unitId, script] {
    // The state changes before the event, so a Loaded handler can call Show at once and a
    // LoadFailed handler can call Load again.
    units_[unitId] = script.succeeds ? UnitState::Ready : UnitState::Idle;
    if (script.succeeds)
      Loaded(unitId, sdk_.InfoFor(format_, unitId));
    else
      LoadFailed(unitId, Error(script.error));
  });
}

bool FullscreenAds::IsReady(const std::string& unitId) const {
  auto it = units_.find(unitId);
  return it != units_.end() && it->second == UnitState::Ready;
}

void FullscreenAds::Show(const std::string& unitId) {
  AdInfo info = sdk_.InfoFor(format_, unitId);
  // An ad of either full-screen format blocks this one. The refused unit keeps its state, so one
  // that was ready can still be shown later, and no display script is used up.
  if (!IsReady(unitId) || sdk_.onScreen_) {
    ErrorInfo e = Error(sdk_.onScreen_ ? ErrorCode::AlreadyShowing : ErrorCode::NotReady);
    sdk_.Later(0, [this, unitId, e, info] { DisplayFailed(unitId, e, info); });
    return;
  }
  units_[unitId] = UnitState::Idle;  // an advertisement is shown once, whatever happens to it
  DisplayScript script;
  if (auto& q = sdk_.displayScripts_[format_]; !q.empty()) {
    script = q.front();
    q.pop_front();
  }
  // A scripted failure never reaches onScreen_, so no Hidden follows, and the unit must be loaded
  // again.
  if (script.kind == DisplayScript::Kind::Fail) {
    sdk_.Later(0, [this, unitId, info] { DisplayFailed(unitId, Error(ErrorCode::DisplayFailed), info); });
    return;
  }
  // Set before Present, which reads it to plan the click and the early close.
  sdk_.onScreenScript_ = script;
  sdk_.Present(format_, unitId);
}

// Banners ------------------------------------------------------------------------------------

void Banners::Create(const std::string& unitId, BannerPosition position) {
  if (!sdk_.initialized_ || !sdk_.IsConfiguredUnit(AdFormat::Banner, unitId)) {
    ErrorInfo e = Error(sdk_.initialized_ ? ErrorCode::InvalidAdUnit : ErrorCode::NotInitialized);
    sdk_.Later(0, [this, unitId, e] { LoadFailed(unitId, e); });
    return;
  }
  // The entry exists from here on, so Show, Hide and SetBackgroundColor work while the load runs.
  // Creating an existing banner again keeps its colour and flags.
  BannerState& b = banners_[unitId];
  b.unitId = unitId;
  b.position = position;
  LoadScript script = sdk_.NextLoad(AdFormat::Banner);
  sdk_.Later(sdk_.settings_.loadSeconds, [this, unitId, script] {
    auto it = banners_.find(unitId);
    if (it == banners_.end()) return;  // destroyed while loading
    if (!script.succeeds) {
      LoadFailed(unitId, Error(script.error));
      return;
    }
    it->second.loaded = true;
    // A banner already on show earns now; one shown by a Loaded handler earns through Show.
    if (it->second.visible) PayIfShown(it->second);
    Loaded(unitId, sdk_.InfoFor(AdFormat::Banner, unitId));
  });
}

void Banners::SetBackgroundColor(const std::string& unitId, engine::Color color) {
  if (auto it = banners_.find(unitId); it != banners_.end()) it->second.background = color;
}

void Banners::Show(const std::string& unitId) {
  auto it = banners_.find(unitId);
  // Showing a visible banner again pays nothing, but Hide followed by Show counts as a new
  // impression.
  if (it == banners_.end() || it->second.visible) return;
  it->second.visible = true;
  PayIfShown(it->second);
}

void Banners::Hide(const std::string& unitId) {
  if (auto it = banners_.find(unitId); it != banners_.end()) it->second.visible = false;
}

void Banners::Destroy(const std::string& unitId) {
  banners_.erase(unitId);
}

// Called both when a load ends and when the banner is shown; whichever comes second pays. With a
// load of 0.5 seconds and Show after 0.2, the payment follows the load's end.
void Banners::PayIfShown(BannerState& b) {
  if (!b.loaded || !b.visible) return;
  // The timer gets a copy of the id, since the banner may be destroyed before it runs.
  std::string unitId = b.unitId;
  sdk_.Later(0, [this, unitId] { RevenuePaid(unitId, sdk_.InfoFor(AdFormat::Banner, unitId)); });
}

void Banners::Click(const std::string& unitId) {
  auto it = banners_.find(unitId);
  if (it == banners_.end() || !it->second.loaded || !it->second.visible || it->second.expanded) return;
  // Set at once although the events come later, so a second click before Collapse is ignored.
  it->second.expanded = true;
  AdInfo info = sdk_.InfoFor(AdFormat::Banner, unitId);
  sdk_.Later(0, [this, unitId, info] {
    Clicked(unitId, info);
    Expanded(unitId, info);
  });
}

void Banners::Collapse(const std::string& unitId) {
  auto it = banners_.find(unitId);
  if (it == banners_.end() || !it->second.expanded) return;
  it->second.expanded = false;
  AdInfo info = sdk_.InfoFor(AdFormat::Banner, unitId);
  sdk_.Later(0, [this, unitId, info] { Collapsed(unitId, info); });
}

// The pointer stays valid while other banners come and go, but not after Destroy for this unit.
const BannerState* Banners::Find(const std::string& unitId) const {
  auto it = banners_.find(unitId);
  return it == banners_.end() ? nullptr : &it->second;
}

// The SDK ------------------------------------------------------------------------------------

AdsSdk::AdsSdk(engine::Device& device, AdsSettings settings)
    : device_(device),
      settings_(std::move(settings)),
      interstitial_(*this, AdFormat::Interstitial),
      rewarded_(*this, AdFormat::Rewarded),
      banners_(*this) {}

AdsSdk::~AdsSdk() {
  *alive_ = false;
}

AdsSdk& AdsSdk::Of(engine::Device& device) {
  if (auto* s = device.FindService<AdsSdk>()) return *s;
  return device.AddService<AdsSdk>(device, AdsSettings::ForDevice(device));
}

double AdsSdk::NowReal() const {
  return device_.time().unscaledTime();
}

void AdsSdk::Later(double seconds, std::function<void()> fn) {
  // The timer holds the flag weakly and checks it before running fn, because the callbacks passed
  // in use the SDK or its members by reference.
  std::weak_ptr<bool> alive = alive_;
  device_.After(seconds, true, [alive, fn = std::move(fn)] {
    if (auto a = alive.lock(); a && *a) fn();
  });
}

void AdsSdk::Initialize() {
  if (initialized_ || initializing_) return;
  initializing_ = true;
  Later(0, [this] {
    // Set before the event, so a handler of SdkInitialized can start loading straight away.
    initialized_ = true;
    SdkInitialized(SdkConfiguration{settings_.countryCode, settings_.testMode});
  });
}

LoadScript AdsSdk::NextLoad(AdFormat format) {
  auto& q = loadScripts_[format];
  // With nothing queued the default script applies, which is a successful load.
  if (q.empty()) return {};
  LoadScript s = q.front();
  q.pop_front();
  return s;
}

bool AdsSdk::IsConfiguredUnit(AdFormat format, const std::string& unitId) const {
  // Without this check an empty id would match a format whose unit was left unset.
  if (unitId.empty()) return false;
  switch (format) {
    case AdFormat::Interstitial:
      return unitId == settings_.interstitialUnitId;
    case AdFormat::Rewarded:
      return unitId == settings_.rewardedUnitId;
    case AdFormat::Banner:
      return unitId == settings_.bannerUnitId;
  }
  return false;
}

AdInfo AdsSdk::InfoFor(AdFormat format, const std::string& unitId) const {
  AdInfo info;
  info.adUnitIdentifier = unitId;
  info.format = format;
  info.revenue = settings_.revenue;
  return info;
}

void AdsSdk::Present(AdFormat format, const std::string& unitId) {
  HouseAd ad;
  ad.serial = nextSerial_++;
  ad.format = format;
  ad.unitId = unitId;
  ad.shownAt = NowReal();
  // An ad shown at 12.0 with a countdown of 5 seconds ends it at 17.0.
  ad.countdownEnds = ad.shownAt + settings_.countdownSeconds;
  // A rewarded advertisement may be left at any time (without its reward); an interstitial
  // only once its countdown is over.
  ad.closeAllowed = format == AdFormat::Rewarded;
  onScreen_ = ad;
  if (presenter_) presenter_->ShowHouseAd(*onScreen_);

  // Copied for the callbacks below, since Close clears the member.
  DisplayScript script = onScreenScript_.value_or(DisplayScript{});
  std::uint64_t serial = ad.serial;
  FullscreenAds& ads = FormatAds(format);
  AdInfo info = InfoFor(format, unitId);
  Later(0, [this, &ads, serial, unitId, info, script] {
    ads.Displayed(unitId, info);
    ads.RevenuePaid(unitId, info);
    // A handler of the two events above may have closed this ad or brought up another, so the
    // click needs the same serial.
    if (script.click && onScreen_ && onScreen_->serial == serial) ClickAd();
  });
  Later(settings_.countdownSeconds, [this, serial] { CountdownOver(serial); });
  // This close does not ask closeAllowed. With closeAfter 2 and a countdown of 5, the ad goes at 2
  // seconds, and the countdown timer at 5 no longer finds its serial, so no reward is given.
  if (script.kind == DisplayScript::Kind::CloseEarly) Later(script.closeAfter, [this, serial] { Close(serial); });
}

void AdsSdk::CountdownOver(std::uint64_t serial) {
  if (!onScreen_ || onScreen_->serial != serial) return;
  onScreen_->closeAllowed = true;
  // Copied because a RewardReceived handler may close the ad and empty onScreen_.
  std::string unitId = onScreen_->unitId;
  AdFormat format = onScreen_->format;
  if (format == AdFormat::Rewarded) {
    onScreen_->rewardEarned = true;
    rewarded_.RewardReceived(unitId, Reward{settings_.rewardLabel, settings_.rewardAmount}, InfoFor(format, unitId));
  }
  // Checked again after the reward event; if the ad is still up, the presenter gets it anew with
  // its close permission and reward flag updated.
  if (onScreen_ && onScreen_->serial == serial && presenter_) presenter_->ShowHouseAd(*onScreen_);
  if (onScreenScript_ && onScreenScript_->kind == DisplayScript::Kind::Watch) Close(serial);
}

bool AdsSdk::CloseAd() {
  if (!onScreen_ || !onScreen_->closeAllowed) return false;
  Close(onScreen_->serial);
  return true;
}

void AdsSdk::ClickAd() {
  if (!onScreen_) return;
  FullscreenAds& ads = FormatAds(onScreen_->format);
  std::string unitId = onScreen_->unitId;
  // Built now, so the click is still reported if the ad closes before the next frame.
  AdInfo info = InfoFor(onScreen_->format, unitId);
  Later(0, [&ads, unitId, info] { ads.Clicked(unitId, info); });
}

void AdsSdk::Close(std::uint64_t serial) {
  if (!onScreen_ || onScreen_->serial != serial) return;
  // The copy and the duplicate flag are taken before the resets below wipe them. Clearing the
  // state before Hidden is raised lets a handler show the next ad, if it is ready.
  HouseAd ad = *onScreen_;
  bool twice = onScreenScript_ && onScreenScript_->duplicateHidden;
  onScreen_.reset();
  onScreenScript_.reset();
  if (presenter_) presenter_->HideHouseAd();
  FullscreenAds& ads = FormatAds(ad.format);
  AdInfo info = InfoFor(ad.format, ad.unitId);
  Later(0, [&ads, ad, info, twice] {
    ads.Hidden(ad.unitId, info);
    if (twice) ads.Hidden(ad.unitId, info);
  });
}

}  // namespace hummbox::ads
