/*
 * Turns a wallet record into a JSON object and back, using the same member names on both sides.
 * ToJson writes every member on every call, with null for an empty optional; FromJson starts from
 * a default record and overwrites just the members it finds. The helpers check the kind of each
 * value and throw through Refuse, so a caller gets a complete record or an exception, never a
 * half-filled one.
 */
#include "profile/PlayerWalletSave.h"

#include <limits>

#include "platform/engine/Exceptions.h"

namespace hummbox::profile {

using nlohmann::ordered_json;

namespace {

using TextList = std::vector<std::optional<std::string>>;

[[noreturn]] void Refuse(const std::string& member, const char* what) {
  throw engine::InvalidDataException("The wallet member " + member + " is not " + what + ".");
}

template <class T>
T Integer(const ordered_json& value, const std::string& member) {
  constexpr auto lo = std::numeric_limits<T>::min();
  constexpr auto hi = std::numeric_limits<T>::max();
  // Unsigned is tested first because is_number_integer is true for unsigned values too, and one
  // above the int64 maximum would wrap if read as signed. For int32, 3000000000 exceeds 2147483647
  // and falls through to Refuse; -5 takes the second branch; 5.0 is a floating-point number,
  // matches neither branch and is refused.
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi)) return static_cast<T>(value.get<std::uint64_t>());
  } else if (value.is_number_integer()) {
    auto v = value.get<std::int64_t>();
    if (v >= lo && v <= hi) return static_cast<T>(v);
  }
  Refuse(member, "an integer in range");
}

std::optional<std::string> Text(const ordered_json& value, const std::string& member) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) Refuse(member, "a text");
  return value.get<std::string>();
}

std::optional<TextList> Texts(const ordered_json& value, const std::string& member) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_array()) Refuse(member, "a list of texts");
  TextList out;
  // A null inside the list stays as an empty entry, so ["a", null] reads as two entries and
  // positions are kept. A number inside it refuses the whole record.
  for (const auto& entry : value) out.push_back(Text(entry, member));
  return out;
}

std::optional<DailyRewardProgress> Progress(const ordered_json& value) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_object()) Refuse("DailyRewards", "an object");
  DailyRewardProgress p;
  // An absent field keeps the struct's default, but a present null is refused, since Integer
  // accepts numbers only.
  if (auto it = value.find("TotalClaims"); it != value.end())
    p.TotalClaims = Integer<std::int64_t>(*it, "DailyRewards.TotalClaims");
  if (auto it = value.find("NextAvailableUnixSeconds"); it != value.end())
    p.NextAvailableUnixSeconds = Integer<std::int64_t>(*it, "DailyRewards.NextAvailableUnixSeconds");
  return p;
}

ordered_json ListJson(const std::optional<TextList>& list) {
  if (!list) return nullptr;
  ordered_json out = ordered_json::array();
  for (const auto& entry : *list) out.push_back(entry ? ordered_json(*entry) : ordered_json(nullptr));
  return out;
}

}  // namespace

ordered_json PlayerWalletSave::ToJson() const {
  ordered_json out = ordered_json::object();
  out["PlayerName"] = PlayerName ? ordered_json(*PlayerName) : ordered_json(nullptr);
  out["PlayerTickets"] = PlayerTickets;
  out["PlayerCoins"] = PlayerCoins;
  out["SelectedSkin"] = SelectedSkin ? ordered_json(*SelectedSkin) : ordered_json(nullptr);
  out["OwnedSkins"] = ListJson(OwnedSkins);
  out["GrantedTransactions"] = ListJson(GrantedTransactions);
  if (DailyRewards) {
    ordered_json progress = ordered_json::object();
    progress["TotalClaims"] = DailyRewards->TotalClaims;
    progress["NextAvailableUnixSeconds"] = DailyRewards->NextAvailableUnixSeconds;
    out["DailyRewards"] = std::move(progress);
  } else {
    out["DailyRewards"] = nullptr;
  }
  return out;
}

PlayerWalletSave PlayerWalletSave::FromJson(const ordered_json& object) {
  if (!object.is_object()) throw engine::InvalidDataException("The wallet is not an object.");
  PlayerWalletSave save;
  auto member = [&](const char* name) -> const ordered_json* {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
  };
  // Absent and null differ: without SelectedSkin the record keeps "Pabu", with null it holds none.
  // PlayerTickets and PlayerCoins have no empty state, so null there is refused.
  if (auto* v = member("PlayerName")) save.PlayerName = Text(*v, "PlayerName");
  if (auto* v = member("PlayerTickets")) save.PlayerTickets = Integer<std::int32_t>(*v, "PlayerTickets");
  if (auto* v = member("PlayerCoins")) save.PlayerCoins = Integer<std::int32_t>(*v, "PlayerCoins");
  if (auto* v = member("SelectedSkin")) save.SelectedSkin = Text(*v, "SelectedSkin");
  if (auto* v = member("OwnedSkins")) save.OwnedSkins = Texts(*v, "OwnedSkins");
  if (auto* v = member("GrantedTransactions")) save.GrantedTransactions = Texts(*v, "GrantedTransactions");
  if (auto* v = member("DailyRewards")) save.DailyRewards = Progress(*v);
  return save;
}

}  // namespace hummbox::profile
