// hummbox_services_demo: a lobby-like screen with two characters (one idle, one singing) and
// buttons that bring up the device services' overlays: an interstitial or rewarded house ad,
// the microphone permission dialog and the review dialog. init -> loop -> shutdown.
//
//   hummbox_services_demo [--screenshots DIR] [--size WxH]
//
// With --screenshots it runs headless on a manual clock and writes stage.png, house-ad.png,
// rewarded-ad.png, permission.png and review.png into DIR, each taken while that overlay is up.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/ads/AdsSdk.h"
#include "platform/anim/Camera.h"
#include "platform/anim/CharacterFigure.h"
#include "platform/anim/VirtualCamera.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/Party.h"
#include "platform/overlays/FigureStage.h"
#include "platform/overlays/HouseAdView.h"
#include "platform/overlays/OverlayWidgets.h"
#include "platform/overlays/PermissionDialogView.h"
#include "platform/overlays/ReviewDialogView.h"
#include "platform/permission/Permissions.h"
#include "platform/settings/ServiceSettings.h"
#include "platform/store/Store.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"

using namespace hummbox;

namespace {

// Both figures share this one controller. The state name "Singing" must match the string
// BuildLobby passes to the animator, so rename the two together.
std::shared_ptr<const anim::AnimatorController> Controller() {
  return std::make_shared<anim::AnimatorController>(anim::AnimatorController{
      "character", {{"Happy Idle", anim::Motion::Idle, 2.0f}, {"Singing", anim::Motion::Sing, 0.9f}}});
}

// Picks the channel and the unit id of the same format, so the two cannot be mixed up. When no ad
// is ready the call does nothing: a press before the first load, or between an ad's close and its
// reload, has no effect.
void ShowAd(engine::Device& d, ads::AdFormat format) {
  auto& sdk = ads::AdsSdk::Of(d);
  auto& ads = format == ads::AdFormat::Rewarded ? sdk.rewarded() : sdk.interstitial();
  const std::string& unit =
      format == ads::AdFormat::Rewarded ? sdk.settings().rewardedUnitId : sdk.settings().interstitialUnitId;
  if (ads.IsReady(unit)) ads.Show(unit);
}

void BuildLobby(engine::Device& d) {
  auto* cam = d.CreateObject("Main Camera")->AddComponent<anim::Camera>();
  cam->orthographicSize = 4;
  cam->background = {0.16f, 0.13f, 0.3f, 1};
  auto* rig = d.CreateObject("Rig")->AddComponent<anim::VirtualCamera>();
  rig->followOffset = {0, 1.2f, -10};
  rig->damping = 0.3f;

  auto controller = Controller();
  anim::FigureStyle pabu;
  anim::FigureStyle mira;
  mira.body = {0.3f, 0.75f, 0.55f, 1};
  mira.head = {0.85f, 0.7f, 0.55f, 1};
  auto* left = d.Instantiate(anim::MakeCharacterPrefab("Pabu", pabu, controller), nullptr, {-1.4f, -1, 0});
  auto* right = d.Instantiate(anim::MakeCharacterPrefab("Mira", mira, controller), nullptr, {1.4f, -1, 0});
  // The left figure gets no such call and stays in the controller's idle state. The fade takes a
  // tenth of a second.
  right->GetComponent<anim::Animator>()->CrossFadeInFixedTime("Singing", 0.1f);
  (void)left;
  // Puts the rig in place at once instead of leaving it to ease there through its damping. The
  // height 0.2 is the figures' -1 plus the follow offset's 1.2, and the depth is the offset's -10.
  rig->ForceCameraPosition({0, 0.2f, -10}, {});

  engine::GameObject* hud = d.CreateObject("Hud");
  hud->AddComponent<ui::Canvas>();
  hud->AddComponent<ui::CanvasScaler>()->referenceResolution = {1080, 1920};
  auto* title = overlays::Text(hud, "Title", "Party ABC123", 90, {1, 0.86f, 0.3f, 1}, true);
  ui::RectTransform::Of(title->gameObject()).Place({0.5f, 1}, {0, -120}, {1000, 140});
  auto* status = overlays::Text(hud, "Status", "Players: 2/4", 56, {0.9f, 0.9f, 0.97f, 1});
  ui::RectTransform::Of(status->gameObject()).Place({0.5f, 1}, {0, -250}, {1000, 90});

  // One row per button: object name, caption, action. The actions hold the device by reference, so
  // it must outlive the buttons; they belong to its own scene.
  struct Entry {
    const char* name;
    const char* caption;
    std::function<void()> run;
  } entries[] = {
      {"AdButton", "Show an ad", [&d] { ShowAd(d, ads::AdFormat::Interstitial); }},
      {"RewardButton", "Watch for a ticket", [&d] { ShowAd(d, ads::AdFormat::Rewarded); }},
      {"MicButton", "Allow the microphone",
       [&d] { permission::Permissions::Of(d).Request(permission::kRecordAudio, {}); }},
      {"RateButton", "Rate Hummbox",
       [&d] {
         auto& s = store::Store::Of(d);
         s.LaunchReviewFlow(store::ReviewInfo{1});
       }},
  };
  // Heights are in the canvas's 1080x1920 units, counted from the bottom edge. The four buttons
  // land at 520, 380, 240 and 100; with 120 of height in steps of 140, a gap of 20 is left between
  // them. A fifth row would land at -40, past the edge, so a new button needs a higher start.
  float y = 520;
  for (auto& e : entries) {
    ui::Button* b = overlays::TextButton(hud, e.name, e.caption, {0.2f, 0.62f, 0.4f, 1}, {1, 1, 1, 1}, e.run);
    ui::RectTransform::Of(b->gameObject()).Place({0.5f, 0}, {0, y}, {720, 120});
    y -= 140;
  }
}

// An empty shots folder means the interactive run. The default size is exactly half the canvas's
// reference resolution, so the layout keeps its proportions.
struct Options {
  std::string shots;
  int w = 540, h = 960;
};

// Shared by both ways of running; the caller holds a DeviceScope and has already added the screen.
// The settings file goes in first, because the ad settings are then taken from the device. The
// scene is loaded last, once the services and overlay views its buttons rely on are there.
void Install(engine::Device& d) {
  settings::ServiceSettings::Of(d).AddFile(engine::FindAsset("services.json"));
  auto& sdk = ads::AdsSdk::Of(d);
  sdk.Configure(ads::AdsSettings::ForDevice(d));
  // Keep one ad of each format loaded, as the game's front does.
  sdk.SdkInitialized.Subscribe([&sdk](const ads::SdkConfiguration&) {
    sdk.interstitial().Load(sdk.settings().interstitialUnitId);
    sdk.rewarded().Load(sdk.settings().rewardedUnitId);
  });
  // An ad that closes starts the load of its successor, under the unit id the event hands over, so
  // each format refills itself without a timer.
  sdk.interstitial().Hidden.Subscribe([&sdk](const std::string& u, const ads::AdInfo&) { sdk.interstitial().Load(u); });
  sdk.rewarded().Hidden.Subscribe([&sdk](const std::string& u, const ads::AdInfo&) { sdk.rewarded().Load(u); });
  // Comes after the subscriptions, so the first loads are not missed however soon the initialized
  // event is raised.
  sdk.Initialize();
  overlays::FigureStage::Install(d);
  overlays::HouseAdView::Install(d);
  overlays::ReviewDialogView::Install(d);
  overlays::PermissionDialogView::Install(d);
  d.scenes().Register("Lobby", BuildLobby);
  d.scenes().LoadSceneNow("Lobby");
}

// Runs one fixed script on a clock that moves only when stepped, so each picture is taken at a
// known moment. Returns 0 only when every picture was written.
int Screenshots(const Options& o) {
  engine::Party party(1.0 / 60.0);
  auto config = party.Config("services-demo");
  config.echoLog = true;
  engine::Device& d = party.AddDevice(config);
  ui::ScreenConfig sc;
  sc.width = o.w;
  sc.height = o.h;
  ui::Screen& screen = d.AddService<ui::Screen>(d, sc);
  {
    engine::DeviceScope scope(d);
    Install(d);
  }
  std::filesystem::create_directories(o.shots);
  auto shot = [&](const char* name) {
    auto path = std::filesystem::path(o.shots) / name;
    bool ok = screen.SaveScreenshot(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.string().c_str());
    return ok;
  };
  bool ok = true;
  // 72 frames of a sixtieth of a second. This gives the first ads time to load, as ShowAd does
  // nothing without one, and lets the singer's fade finish.
  party.StepSeconds(1.2);
  // The &= still calls shot after an earlier failure, so one picture that cannot be written does
  // not stop the others.
  ok &= shot("stage.png");

  ShowAd(d, ads::AdFormat::Interstitial);
  party.StepSeconds(2.2);  // mid-countdown: "Close in 3"
  ok &= shot("house-ad.png");
  // The ad has now been up for 2.2 + 3 = 5.2 seconds. With 3 showing at 2.2, the count runs out at
  // about 5, so it is over before the close.
  party.StepSeconds(3);
  ads::AdsSdk::Of(d).CloseAd();
  party.StepSeconds(1);

  ShowAd(d, ads::AdFormat::Rewarded);
  party.StepSeconds(6);  // countdown over: "Reward earned"
  ok &= shot("rewarded-ad.png");
  ads::AdsSdk::Of(d).CloseAd();
  party.StepSeconds(0.5);

  permission::Permissions::Of(d).Request(permission::kRecordAudio, {});
  party.StepSeconds(0.2);
  ok &= shot("permission.png");
  // Takes the dialog down without granting or denying, so that it does not stand in the review
  // picture.
  permission::Permissions::Of(d).AnswerDialog(permission::Answer::Dismissed);

  store::Store::Of(d).LaunchReviewFlow(store::ReviewInfo{1});
  party.StepSeconds(0.2);
  ok &= shot("review.png");
  store::Store::Of(d).CloseReview(0);
  return ok ? 0 : 1;
}

int Interactive(const Options& o) {
  engine::DeviceConfig config = engine::DeviceConfig::ForUser("services-demo");
  config.echoLog = true;
  engine::Device d(config);
  ui::ScreenConfig sc;
  sc.mode = ui::ScreenMode::Window;
  sc.width = o.w;
  sc.height = o.h;
  sc.title = "Hummbox services demo";
  d.AddService<ui::Screen>(d, sc);
  {
    engine::DeviceScope scope(d);
    Install(d);
  }
  // The callback never asks for an end, so the loop runs until RunRealtime itself stops, and the
  // exit code is then 0.
  engine::RunRealtime({&d}, [] { return true; });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshots") == 0 && i + 1 < argc) {
      // The value is consumed here, so the loop goes on with the argument after it. An option
      // without its value falls through to the usage text and exit code 2.
      o.shots = argv[++i];
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
               std::sscanf(argv[i + 1], "%dx%d", &o.w, &o.h) == 2) {
      ++i;
    } else {
      std::fprintf(stderr, "usage: hummbox_services_demo [--screenshots DIR] [--size WxH]\n");
      return 2;
    }
  }
  return o.shots.empty() ? Interactive(o) : Screenshots(o);
}
