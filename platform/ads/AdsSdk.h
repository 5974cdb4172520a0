// AdsSdk: the advertising SDK of one device, a local stand-in. It serves the game's own "house
// ads" in three formats: interstitial and rewarded (full screen) and a banner.
//
//   auto& sdk = ads::AdsSdk::Of(device);                   // units and key from the "ads" settings
//   sdk.SdkInitialized.Subscribe([&](const SdkConfiguration&) { sdk.interstitial().Load(unit); });
//   sdk.Initialize();
//   sdk.interstitial().Loaded.Subscribe(...);  ...  if (sdk.interstitial().IsReady(unit))
//   sdk.interstitial().Show(unit);
//
// Every event is raised on the device loop on a later frame, never inside the call that caused
// it. A load takes `loadSeconds` of real time. A shown advertisement is a full-screen overlay
// with a real-time countdown (`countdownSeconds`): an interstitial's close button appears when the
// countdown ends; a rewarded one can be closed at any time, and earns its reward only when the
// countdown ends. Closing raises `Hidden`. The overlay is drawn by a HouseAdPresenter.
//
// Per full-screen format, the events in the order an ad lives them: Loaded or LoadFailed; then
// on Show either DisplayFailed, or Displayed, RevenuePaid, (Clicked), (RewardReceived), Hidden.
// Banner: Loaded or LoadFailed, RevenuePaid when shown, Clicked with Expanded, Collapsed.
//
// Tests script what the stand-in does: load outcomes, display outcomes (watch to the end, close
// early, fail to display, stay open), and a duplicated Hidden event.
//
// Needs: platform/engine (Device services and real-time timers, Event, Math), platform/settings.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/engine/Device.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"

namespace hummbox::ads {

enum class AdFormat { Interstitial, Rewarded, Banner };
std::string_view FormatName(AdFormat format);

enum class ErrorCode {
  NoFill = 1,  // no advertisement to serve right now
  NetworkError = 2,
  NotInitialized = 3,  // the SDK has not started
  InvalidAdUnit = 4,   // the unit is not one of this format's configured units
  NotReady = 5,        // shown before it loaded
  AlreadyShowing = 6,  // another advertisement is on screen
  DisplayFailed = 7,
};

struct ErrorInfo {
  ErrorCode code = ErrorCode::NoFill;
  std::string message;
};

struct AdInfo {
  std::string adUnitIdentifier;
  AdFormat format = AdFormat::Interstitial;
  std::string networkName = "House";
  double revenue = 0;  // per impression, from the settings
};

struct Reward {
  std::string label;
  int amount = 0;
};

// What the SDK hands over when it has started.
struct SdkConfiguration {
  std::string countryCode;
  bool testMode = false;
};

// The "ads" settings section.
struct AdsSettings {
  std::string sdkKey;
  std::string interstitialUnitId;
  std::string rewardedUnitId;
  std::string bannerUnitId;
  std::string countryCode = "ZZ";  // reported in SdkConfiguration
  bool testMode = true;
  double loadSeconds = 0.5;     // real seconds a load takes
  double countdownSeconds = 5;  // real seconds before an interstitial may close / a reward is earned
  double revenue = 0;           // reported per impression
  std::string rewardLabel = "reward";
  int rewardAmount = 1;

  static AdsSettings FromJson(const nlohmann::json& section);
  // The device's "ads" section (see platform/settings).
  static AdsSettings ForDevice(engine::Device& device);
};

// The advertisement on screen.
struct HouseAd {
  std::uint64_t serial = 0;
  AdFormat format = AdFormat::Interstitial;
  std::string unitId;
  double shownAt = 0;        // real seconds of the device
  double countdownEnds = 0;  // real seconds of the device
  bool closeAllowed = false;
  bool rewardEarned = false;

  double SecondsLeft(double nowReal) const { return countdownEnds > nowReal ? countdownEnds - nowReal : 0; }
};

// Draws the house ad; the view calls AdsSdk::CloseAd and AdsSdk::ClickAd from its buttons.
class HouseAdPresenter {
 public:
  virtual ~HouseAdPresenter() = default;
  virtual void ShowHouseAd(const HouseAd& ad) = 0;
  virtual void HideHouseAd() = 0;
};

// How the stand-in answers the next load of a format.
struct LoadScript {
  bool succeeds = true;
  ErrorCode error = ErrorCode::NoFill;
};

// How the stand-in plays the next shown advertisement of a format.
struct DisplayScript {
  enum class Kind {
    StayOpen,    // waits for CloseAd (a player's press)
    Watch,       // closes itself as soon as it may (countdown over, reward earned)
    CloseEarly,  // closes after `closeAfter` real seconds, even before the countdown ends
    Fail,        // the display fails: DisplayFailed instead of Displayed
  } kind = Kind::StayOpen;
  double closeAfter = 0;
  bool click = false;            // the viewer clicks it once while it is up
  bool duplicateHidden = false;  // Hidden is raised twice (a misbehaving SDK)
};

class AdsSdk;

// One full-screen format's calls and events.
class FullscreenAds {
 public:
  engine::Event<const std::string&, const AdInfo&> Loaded;
  engine::Event<const std::string&, const ErrorInfo&> LoadFailed;
  engine::Event<const std::string&, const AdInfo&> Displayed;
  engine::Event<const std::string&, const ErrorInfo&, const AdInfo&> DisplayFailed;
  engine::Event<const std::string&, const AdInfo&> Clicked;
  engine::Event<const std::string&, const AdInfo&> RevenuePaid;
  engine::Event<const std::string&, const Reward&, const AdInfo&> RewardReceived;  // rewarded only
  engine::Event<const std::string&, const AdInfo&> Hidden;

