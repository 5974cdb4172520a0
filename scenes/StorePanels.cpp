/*
 * Builds three separate pieces of wallet interface: the ticket offers, the two-page store and the
 * profile strip. Each builder adds its manager component first, then creates the controls and
 * stores pointers to them in the manager's fields, and returns the manager. The builders hold no
 * state of their own and share only the small helpers and colours below.
 */
#include "scenes/StorePanels.h"

#include <string>

#include "platform/engine/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "scenes/ScreenKit.h"
#include "scenes/SettingsControls.h"
#include "scenes/UiSounds.h"
#include "shell/StoreAddButton.h"

namespace hummbox::scenes {

namespace {

using engine::GameObject;
using ui::Vec2;

constexpr ui::Color kCard{0.20f, 0.24f, 0.38f, 1};
constexpr ui::Color kTicket{0.55f, 0.85f, 0.95f, 1};
// The visible window of the store and also the size of one page: the scrolled content is two of
// these wide, so both sections follow a change here.
constexpr Vec2 kStoreView{840, 440};

// `left` is where the section's page starts in the content. The box is inset by 20 on each side:
// page 0 gives 20 to 820, and page 840 gives 860 to 1660 of the 1680 in all.
GameObject* Section(GameObject* content, const char* name, float left, const char* title, const char* body,
                    ui::Color accent) {
  GameObject* section =
      Box(content, name, {0.16f, 0.18f, 0.26f, 1}, {0, 0.5f}, {left + 20, 0}, {kStoreView.x - 40, kStoreView.y - 20});
  Text(section, "Title", title, 58, accent, kTop, {0, -30}, {760, 80}, true);
  Wrapped(section, "Body", body, 40, kMuted, kCenter, {0, -40}, {720, 280});
  return section;
}

// A balance with its plus button that opens the store at the balance's section.
ui::Label* Balance(GameObject* strip, const char* name, ui::Color accent, Vec2 position, shell::StoreItemType type) {
  GameObject* pill = Box(strip, name, {0.12f, 0.13f, 0.19f, 1}, kTopLeft, position, {300, 84});
  Box(pill, "Icon", accent, {0, 0.5f}, {20, 0}, {52, 52});
  ui::Label* amount = Text(pill, std::string(name) + "Amount", shell::PlayerDataUIManager::kPending, 46, kInk,
                           {0, 0.5f}, {84, 0}, {130, 80}, true);
  amount->alignment = ui::TextAnchor::MiddleLeft;
  ui::Button* plus = FeltButton(pill, std::string(name) + "AddButton", "+", kGreen, {1, 0.5f}, {-8, 0}, {70, 70}, 56);
  // Both plus buttons carry the same component; only this type tells the coins one from the
  // tickets one.
  plus->gameObject().AddComponent<shell::StoreAddButton>()->m_ItemType = type;
  return amount;
}

}  // namespace

shell::BuyTicketsManager* BuildBuyTicketsPanel(GameObject* box) {
  auto* manager = box->AddComponent<shell::BuyTicketsManager>();
  Text(box, "Hint", "Trade coins for tickets. One ticket plays one match.", 32, kMuted, kTop, {0, -145}, {840, 50});
  // Cards are appended in offer order, so entry i of the manager's button list belongs to
  // kOffers[i]. Keep the two in step.
  for (std::size_t i = 0; i < shell::BuyTicketsManager::kOffers.size(); ++i) {
    const auto& offer = shell::BuyTicketsManager::kOffers[i];
    // Two columns by two rows: i = 2 gives x -205, y -435, the lower left card. Cards of 380 by
    // 210 leave gaps of 30 across and 15 down. The grid has four places; i = 4 would get the same
    // position as i = 2.
    Vec2 position{i % 2 == 0 ? -205.0f : 205.0f, i < 2 ? -210.0f : -435.0f};
    std::string name = "TicketCard" + std::to_string(i);
    ui::Button* card = FeltButton(box, name, "", kCard, kTop, position, {380, 210});
    // The card shows its own ticket and price labels, so the button's built-in caption is hidden.
    // This relies on FeltButton naming that child "Caption".
    card->gameObject().Find("Caption")->SetActive(false);
    GameObject* g = &card->gameObject();
    Text(g, "Tickets", std::to_string(offer.tickets) + (offer.tickets == 1 ? " ticket" : " tickets"), 52, kTicket, kTop,
         {0, -24}, {340, 76}, true);
    Box(g, "Coin", kGold, kBottom, {-60, 40}, {46, 46});
    Text(g, "Price", std::to_string(offer.price), 50, kGold, kBottom, {30, 28}, {140, 70}, true);
    manager->m_TicketsCardsButton.emplace_back(card);
  }
  manager->m_BuyTicketsButton =
      FeltButton(box, "BuyTicketsConfirmButton", "Buy", kGreen, kBottom, {0, 500}, {440, 125});
  manager->m_BuyTicketSound = UiSounds::Of(box->device()).click();
  return manager;
}

shell::StoreManager* BuildStorePanel(GameObject* box) {
  auto* store = box->AddComponent<shell::StoreManager>();
  store->m_CoinsButton = FeltButton(box, "StoreCoinsTab", "Coins", kGrey, kTop, {-200, -150}, {360, 110});
  store->m_TicketsButton = FeltButton(box, "StoreTicketsTab", "Tickets", kGrey, kTop, {200, -150}, {360, 110});
  // The tabs start at -150 and are 110 high, so they end at -260 and the bars lie 2 below them.
  // The tickets bar starts hidden because the coins page is the one first in view.
  store->m_FocusCoinsButton = Box(box, "StoreCoinsFocus", kGold, kTop, {-200, -262}, {360, 10});
  store->m_FocusTicketsButton = Box(box, "StoreTicketsFocus", kGold, kTop, {200, -262}, {360, 10});
  store->m_FocusTicketsButton->SetActive(false);

  GameObject* viewport = Node(box, "StoreViewport", kTop, {0, -290}, kStoreView);
  viewport->AddComponent<ui::RectMask>();
  viewport->AddComponent<ui::Image>()->SetColor({0.09f, 0.10f, 0.15f, 1});
  auto* scroll = viewport->AddComponent<ui::ScrollRect>();
  scroll->vertical = false;
  // Pinned to the left edge of the viewport at offset 0, which shows the coins page; the tickets
  // page is in view once the content has moved 840 to the left.
  GameObject* content = Node(viewport, "StoreContent", {0, 0.5f}, {0, 0}, {2 * kStoreView.x, kStoreView.y});
  scroll->content = &ui::RectTransform::Of(*content);
  store->m_ScrollRect = scroll;
  store->m_CoinsPanel = Section(content, "StoreCoinsSection", 0, "Coins",
                                "Every like a take of yours earns is a coin at the final board; every dislike "
                                "takes one back. Spend coins on skins and tickets.",
                                kGold);
  // The prices are written out in this text, while the ticket cards read theirs from kOffers, so a
  // change of offers has to be repeated here.
  store->m_TicketsPanel = Section(content, "StoreTicketsSection", kStoreView.x, "Tickets",
                                  "Each match costs one ticket. Trade coins for tickets on the Tickets screen: "
                                  "5 coins buy 1, 36 coins buy 8.",
                                  kTicket);
  return store;
}

shell::PlayerDataUIManager* BuildProfileLabels(GameObject* panel) {
  GameObject* strip = Node(panel, "ProfileStrip", kTopLeft, {30, -30}, {760, 220});
  auto* labels = strip->AddComponent<shell::PlayerDataUIManager>();

  GameObject* field = Box(strip, "PlayerNameField", {0.12f, 0.13f, 0.19f, 1}, kTopLeft, {0, 0}, {620, 88});
  auto* input = field->AddComponent<ui::InputField>();
  ui::Label* shown = Line(field, "PlayerNameText", "", 46, kInk);
  // The typed text and the hint get the same insets and alignment, so the hint stands exactly
  // where the typing will begin.
  ui::RectTransform::Of(shown->gameObject()).Stretch(26, 0, 26, 0);
  shown->alignment = ui::TextAnchor::MiddleLeft;
  input->textComponent = shown;
  ui::Label* hint = Line(field, "Placeholder", "Your name", 46, kMuted, false);
  ui::RectTransform::Of(hint->gameObject()).Stretch(26, 0, 26, 0);
  hint->alignment = ui::TextAnchor::MiddleLeft;
  input->placeholder = &hint->gameObject();
  labels->m_PlayerNameInputField = input;

  // The pills are 300 wide at x 0 and 320, so together they span 620, the width of the name field.
  // The field ends at -88, which leaves 12 above them.
  labels->m_PlayerCoinsText = Balance(strip, "Coins", kGold, {0, -100}, shell::StoreItemType::Coins);
  labels->m_PlayerTicketsText = Balance(strip, "Tickets", kTicket, {320, -100}, shell::StoreItemType::Tickets);
  return labels;
}

}  // namespace hummbox::scenes
