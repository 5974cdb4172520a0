/*
 * Builds the start screen as one object tree, from the canvas through the safe area to the texts,
 * and returns the manager on the canvas once it is wired to the status label.
 */
#include "scenes/StartScreen.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "scenes/ScreenKit.h"
#include "shell/ScreenShapeScaling.h"
#include "shell/BubbleEffect.h"
#include "shell/SafeArea.h"

namespace hummbox::scenes {

shell::StartSceneManager* BuildStartScreen(engine::Device& device) {
  engine::GameObject* canvas = device.CreateObject("StartScreen");
  canvas->AddComponent<ui::Canvas>();
  canvas->AddComponent<ui::CanvasScaler>()->referenceResolution = {1080, 1920};
  canvas->AddComponent<shell::AspectRatio>();
  canvas->AddComponent<ui::Image>()->SetColor({0.05f, 0.06f, 0.10f, 1});
  engine::GameObject* safe = Stretched(canvas, "SafeArea");
  safe->AddComponent<shell::SafeArea>();

  // Everything sits about the centre, so it reads the same whichever way the canvas scales.
  engine::GameObject* logo = Node(safe, "Logo", kCenter, {0, 160}, {900, 200});
  Line(logo, "Title", "Hummbox", 150, kGold);
  logo->AddComponent<shell::BubbleEffect>()->scaleAmount = 1.04f;
  Text(safe, "Tagline", "Hear it. Hum it. Vote.", 48, kMuted, kCenter, {0, 10}, {900, 70});
  // Starts empty because the manager writes it through the pointer handed over below. Measured
  // upward from the centre, this label covers -240 to -100 and the tagline -25 to 45, so the two
  // stay apart.
  ui::Label* status = Wrapped(safe, "StartSceneStatusText", "", 44, kInk, kCenter, {0, -170}, {940, 140});

  auto* manager = canvas->AddComponent<shell::StartSceneManager>();
  manager->m_StartSceneStatusText = status;
  return manager;
}

}  // namespace hummbox::scenes