  void Load(const std::string& unitId);
  bool IsReady(const std::string& unitId) const;
  void Show(const std::string& unitId);

  AdFormat format() const { return format_; }

 private:
  friend class AdsSdk;
  FullscreenAds(AdsSdk& sdk, AdFormat format) : sdk_(sdk), format_(format) {}
  enum class UnitState { Idle, Loading, Ready };
  AdsSdk& sdk_;
  AdFormat format_;
  std::map<std::string, UnitState> units_;
};

enum class BannerPosition { TopCenter, BottomCenter };

struct BannerState {
  std::string unitId;
  BannerPosition position = BannerPosition::BottomCenter;
  engine::Color background{0, 0, 0, 0};
  bool loaded = false;
  bool visible = false;
  bool expanded = false;
};

class Banners {
 public:
  engine::Event<const std::string&, const AdInfo&> Loaded;
  engine::Event<const std::string&, const ErrorInfo&> LoadFailed;
  engine::Event<const std::string&, const AdInfo&> Clicked;
  engine::Event<const std::string&, const AdInfo&> RevenuePaid;
  engine::Event<const std::string&, const AdInfo&> Expanded;
  engine::Event<const std::string&, const AdInfo&> Collapsed;

  // Creates the banner and starts loading it.
  void Create(const std::string& unitId, BannerPosition position);
  void SetBackgroundColor(const std::string& unitId, engine::Color color);
  void Show(const std::string& unitId);
  void Hide(const std::string& unitId);
  void Destroy(const std::string& unitId);
  // A player's click: Clicked and Expanded; Collapse closes the expanded view.
  void Click(const std::string& unitId);
  void Collapse(const std::string& unitId);
  const BannerState* Find(const std::string& unitId) const;

 private:
  friend class AdsSdk;
  explicit Banners(AdsSdk& sdk) : sdk_(sdk) {}
  void PayIfShown(BannerState& b);
  AdsSdk& sdk_;
  std::map<std::string, BannerState> banners_;
};

class AdsSdk : public engine::Service {
 public:
  AdsSdk(engine::Device& device, AdsSettings settings);
  ~AdsSdk() override;
  // The device's SDK, configured from its "ads" settings on first use.
  static AdsSdk& Of(engine::Device& device);

  engine::Event<const SdkConfiguration&> SdkInitialized;
  // Starts the SDK; SdkInitialized follows on the next frame. Later calls do nothing.
  void Initialize();
  bool IsInitialized() const { return initialized_; }

  FullscreenAds& interstitial() { return interstitial_; }
  FullscreenAds& rewarded() { return rewarded_; }
  Banners& banners() { return banners_; }
  const AdsSettings& settings() const { return settings_; }
  void Configure(AdsSettings settings) { settings_ = std::move(settings); }

  // The house ad on screen, or none; its view's buttons.
  const HouseAd* OnScreen() const { return onScreen_ ? &*onScreen_ : nullptr; }
  // Closes the ad on screen when it may close (always for a rewarded one); false otherwise.
  bool CloseAd();
  void ClickAd();
  void SetPresenter(HouseAdPresenter* presenter) { presenter_ = presenter; }
  double NowReal() const;

  // Test hooks ---------------------------------------------------------------------------
  void QueueLoad(AdFormat format, LoadScript script) { loadScripts_[format].push_back(script); }
  void QueueDisplay(AdFormat format, DisplayScript script) { displayScripts_[format].push_back(script); }

 private:
  friend class FullscreenAds;
  friend class Banners;

  // Runs `fn` on the device loop `seconds` of real time from now (0: next frame).
  void Later(double seconds, std::function<void()> fn);
  LoadScript NextLoad(AdFormat format);
  bool IsConfiguredUnit(AdFormat format, const std::string& unitId) const;
  AdInfo InfoFor(AdFormat format, const std::string& unitId) const;
  FullscreenAds& FormatAds(AdFormat format) { return format == AdFormat::Rewarded ? rewarded_ : interstitial_; }
  void Present(AdFormat format, const std::string& unitId);
  void CountdownOver(std::uint64_t serial);
  void Close(std::uint64_t serial);

  engine::Device& device_;
  AdsSettings settings_;
  bool initialized_ = false;
  bool initializing_ = false;
  FullscreenAds interstitial_;
  FullscreenAds rewarded_;
  Banners banners_;
  std::optional<HouseAd> onScreen_;
  std::optional<DisplayScript> onScreenScript_;
  std::uint64_t nextSerial_ = 1;
  HouseAdPresenter* presenter_ = nullptr;
  std::map<AdFormat, std::deque<LoadScript>> loadScripts_;
  std::map<AdFormat, std::deque<DisplayScript>> displayScripts_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace hummbox::ads
