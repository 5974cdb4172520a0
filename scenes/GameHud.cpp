/*
 * Creates the screen's widgets in code and hands them over through the fields of one
 * ImitorUIManager. BuildGameHud makes the canvas and the manager, then passes both to one builder
 * per panel, which hangs its objects under the canvas and stores in the manager those that must be
 * reached later. The order of those calls matters twice: later panels draw over earlier ones, and
 * the last two steps read fields that earlier builders filled.
 */
#include "scenes/GameHud.h"

#include <string>

#include "match/ImitorAudioVisualizer.h"
#include "match/ImitorFinalScorePlayerRow.h"
#include "match/ImitorFinalScoreUI.h"
#include "platform/overlays/OverlayWidgets.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "scenes/CanvasFit.h"
#include "scenes/InviteShare.h"
#include "scenes/ScreenKit.h"
#include "scenes/SettingsControls.h"
#include "scenes/StorePrompts.h"

namespace hummbox::scenes {

namespace {

using engine::GameObject;
using ui::Color;

// A waveform view with its caption above it, one entry of the frame's column.
match::ImitorAudioVisualizer* Waveform(GameObject* parent, const std::string& name, const std::string& caption,
                                       Color sound, Color played) {
  // The caption is 40 tall and raised by 44, so it lies outside the view, from 4 to 44 units above
  // its top edge. The layout element reports only the 120-high view, so whoever places one must
  // leave that room above it.
  GameObject* g = Node(parent, name, kTop, {0, 0}, {960, 120});
  g->AddComponent<ui::LayoutElement>()->preferredHeight = 120;
  Text(g, "Caption", caption, 30, kMuted, kTopLeft, {24, 44}, {600, 40})->alignment = ui::TextAnchor::MiddleLeft;
  auto* view = g->AddComponent<match::ImitorAudioVisualizer>();
  view->raycastTarget = false;
  view->soundColor = sound;
  view->playedColor = played;
  return view;
}

void BuildTopBar(match::ImitorUIManager& hud, GameObject* canvas) {
  GameObject* bar = Stretched(canvas, "TopBar");
  ui::RectTransform& rt = ui::RectTransform::Of(*bar);
  // Anchoring to both top corners makes the bar span the canvas at any width, while the offsets of
  // -120 and 0 from the top edge fix its height at 120.
  rt.SetAnchors({0, 1}, {1, 1});
  rt.SetPivot({0.5f, 1});
  rt.SetOffsetMin({0, -120});
  rt.SetOffsetMax({0, 0});
  // A pill is 250 wide and placed by its right edge. Coins cover 150 to 400 units from the bar's
  // right side, tickets 420 to 670 and the settings button 20 to 130, which leaves gaps of 20; a
  // wider pill means moving its neighbours.
  auto pill = [&](const std::string& name, const std::string& caption, float x) {
    GameObject* p = Box(bar, name, kBox, kTopRight, {x, -20}, {250, 84});
    Text(p, "Caption", caption, 28, kMuted, {0, 0.5f}, {20, 0}, {130, 60});
    ui::Label* value = Text(p, "Value", "0", 40, kGold, {1, 0.5f}, {-20, 0}, {100, 60}, true);
    value->alignment = ui::TextAnchor::MiddleRight;
    return value;
  };
  hud.m_CoinsText = pill("Coins", "COINS", -150);
  hud.m_TicketsText = pill("Tickets", "TICKETS", -420);
  hud.m_SettingsButton = Button(bar, "SettingsButton", "...", kGrey, kTopRight, {-20, -20}, {110, 84}, 44);
}

void BuildLobby(match::ImitorUIManager& hud, GameObject* canvas) {
  GameObject* lobby = Stretched(canvas, "LobbyUI");
  hud.lobbyUI = lobby;
  Text(lobby, "Title", "Hummbox", 110, kGold, kTop, {0, -170}, {1000, 140}, true);
  hud.playersNumberText = Text(lobby, "PlayersNumber", "", 56, kInk, kTop, {0, -320}, {1000, 80}, true);
  hud.m_LobbyStatusText = Wrapped(lobby, "LobbyStatus", "", 42, kMuted, kTop, {0, -400}, {1000, 70});

  GameObject* theme = Box(lobby, "SoundThemeSelection", kBox, kTop, {0, -500}, {900, 170});
  hud.soundThemeSelectionUI = theme;
  Text(theme, "Caption", "SOUND THEME", 30, kMuted, kTop, {0, -14}, {600, 44});
  // The name gets 560 of the box's 900 units: the arrow buttons end 150 units from either side and
  // the centred label starts at 170, which leaves 20 between them.
  hud.soundThemeNameText = Text(theme, "SoundThemeName", "", 60, kInk, kCenter, {0, -18}, {560, 90}, true);
  hud.previousSoundThemeButton = Button(theme, "PreviousSoundTheme", "<", kBlue, {0, 0.5f}, {20, 0}, {130, 130}, 64);
  hud.nextSoundThemeButton = Button(theme, "NextSoundTheme", ">", kBlue, {1, 0.5f}, {-20, 0}, {130, 130}, 64);

  hud.startGameButton = Button(lobby, "StartGameButton", "Start Game", kGreen, kBottom, {0, 330}, {700, 160}, 60);
  hud.sharePartyButton = Button(lobby, "SharePartyButton", "Share Code", kBlue, kBottom, {-220, 130}, {420, 130});
  hud.leavePartyButton = Button(lobby, "LeavePartyButton", "Leave", kGrey, kBottom, {220, 130}, {420, 130});
}

void BuildGame(match::ImitorUIManager& hud, GameObject* canvas) {
  GameObject* game = Stretched(canvas, "GameUI");
  hud.gameUI = game;
  hud.m_GameUIExitButton = Button(game, "GameExitButton", "Exit", kGrey, kTopLeft, {20, -20}, {170, 84}, 40);
  hud.playerText = Text(game, "PlayerText", "", 46, kMuted, kTop, {0, -150}, {1000, 70}, true);
  hud.stateText = Text(game, "StateText", "", 84, kInk, kTop, {0, -225}, {1040, 110}, true);
  GameObject* timer = Box(game, "Timer", kBox, kTop, {0, -350}, {240, 96});
  hud.timer = timer;
  hud.timeText = Line(timer, "TimeText", "", 56, kGold);

  hud.countdownText = Text(game, "CountdownText", "", 300, kGold, kCenter, {0, 260}, {600, 340}, true);
  // Shares its centre point with the countdown, so the two would overlap if both were active.
  hud.goText = Text(game, "GoText", "", 220, kGreen, kCenter, {0, 260}, {800, 300}, true);

  // The frame is as tall as the views it shows: one while listening or voting, both while recording.
  GameObject* frame = Box(game, "AudioVisualizerFrame", kBox, kBottom, {0, 270}, {1000, 240});
  hud.audioVisualizerFrame = frame;
  auto* column = frame->AddComponent<ui::VerticalLayoutGroup>();
  // The top padding of 50 and the spacing of 46 make room for the captions, which reach 44 above
  // their views. With side padding of 20 the 1000-wide frame leaves 960 for a view. One view gives
  // a height of 50 + 120 + 16 = 186, two give 186 + 46 + 120 = 352.
  column->padding = {20, 20, 50, 16};
  column->spacing = 46;
  column->childControlWidth = true;
  frame->AddComponent<ui::ContentSizeFitter>();
  // Played sound is bright, what is still to come dim; a live take is all played.
  hud.referenceVisualizer =
      Waveform(frame, "ReferenceWaveform", "REFERENCE", {0.28f, 0.42f, 0.62f, 1}, {0.3f, 0.78f, 1, 1});
  hud.recordingVisualizer = Waveform(frame, "RecordingWaveform", "TAKE", {0.6f, 0.4f, 0.25f, 1}, {1, 0.66f, 0.3f, 1});

  // Spans 80 to 250 units from the bottom, just under the waveform frame, which starts at 270 and
  // grows upwards.
  GameObject* voting = Node(game, "VotingAction", kBottom, {0, 80}, {1000, 170});
  hud.votingAction = voting;
  hud.likeButton = Button(voting, "LikeButton", "Like", kGreen, {0, 0.5f}, {0, 0}, {480, 160}, 60);
  hud.dislikeButton = Button(voting, "DislikeButton", "Dislike", kRed, {1, 0.5f}, {0, 0}, {480, 160}, 60);
}

void BuildFinal(match::ImitorUIManager& hud, GameObject* canvas) {
  GameObject* panel = overlays::Panel(canvas, "FinalScoreUI", {0.04f, 0.05f, 0.08f, 0.94f});
  auto* board = panel->AddComponent<match::ImitorFinalScoreUI>();
  hud.finalScoreUI = board;
  Text(panel, "Title", "Final Scores", 96, kGold, kTop, {0, -160}, {1000, 130}, true);
  GameObject* header = Node(panel, "Header", kTop, {0, -300}, {1000, 60});
  auto column = [&](const std::string& name, const std::string& text, float x, float w, ui::TextAnchor a) {
    Text(header, name, text, 30, kMuted, {0, 0.5f}, {x, 0}, {w, 60})->alignment = a;
  };
  // These x and width values are repeated in the cells of FinalScoreRowTemplate, and both header
  // and rows are 1000 wide; change a column in both places or its caption no longer stands over
  // its numbers.
  column("Name", "PLAYER", 150, 420, ui::TextAnchor::MiddleLeft);
  column("Likes", "LIKES", 580, 130, ui::TextAnchor::MiddleCenter);
  column("Dislikes", "DISLIKES", 710, 150, ui::TextAnchor::MiddleCenter);
  column("Score", "SCORE", 860, 130, ui::TextAnchor::MiddleCenter);

  // Four rows of 140 with three gaps of 18 take 614 of the 640 units.
  GameObject* rows = Node(panel, "Rows", kTop, {0, -370}, {1000, 640});
  auto* layout = rows->AddComponent<ui::VerticalLayoutGroup>();
  layout->spacing = 18;
  layout->childControlWidth = true;
  board->rowsParent = rows;
  board->rowPrefab = FinalScoreRowTemplate();

  hud.m_FinalScorePanelStatusText = Wrapped(panel, "FinalScoreStatus", "", 44, kMuted, kBottom, {0, 330}, {1000, 70});
  hud.finalScoreRestartButton =
      Button(panel, "RestartButton", "Play Again", kGreen, kBottom, {-240, 150}, {460, 150}, 54);
  hud.finalScoreExitButton = Button(panel, "FinalExitButton", "Exit", kGrey, kBottom, {240, 150}, {460, 150}, 54);
}

void BuildDialogs(match::ImitorUIManager& hud, GameObject* canvas) {
  // Each Dialog call points box at the new dialog's content, so a dialog's children must be added
  // before the next call replaces it.
  GameObject* box = nullptr;
  hud.m_SettingsPanel = Dialog(canvas, "SettingsPanel", "Settings", box, {860, 980});
  BuildSettingsControls(canvas, box, -190);
  hud.m_SettingsCloseButton = Button(box, "SettingsCloseButton", "Close", kBlue, kBottom, {0, 50}, {400, 130});

  hud.m_SureExitPanel = Dialog(canvas, "SureExitPanel", "Leave the party?", box);
  Wrapped(box, "Body", "Your place in this match is given up.", 42, kInk, kCenter, {0, 30}, {760, 160});
  hud.m_SureExit = Button(box, "SureExit", "Leave", kRed, kBottom, {-200, 50}, {360, 130});
  hud.m_NotSureExit = Button(box, "NotSureExit", "Stay", kGrey, kBottom, {200, 50}, {360, 130});

  hud.m_NoTicketsPopup = Dialog(canvas, "NoTicketsPopup", "No tickets", box);
  hud.m_NoticketPopupDescription = Wrapped(box, "Description", "", 42, kInk, kCenter, {0, -30}, {760, 300});
}

}  // namespace

// The callback builds one row under whatever root it is given and captures nothing, so the
// template can outlive this call and serve many rows. The references set on the row component
// point into that same root.
engine::Prefab FinalScoreRowTemplate() {
  return {"FinalScoreRow", [](GameObject& root) {
            root.AddComponent<ui::Image>()->SetColor(kBox);
            ui::RectTransform::Of(root).SetSizeDelta({1000, 140});
            root.AddComponent<ui::LayoutElement>()->preferredHeight = 140;
            auto* row = root.AddComponent<match::ImitorFinalScorePlayerRow>();
            auto badge = [&](const std::string& name, const std::string& text, Color color) {
              // All four badges occupy the same 96-unit square at the left edge and start
              // inactive. Activating more than one would stack them, with the later place on top.
              GameObject* b = Box(&root, name, color, {0, 0.5f}, {30, 0}, {96, 96});
              Line(b, "Caption", text, 52, {0.08f, 0.08f, 0.1f, 1});
              b->SetActive(false);
              return b;
            };
            row->firstPlaceBadge = badge("FirstPlace", "1", kGold);
            row->secondPlaceBadge = badge("SecondPlace", "2", {0.78f, 0.80f, 0.86f, 1});
            row->thirdPlaceBadge = badge("ThirdPlace", "3", {0.80f, 0.55f, 0.32f, 1});
            row->fourthPlaceBadge = badge("FourthPlace", "4", {0.45f, 0.48f, 0.56f, 1});
            // Sits in the bottom strip of the 140-high row, from 8 to 48, under the name, whose
            // cell is raised by 8 from the middle.
            GameObject* winner = Box(&root, "WinnerBadge", kGold, {0, 0}, {150, 8}, {170, 40});
            Line(winner, "Caption", "WINNER", 26, {0.08f, 0.08f, 0.1f, 1});
            winner->SetActive(false);
            row->m_WinnerBadge = winner;
            auto cell = [&](const std::string& name, float x, float w, float size, Color color, ui::TextAnchor a) {
              ui::Label* l = Text(&root, name, "", size, color, {0, 0.5f}, {x, 8}, {w, 90}, true);
              l->alignment = a;
              return l;
            };
            row->playerNameText = cell("PlayerName", 150, 420, 48, kInk, ui::TextAnchor::MiddleLeft);
            row->likesText = cell("Likes", 580, 130, 48, {0.45f, 0.85f, 0.6f, 1}, ui::TextAnchor::MiddleCenter);
            row->dislikesText = cell("Dislikes", 710, 150, 48, {0.95f, 0.5f, 0.55f, 1}, ui::TextAnchor::MiddleCenter);
            row->scoreText = cell("Score", 860, 130, 60, kGold, ui::TextAnchor::MiddleCenter);
          }};
}

match::ImitorUIManager* BuildGameHud(engine::Device& device) {
  GameObject* canvas = device.CreateObject("HUD");
  canvas->AddComponent<ui::Canvas>();
  canvas->AddComponent<ui::CanvasScaler>()->referenceResolution = {1080, 1920};
  canvas->AddComponent<CanvasFit>();
  auto* hud = canvas->AddComponent<match::ImitorUIManager>();
  BuildLobby(*hud, canvas);
  BuildGame(*hud, canvas);
  BuildFinal(*hud, canvas);
  BuildTopBar(*hud, canvas);  // over the panels: the balances stay in view, the credit included
  // Built after the top bar, so an open dialog also covers the balances and the settings button.
  BuildDialogs(*hud, canvas);
  BuildInviteShare(*hud);
  // Dereferences the board's handle without a check, so BuildFinal must have run.
  AllowReviewAfterMatch(&hud->finalScoreUI.Get()->gameObject());
  return hud;
}

}  // namespace hummbox::scenes
