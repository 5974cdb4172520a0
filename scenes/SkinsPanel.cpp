/*
 * Builds the skin browser in two halves: a preview stage out in the world, and the widgets in the
 * panel's box that show it. The FigureView joins them, as it gets the same root and camera as the
 * SkinSelectionUI, so what stands under that root appears in the window. The browser component is
 * added first and its fields are filled along the way; it is left to decide which skin, price and
 * lock state to show.
 */
#include "scenes/SkinsPanel.h"

#include "platform/anim/Camera.h"
#include "platform/engine/Device.h"
#include "platform/overlays/FigureView.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "scenes/GameAssets.h"
#include "scenes/ScreenKit.h"
#include "scenes/SettingsControls.h"

namespace hummbox::scenes {

namespace {

using engine::GameObject;

// The preview stands far to the side of the world, where no other figure ever is.
constexpr engine::Vec3 kPreviewSpot{1000, 0, 0};
constexpr float kPreviewHalfHeight = 1.25f;  // world units seen above and below the camera

// Creates the object without a parent, so the camera is placed in world units and is not part of
// the canvas.
anim::Camera* MakeCamera(engine::Device& device, const char* name, engine::Vec3 position, float halfHeight) {
  GameObject* g = device.CreateObject(name);
  g->transform().SetPosition(position);
  auto* camera = g->AddComponent<anim::Camera>();
  camera->isMain = false;  // seen only through the browser's window, never as the world's camera
  camera->orthographicSize = halfHeight;
  return camera;
}

}  // namespace

shell::SkinSelectionUI* BuildSkinsPanel(GameObject* canvas, GameObject* box) {
  engine::Device& device = canvas->device();
  auto* skins = canvas->AddComponent<shell::SkinSelectionUI>();
  skins->skinDatabase = &GameAssets::Of(device).skins();

  GameObject* root = device.CreateObject("SkinPreviewRoot");
  root->transform().SetPosition(kPreviewSpot);
  skins->previewRoot = root;
  skins->mainMenuCamera = &MakeCamera(device, "MainMenuCamera", {0, 0, -10}, 5)->gameObject();
  // One unit above the root with a half height of 1.25, the camera sees from 0.25 below the root's
  // height to 2.25 above it, which leaves a margin under the figure's feet.
  anim::Camera* previewCamera =
      MakeCamera(device, "SkinCamera", {kPreviewSpot.x, kPreviewSpot.y + 1.0f, -10}, kPreviewHalfHeight);
  skins->skinCamera = &previewCamera->gameObject();

  GameObject* stage = Box(box, "SkinStage", {0.18f, 0.20f, 0.30f, 1}, kTop, {0, -150}, {600, 380});
  GameObject* window = Stretched(stage, "SkinView");
  auto* view = window->AddComponent<overlays::FigureView>();
  view->camera = previewCamera;
  view->root = root;

  // Child of the stage, made after the window and pinned to the top right corner, so it marks the
  // preview without taking room from the name or the buttons.
  GameObject* lock = Box(stage, "SkinLocked", {0.10f, 0.10f, 0.14f, 0.85f}, kTopRight, {-16, -16}, {190, 64});
  Line(lock, "Caption", "Locked", 34, kGold);
  skins->lockedObject = lock;

  skins->skinNameText = Text(box, "SkinName", "", 56, kInk, kTop, {0, -560}, {600, 70}, true);
  skins->previousButton = FeltButton(box, "PreviousSkinButton", "<", kGrey, kTop, {-380, -260}, {110, 160}, 72);
  skins->nextButton = FeltButton(box, "NextSkinButton", ">", kGrey, kTop, {380, -260}, {110, 160}, 72);

  // The empty caption still creates a "Caption" label, which the lookup below depends on: its
  // result is used without a check.
  ui::Button* select = FeltButton(box, "SelectSkinButton", "", kGreen, kBottom, {0, 215}, {440, 125});
  // The button's own caption gives way to the two states it shows.
  select->gameObject().Find("Caption")->SetActive(false);
  skins->selectButton = select;
  // This label, the coin and the price share the one button and are all left active here; the
  // browser gets a pointer to each so that it can switch between them.
  ui::Label* caption = Line(&select->gameObject(), "SelectCaption", "Select Skin", 50, kInk);
  skins->selectButtonText = caption;
  GameObject* coin = Box(&select->gameObject(), "CoinIcon", kGold, {0.5f, 0.5f}, {-70, 0}, {56, 56});
  skins->coinIcon = coin;
  ui::Label* price = Text(&select->gameObject(), "SkinPrice", "0", 54, kInk, {0.5f, 0.5f}, {40, 0}, {180, 90}, true);
  skins->priceText = price;
  return skins;
}

}  // namespace hummbox::scenes
